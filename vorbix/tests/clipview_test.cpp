// Viewing and editing clips: what reaches the viewers and editors, as the
// temporary file and as the argument vectors of the commands run.
#include "support/ActionsTest.h"

#include "ClipList.h"
#include "ClipView.h"

using namespace actionstest;

namespace {

// Drives the clip view and edit operations in process and checks the captured command vectors, the
// temporary file and the requesters shown. A test makes a clip current through MakeCurrent, then
// calls the operation and compares. Text clips reach their tools through the temporary file, while
// image clips are passed as the clip's own file. The current clip, its type and the tool names are
// globals shared with the code under test, so whatever a test overrides has to be set after
// MakeCurrent and before the call.
class ClipViewTest : public ClipActionsTest {
protected:
    // Makes unit's clip, whose file is name in the clip directory, current as
    // a click on its row would.
    void MakeCurrent(const std::string& name, const std::string& bytes)
    {
        // Row 0 is the new clip as long as the directory holds no other one, so repeated calls
        // within a test reuse the same name.
        WriteHostFile(ClipsDir() + "/" + name, bytes);
        MakeClipList();
        Script("answer OKAY\n");
        ClipLVClicked(0);
        Testing_ResetDisplay();
        // The argument is the status that captured commands return. Tests of a failing command
        // call this again with 5 or 20 after MakeCurrent, because this call sets it back to
        // success.
        Testing_CaptureCommands(0);
    }
};

using Runs = std::vector<std::vector<std::string>>;

TEST(FormatCommandLine, QuotesThePathAsOneAmigaDOSArgument)
{
    // The asterisk is the escape character inside AmigaDOS quotes, so a quote becomes *", an
    // asterisk is doubled and a line feed becomes *n.
    const std::pair<const char*, const char*> cases[] = {
        {"CLIPS:5", "View \"CLIPS:5\""},
        {"Work:my \"clip\"; x", "View \"Work:my *\"clip*\"; x\""},
        {"a*b", "View \"a**b\""},
        {"two\nlines", "View \"two*nlines\""},
    };
    for (const auto& [path, line] : cases) {
        char output[ERRMSG_SIZE];
        EXPECT_TRUE(FormatCommandLine(output, sizeof output, "View", path));
        EXPECT_STREQ(output, line);
    }
    // The full line is 14 characters, 4 for View, 1 blank and 9 for the quoted path, and needs 15
    // bytes with its terminator, so 12 must be refused.
    char small[12];
    EXPECT_FALSE(FormatCommandLine(small, sizeof small, "View", "CLIPS:5"));
}

TEST_F(ClipViewTest, ATextClipReachesTheTextViewerAsTheUnitsBytes)
{
    MakeCurrent("5", TextClip("abc"));

    EXPECT_EQ(ViewClipClicked(0), 1);

    EXPECT_EQ(ReadHostFile(TempFile()), TextClip("abc"));
    // The 24 bytes are 12 for FORM, its size and FTXT, 8 for the CHRS header, 3 for the text and 1
    // pad byte that makes the chunk even.
    EXPECT_EQ(ReadHostFile(TempFile()).size(), 24u);
    EXPECT_EQ(CommandsRun(), (Runs{{"ShowText", TempFile()}}));
    EXPECT_EQ(ClipInMemory, 1);
    EXPECT_EQ(ShownNumber(), 5);
    EXPECT_TRUE(ShownRequesters().empty());
}

TEST_F(ClipViewTest, AnImageClipReachesTheImageViewerAsItsFile)
{
    MakeCurrent("6", IFFForm("ILBM", "BMHD", "1234"));

    ViewClipClicked(0);

    EXPECT_EQ(CommandsRun(), (Runs{{"ShowPicture", ClipFile(6)}}));
    // An image needs no copy, so a temporary file here would mean the view took the text path.
    EXPECT_FALSE(fs::exists(TempFile()));
}

TEST_F(ClipViewTest, AFileNameWithBlanksQuotesAndSemicolonsIsOneArgument)
{
    // The asterisk at the end matters most: left single, it would escape the closing quote and the
    // argument would not end.
    const std::string name = "my \"clip\"; delete x *";
    MakeCurrent(name, IFFForm("ILBM", "BMHD", "1234"));
    ASSERT_STREQ(CurrentClipName, ("CLIPS:" + name).c_str());
    // An ILBM clip has type 1, as the type test below also expects. Setting it here selects the
    // image viewer independently of what the row click found.
    CurrentClipType = 1;

    ViewClipClicked(0);
    CBImageEdit(CurrentClipNum, CurrentClipName);

    EXPECT_EQ(CommandsRun(),
              (Runs{{"ShowPicture", ClipsDir() + "/" + name}, {"EditPicture", ClipsDir() + "/" + name}}));
    EXPECT_TRUE(ShownRequesters().empty());
}

TEST_F(ClipViewTest, ViewerPickedByTheTypeKnownBeforeTheView)
{
    MakeCurrent("5", TextClip("abc"));
    // The file changes from text to picture after the click has recorded its type. The view still
    // starts the text viewer and updates the shown type afterwards, so a later view would go by
    // the new one.
    WriteClip(5, IFFForm("ILBM", "BMHD", "1234"));

    ViewClipClicked(0);

    EXPECT_EQ(CommandsRun(), (Runs{{"ShowText", TempFile()}}));
    EXPECT_EQ(DisplayOf(DBC_ClipType), "ILBM");
    EXPECT_EQ(CurrentClipType, 1);
}

TEST_F(ClipViewTest, AnUnreadableHeaderGivesAnEmptyFileAndTheViewerStillStarts)
{
    // Four bytes hold the FORM identifier but neither its size nor its form type.
    MakeCurrent("5", "FORM");

    ViewClipClicked(0);

    EXPECT_TRUE(fs::exists(TempFile()));
    EXPECT_EQ(ReadHostFile(TempFile()), "");
    EXPECT_EQ(CommandsRun(), (Runs{{"ShowText", TempFile()}}));
}

TEST_F(ClipViewTest, AFormSizeBeyondTheClipReadsOnlyWhatTheClipHolds)
{
    // The FORM size claims almost 2 GiB, yet the clip is 23 bytes: 8 of FORM header, 8 of
    // identifiers, 4 of chunk size and 3 of text without a pad byte. The temporary file must hold
    // exactly those 23.
    std::string clip = "FORM" + Long(0x7FFFFFF0) + "FTXTCHRS" + Long(3) + "abc";
    MakeCurrent("5", clip);

    ViewClipClicked(0);

    EXPECT_EQ(ReadHostFile(TempFile()), clip);
    EXPECT_EQ(CommandsRun(), (Runs{{"ShowText", TempFile()}}));
}

TEST_F(ClipViewTest, AReadThatGivesNoDataNeverStartsTheViewerOnUnreadBytes)
{
    const std::string clip = TextClip("abc");
    const ShownRequester notRead = {"Out of Memory perhaps??", "Did NOT Read the given Clipboard!", {"OKAY"}};
    bool notReadShown = false;
    // Each round makes a different allocation of the view fail. Whichever it is, a viewer that
    // started must have been given the complete clip, and a read that was reported as failed must
    // not have started one.
    for (ULONG nth = 1; nth <= 12; ++nth) {
        SCOPED_TRACE(nth);
        MakeCurrent("5", clip);
        // A complete file left by the previous round would otherwise satisfy the comparison below.
        fs::remove(TempFile());
        Script("answer OKAY\nanswer OKAY\nanswer OKAY\n");
        // Armed after the setup so that the failure falls into ViewClip, and disarmed before the
        // checks.
        Testing_FailAllocation(nth);

        ViewClip(0);

        Testing_FailAllocation(0);
        if (!CommandsRun().empty()) {
            EXPECT_EQ(ReadHostFile(TempFile()), clip);
        }
        std::vector<ShownRequester> shown = ShownRequesters();
        if (std::find(shown.begin(), shown.end(), notRead) != shown.end()) {
            notReadShown = true;
            EXPECT_TRUE(CommandsRun().empty());
            EXPECT_EQ(DisplayOf(DBC_Status), "Did NOT Read the given Clipboard!");
        }
    }
    // Guards the loop itself: without one round that hit the read, the checks inside the condition
    // would never have run.
    EXPECT_TRUE(notReadShown);
}

TEST_F(ClipViewTest, AFailingViewerIsReported)
{
    MakeCurrent("5", TextClip("abc"));
    Testing_CaptureCommands(5);
    Script("answer OKAY\n");

    ViewClipClicked(0);

    // The requester names the file by its AmigaDOS path, whereas the captured vector holds the
    // host path.
    std::string line = "ShowText T:VorbixTempFile";
    EXPECT_EQ(
        ShownRequesters(),
        (std::vector<ShownRequester>{
            {"Invalid ToolType??", line + "\n   could NOT be run by the System,\ncheck your spelling!", {"OKAY"}}}));
}

// A command that is an alias of a program this machine lacks is reported
// with the program and the package that brings it; other commands not.
TEST_F(ClipViewTest, AMissingProgramOfAnAliasIsNamedWithItsPackage)
{
    struct Case {
        const char* editor;
        std::string body;
    };
    const std::string failed = "\n   could NOT be run by the System,\ncheck your spelling!";
    const Case cases[] = {
        {"PPaint:PPaint",
         "PPaint:PPaint \"CLIPS:6\"" + failed + "\ngrafx2 is not installed:\nthe Debian package grafx2 brings it."},
        {"NoSuchPaint", "NoSuchPaint \"CLIPS:6\"" + failed},
    };
    // Whether or not grafx2 is installed here, it is not on this search path.
    const dostest::EnvironmentVariable searchPath("PATH", HostPath("work"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.editor);
        MakeCurrent("6", IFFForm("ILBM", "BMHD", "1234"));
        Testing_CaptureCommands(20);
        TTImageEditor = const_cast<char*>(c.editor);
        Script("answer OKAY\n");

        CBImageEdit(6, CurrentClipName);

        EXPECT_EQ(ShownRequesters(), (std::vector<ShownRequester>{{"Invalid ToolType??", c.body, {"OKAY"}}}));
    }
}

TEST_F(ClipViewTest, ACommandLineThatDoesNotFitIsNotRun)
{
    MakeCurrent("6", IFFForm("ILBM", "BMHD", "1234"));
    // The viewer's name alone is as long as the whole message buffer, which leaves no room for the
    // path or the terminator.
    const std::string viewer(ERRMSG_SIZE, 'v');
    TTImageViewer = const_cast<char*>(viewer.c_str());
    Script("answer OKAY\n");

    ViewClip(1);

    std::vector<ShownRequester> shown = ShownRequesters();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Invalid ToolType??");
    // Searching backwards from position 0 tests for a prefix. Just the start is compared, since a
    // line this long need not appear whole.
    EXPECT_EQ(shown[0].body.rfind("vvvv", 0), 0u);
    EXPECT_TRUE(CommandsRun().empty());
}

TEST_F(ClipViewTest, NoCurrentClipAsksForANumberFirst)
{
    WriteClip(12, TextClip("hello"));
    // The typed number must both select the clip and let the same click go on to view it, which
    // the temporary file proves.
    Script("type \"Clip _Number\" 12\n");

    ViewClipClicked(0);

    EXPECT_EQ(CurrentClipNum, 12);
    EXPECT_STREQ(CurrentClipName, "CLIPS:12");
    EXPECT_EQ(ReadHostFile(TempFile()), TextClip("hello"));
}

TEST_F(ClipViewTest, TextEditingGivesTheEditorPlainTextAndLeavesTheClip)
{
    MakeCurrent("5", TextClip("abc"));

    EXPECT_EQ(CBTextEdit(5, CurrentClipName), 1);
    // Acts as the user's save in the editor. The clip stays as it was because CBTextEdit hands the
    // text out and does not read it back.
    WriteHostFile(TempFile(), "edited in the editor");

    EXPECT_EQ(CommandsRun(), (Runs{{"EditText", TempFile()}}));
    EXPECT_EQ(Clip(5), TextClip("abc"));
}

// The editor gets UTF-8: the exact text of a UTF8 chunk, else the CHRS
// characters read as ISO-8859-1.
TEST_F(ClipViewTest, TextEditingWritesTheClipsTextAsUTF8)
{
    struct Case {
        const char* what;
        std::string clip;
        std::string file;
    };
    // Holds characters of two, three and four UTF-8 bytes. ISO-8859-1 can express just the first,
    // so the CHRS chunk of the first case has question marks for the others, and reading the wrong
    // chunk would show.
    const std::string exact = "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xE4\xB8\xAD";
    const Case cases[] = {
        {"a UTF8 chunk beside CHRS", Group("FORM", "FTXT", Chunk("CHRS", "caf\xE9 ? ? ?") + Chunk("UTF8", exact)),
         exact},
        {"ISO-8859-1 only", TextClip("caf\xE9"), "caf\xC3\xA9"},
        {"a picture", IFFForm("ILBM", "BMHD", "1234"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeCurrent("5", c.clip);

        EXPECT_EQ(CBTextEdit(5, CurrentClipName), 1);

        EXPECT_EQ(ReadHostFile(TempFile()), c.file);
        EXPECT_EQ(Clip(5), c.clip);
    }
    EXPECT_TRUE(ShownRequesters().empty());
}

TEST_F(ClipViewTest, AFailedTranslationIsReportedAndNoEditorStarts)
{
    MakeCurrent("5", TextClip("abc"));
    // With a plain file in place of the drawer behind T:, the temporary file cannot be created.
    fs::remove_all(HostPath("t"));
    WriteHostFile(HostPath("t"), "a file where the drawer should be");
    Script("answer OKAY\n");

    CBTextEdit(5, CurrentClipName);

    std::vector<ShownRequester> shown = ShownRequesters();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "System PROBLEM:");
    // The comparison stops after ERROR: because the system's own message follows it.
    EXPECT_EQ(shown[0].body.rfind("Could NOT Translate Clip #5 to:\nT:VorbixTempFile file!  ERROR:\n", 0), 0u)
        << shown[0].body;
    EXPECT_TRUE(CommandsRun().empty());
}

}  // namespace
