// "Load...", "Make Clip", "Edit Text..." and "Edit Image...": the requesters
// in their order, the status line, the commands run and the unit's clip.
#include "support/ActionsTest.h"

#include "ClipFuncs.h"
#include "ClipLoad.h"

#include <functional>

using namespace actionstest;

namespace {

using Runs = std::vector<std::vector<std::string>>;
using Requesters = std::vector<ShownRequester>;

// Runs the load, make and edit actions with scripted answers and compares the requesters shown,
// the commands started, the status line and the clip left in the unit. Loading reads the file
// named by CurrentClipName and writes the clip of unit CurrentClipNum; these two, CurrentClipType
// and ClipInMemory are globals that tests set before acting. The edit actions go through the load
// first when ClipInMemory is 0, so the requester of the load can appear in their results too.
// Commands are captured, and tests with several cases reset that record or the display between
// them.
const ShownRequester whatToDo = {
    "Help me, User:", "Select what to do with the clip:", {"VIEW CLIP", "EDIT CLIP", "ABORT"}};
// Offered when a transfer fails while the clip's type is text; a picture gets the plain refusal
// below instead.
const ShownRequester tryASCII = {"Filing PROBLEM:",
                                 "Could NOT transfer the file to clipboard!\nFile might not be in IFF format.\n"
                                 "Want to try ASCII method?",
                                 {"USE ASCII METHOD", "ABORT!"}};
const ShownRequester notAnImage = {"Filing PROBLEM:", "ERROR:  -10 - Not an IFF file.\nFile NOT loaded!", {"OKAY"}};
const ShownRequester whichType = {"Help me, User:", "What type of clip are you making?", {"IMAGE", "TEXT"}};

// Keeps the file to load apart from the unit's own clip file, so a test can tell the source from
// the result of the transfer.
class ClipLoadTest : public ClipActionsTest {
protected:
    // The file to load is Work:input and the current clip is unit 5.
    void Prepare(const std::string& fileBytes, LONG currentType)
    {
        WriteHostFile(HostPath("work/input"), fileBytes);
        CurrentClipNum = 5;
        std::snprintf(CurrentClipName, sizeof CurrentClipName, "Work:input");
        CurrentClipType = currentType;
    }
};

struct LoadCase {
    const char* what;
    std::string file;
    LONG currentType;
    std::string script;
    Requesters requesters;
    const char* status;
    // nullopt means that the unit has no clip file at all, while an empty string means a file of
    // no bytes.
    std::optional<std::string> clip;  // the unit's clip afterwards
    WORD clipInMemory;
};

TEST_F(ClipLoadTest, LoadTransfersTheFileAndAsksWhatToDo)
{
    const std::string text = "plain words\nover two lines";
    const std::string picture = IFFForm("ILBM", "BMHD", "12345");
    // The type decides between the two failure roads. A FORM header in the file sets it, as the
    // 8SVX case shows by being refused as a picture although the current type was text. Without a
    // header the current type stands, so the same plain text is offered the ASCII method with type
    // 0 and refused with type 1. The empty file passes with no question, yet is not counted as in
    // memory.
    const LoadCase cases[] = {
        {"IFF text is copied byte for byte",
         TextClip("abc"),
         0,
         "answer ABORT\n",
         {whatToDo},
         "Waiting for User input.",
         TextClip("abc"),
         1},
        {"IFF picture is copied byte for byte",
         picture,
         0,
         "answer ABORT\n",
         {whatToDo},
         "Waiting for User input.",
         picture,
         1},
        {"plain text converted by the ASCII method",
         text,
         0,
         "answer \"USE ASCII METHOD\"\nanswer ABORT\n",
         {tryASCII, whatToDo},
         "Waiting for User input.",
         TextClip(text),
         1},
        {"plain text, conversion declined",
         text,
         0,
         "answer ABORT!\n",
         {tryASCII},
         "Transfer Problem.",
         std::nullopt,
         0},
        {"plain text while the current clip is a picture",
         text,
         1,
         "answer OKAY\n",
         {notAnImage},
         "Transfer Problem.",
         std::nullopt,
         0},
        {"another IFF form counts as a picture and is refused",
         IFFForm("8SVX", "VHDR", "1234"),
         0,
         "answer OKAY\n",
         {notAnImage},
         "Transfer Problem.",
         std::nullopt,
         0},
        {"the four bytes FORM count as a picture of size 0",
         "FORM",
         0,
         "answer OKAY\n",
         {notAnImage},
         "Transfer Problem.",
         std::nullopt,
         0},
        {"an empty file loads and asks nothing", "", 1, "", {}, "Did NOT read the Clip info!", "", 0},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The clip of the previous case would otherwise spoil the cases that expect none.
        fs::remove(ClipFile(5));
        Testing_ResetDisplay();
        ClipInMemory = 0;
        Prepare(c.file, c.currentType);
        Script(c.script);

        // The result is 1 for failed and declined loads too, so it says nothing about the
        // transfer.
        EXPECT_EQ(LoadMI(), 1);

        EXPECT_EQ(ShownRequesters(), c.requesters);
        EXPECT_EQ(DisplayOf(DBC_Status), c.status);
        EXPECT_EQ(Clip(5), c.clip);
        EXPECT_EQ(ClipInMemory, c.clipInMemory);
        EXPECT_EQ(ShownNumber(), 5);
        // Loading must never write to its source.
        EXPECT_EQ(ReadHostFile(HostPath("work/input")), c.file);
    }
}

TEST_F(ClipLoadTest, LoadingTheUnitsOwnEmptyFileKeepsIt)
{
    WriteClip(5, "");
    CurrentClipNum = 5;
    // Here source and target are the same file. A load that removed the target after failing to
    // read would lose it, hence the check for an empty clip and not a missing one.
    std::snprintf(CurrentClipName, sizeof CurrentClipName, "CLIPS:5");

    EXPECT_EQ(LoadMI(), 1);

    EXPECT_EQ(Clip(5), "");
    EXPECT_EQ(DisplayOf(DBC_Status), "Did NOT read the Clip info!");
    EXPECT_TRUE(ShownRequesters().empty());
}

TEST_F(ClipLoadTest, ARealPictureReachesTheUnitUnchanged)
{
    // The picture corpus is optional; without the variable or the file the test is skipped and
    // doesn't fail.
    const char* corpus = std::getenv("VORBIX_CORPUS_DIR");
    if (!corpus || !fs::exists(std::string(corpus) + "/ilbm/clipper.iff"))
        GTEST_SKIP() << "no corpus";
    const std::string picture = ReadHostFile(std::string(corpus) + "/ilbm/clipper.iff");
    // Starts with type 0, so the picture type expected below must come from the file's header.
    Prepare(picture, 0);
    Script("answer \"VIEW CLIP\"\n");

    LoadMI();

    EXPECT_EQ(Clip(5), picture);
    EXPECT_EQ(CurrentClipType, 1);
    EXPECT_EQ(DisplayOf(DBC_ClipType), "ILBM");
    // The header's length leaves out its own first 8 bytes: a file of 1008 bytes would show 1000.
    EXPECT_EQ(DisplayOf(DBC_ClipSize), std::to_string(picture.size() - 8));
    EXPECT_EQ(CommandsRun(), (Runs{{"ShowPicture", HostPath("work/input")}}));
}

TEST_F(ClipLoadTest, AFileThatCannotBeReadIsOfferedTheASCIIMethodAndReported)
{
    CurrentClipNum = 5;
    std::snprintf(CurrentClipName, sizeof CurrentClipName, "Work:missing");
    Script("answer \"USE ASCII METHOD\"\nanswer OKAY\n");

    LoadMI();

    Requesters shown = ShownRequesters();
    // ASSERT, because both entries are indexed below.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], tryASCII);
    long code = 0;
    // The error code isn't fixed by the test. It is parsed from the message, must be negative, and
    // is then used to rebuild the whole text, which ties number and explanation together.
    ASSERT_EQ(std::sscanf(shown[1].body.c_str(), "ERROR:  %ld - ", &code), 1) << shown[1].body;
    EXPECT_LT(code, 0);
    EXPECT_EQ(shown[1].body,
              "ERROR:  " + std::to_string(code) + " - " + CBGetIFFError(code) + "\nFile not ASCII either? ");
    EXPECT_EQ(shown[1].title, "Filing PROBLEM:");
    EXPECT_EQ(DisplayOf(DBC_Status), "Transfer Problem.");
    EXPECT_FALSE(Clip(5));
}

TEST_F(ClipLoadTest, ViewOrEditAfterLoadingFollowsTheClipsType)
{
    struct Case {
        std::string file;
        const char* answer;
        Runs runs;
    };
    // Text is handed to its viewer or editor through the temporary file, while a picture is opened
    // directly from the file it was loaded from.
    const Case cases[] = {
        {TextClip("abc"), "VIEW CLIP", {{"ShowText", TempFile()}}},
        {TextClip("abc"), "EDIT CLIP", {{"EditText", TempFile()}}},
        {IFFForm("ILBM", "BMHD", "1234"), "VIEW CLIP", {{"ShowPicture", HostPath("work/input")}}},
        {IFFForm("ILBM", "BMHD", "1234"), "EDIT CLIP", {{"EditPicture", HostPath("work/input")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Called for each case so that the commands compared belong to that case; the argument is
        // the result the captured commands return.
        Testing_CaptureCommands(0);
        Prepare(c.file, 0);
        Script(std::string("answer \"") + c.answer + "\"\n");

        LoadMI();

        EXPECT_EQ(CommandsRun(), c.runs);
        EXPECT_EQ(DisplayOf(DBC_Status), "Waiting for User input.");
    }
}

TEST_F(ClipLoadTest, LoadWithoutACurrentClipAsksForTheNumber)
{
    WriteClip(9, TextClip("nine"));
    // No current clip is set, so the load asks for a number first. Unit 9 then becomes both source
    // and target, and its clip must come through unchanged.
    Script("type \"Clip _Number\" 9\nanswer ABORT\n");

    LoadMI();

    EXPECT_EQ(CurrentClipNum, 9);
    EXPECT_STREQ(CurrentClipName, "CLIPS:9");
    EXPECT_EQ(ShownRequesters(), Requesters{whatToDo});
    EXPECT_EQ(Clip(9), TextClip("nine"));
}

TEST_F(ClipLoadTest, MakeClipStartsTheChosenEditor)
{
    struct Case {
        const char* script;
        LONG unit;
        Runs runs;
    };
    // Cancelling the number requester stands for unit 0. The picture editor gets the path of the
    // unit's clip file, whereas the text editor starts with no file.
    const Case cases[] = {
        {"gadget _CANCEL\nanswer IMAGE\n", 0, {{"EditPicture", ClipFile(0)}}},
        {"type \"Clip _Number\" 42\nanswer IMAGE\n", 42, {{"EditPicture", ClipFile(42)}}},
        {"gadget _CANCEL\nanswer TEXT\n", 0, {{"EditText"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Testing_ResetDisplay();
        Testing_CaptureCommands(0);
        Script(c.script);

        EXPECT_EQ(MakeClipClicked(0), 1);

        EXPECT_EQ(ShownRequesters(), Requesters{whichType});
        EXPECT_EQ(CurrentClipNum, c.unit);
        EXPECT_EQ(ShownNumber(), c.unit);
        EXPECT_EQ(CommandsRun(), c.runs);
        // Making a clip only starts the editor; the action itself leaves no clip file behind.
        EXPECT_FALSE(Clip(c.unit));
    }
}

TEST_F(ClipLoadTest, EditTextLoadsFirstWhileTheClipIsNotInMemory)
{
    struct Case {
        const char* answer;
        Runs runs;
    };
    // EDIT CLIP makes the load start the editor, and the edit action then starts it again: two
    // runs. After ABORT only the action's own run remains.
    const Case cases[] = {
        {"EDIT CLIP", {{"EditText", TempFile()}, {"EditText", TempFile()}}},
        {"ABORT", {{"EditText", TempFile()}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        Testing_ResetDisplay();
        Testing_CaptureCommands(0);
        // The case before leaves the flag at 1, which would skip the load and its requester.
        ClipInMemory = 0;
        WriteClip(5, TextClip("abc"));
        CurrentClipNum = 5;
        std::snprintf(CurrentClipName, sizeof CurrentClipName, "CLIPS:5");
        Script(std::string("answer \"") + c.answer + "\"\n");

        EXPECT_EQ(TextEditMI(), 1);

        EXPECT_EQ(ShownRequesters(), Requesters{whatToDo});
        EXPECT_EQ(CommandsRun(), c.runs);
        // The editor's file holds the bare text, not the IFF form around it.
        EXPECT_EQ(ReadHostFile(TempFile()), "abc");
        EXPECT_EQ(ClipInMemory, 1);
    }
}

// An editor that already failed on the load before an edit action is not
// tried, nor reported, a second time; one that worked runs again.
TEST_F(ClipLoadTest, AnEditorThatFailedOnTheLoadIsReportedOnce)
{
    struct Case {
        const char* what;
        LONG result;
        std::function<LONG()> action;
        std::string clip;
        Runs runs;
        std::size_t reported;
    };
    const std::string picture = IFFForm("ILBM", "BMHD", "1234");
    // Any of the failing results, 20 or 5, stops after one run and one report. With result 0 the
    // load's editor and the action's editor both run and nothing is reported.
    const Case cases[] = {
        {"image editor missing", 20, ImageEditMI, picture, {{"EditPicture", ClipFile(5)}}, 1},
        {"image editor working",
         0,
         ImageEditMI,
         picture,
         {{"EditPicture", ClipFile(5)}, {"EditPicture", ClipFile(5)}},
         0},
        {"text editor failing", 5, TextEditMI, TextClip("abc"), {{"EditText", TempFile()}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Testing_ResetDisplay();
        Testing_CaptureCommands(c.result);
        ClipInMemory = 0;
        WriteClip(5, c.clip);
        CurrentClipNum = 5;
        std::snprintf(CurrentClipName, sizeof CurrentClipName, "CLIPS:5");
        // One OKAY more than expected is queued, so a second report would be answered and then
        // counted below.
        Script("answer \"EDIT CLIP\"\nanswer OKAY\nanswer OKAY\n");

        EXPECT_EQ(c.action(), 1);

        EXPECT_EQ(CommandsRun(), c.runs);
        // Each comparison adds 0 or 1. Counting by title leaves out the question of what to do,
        // which is shown as well.
        std::size_t reported = 0;
        for (const ShownRequester& shown : ShownRequesters())
            reported += shown.title == "Invalid ToolType??";
        EXPECT_EQ(reported, c.reported);
    }
}

TEST_F(ClipLoadTest, EditActionsTakeTheirOwnRoadWhateverTheClipsType)
{
    WriteClip(5, IFFForm("ILBM", "BMHD", "1234"));
    CurrentClipNum = 5;
    std::snprintf(CurrentClipName, sizeof CurrentClipName, "CLIPS:5");
    // Claims the clip is already in memory, so neither action loads first and no requester
    // appears.
    ClipInMemory = 1;
    WriteHostFile(TempFile(), "left from before");

    TextEditMI();
    ImageEditMI();

    EXPECT_TRUE(ShownRequesters().empty());
    // The picture holds no text, so the temporary file is emptied; the old content must not reach
    // the editor as if it were the clip's.
    EXPECT_EQ(ReadHostFile(TempFile()), "");
    EXPECT_EQ(CommandsRun(), (Runs{{"EditText", TempFile()}, {"EditPicture", ClipFile(5)}}));
    EXPECT_EQ(CurrentClipType, 1);
}

}  // namespace
