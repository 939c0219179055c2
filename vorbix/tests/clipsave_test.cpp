// "Save" and "Delete Clip", and a round trip of real files through the
// actions: load a plain text, save the clip, delete it.
#include "support/ActionsTest.h"

#include "ClipList.h"
#include "ClipLoad.h"
#include "ClipSave.h"

#include <platform/asl.h>

using namespace actionstest;

namespace {

using Requesters = std::vector<ShownRequester>;

// Checks saving and deleting clips down to the bytes on disk, along with the questions asked and
// the status left behind. A save takes the unit from the number requester and the target from the
// file requester, and asks for confirmation before it writes. A delete acts on CurrentClipName
// instead and asks once. Scripts must supply answers in that same order, and the last test chains
// click, load, save and delete on one unit to show that each works on the state the previous one
// left.
ShownRequester WriteSure(LONG unit, const std::string& path)
{
    return {"User SANITY CHECK:",
            "Write Clip #" + std::to_string(unit) + " to " + path + ",\nAre you sure about this?",
            {"YES", "NO"}};
}

// The path is the name as the program shows it, such as "CLIPS:3", whereas the save question
// carries the chosen target.
ShownRequester DeleteSure(const std::string& path)
{
    return {"User SANITY CHECK:", "Are you sure you want " + path + " DELETED?", {"YES", "NO"}};
}

class ClipSaveTest : public ClipActionsTest {
protected:
    std::string Target(const std::string& name) const { return HostPath("work/" + name); }
};

struct SaveCase {
    const char* what;
    std::string script;
    Requesters requesters;
    std::string status;
    std::optional<std::string> target;  // the chosen file afterwards
};

TEST_F(ClipSaveTest, SaveCopiesTheUnitsClipIntoTheChosenFile)
{
    const std::string clip = TextClip("saved text");
    const std::string target = HostPath("work/out.iff");
    // The confirmation comes after the file requester, and only if there is a clip to write: unit
    // 8 has no file, so nothing is asked and the status stays at the "Going to translate" message.
    // Declining or cancelling leaves no target file.
    const SaveCase cases[] = {
        {"confirmed",
         "type \"Clip _Number\" 7\nfile " + target + "\nanswer YES\n",
         {WriteSure(7, target)},
         "Clip written to file!",
         clip},
        {"an existing file is replaced after one question",
         "type \"Clip _Number\" 7\nfile " + target + "\nanswer YES\n",
         {WriteSure(7, target)},
         "Clip written to file!",
         clip},
        {"declined",
         "type \"Clip _Number\" 7\nfile " + target + "\nanswer NO\n",
         {WriteSure(7, target)},
         "User came to his senses.",
         std::nullopt},
        {"file requester cancelled",
         "type \"Clip _Number\" 7\nfile cancel\n",
         {},
         "User aborted save operation!",
         std::nullopt},
        {"no clip file for the number",
         "type \"Clip _Number\" 8\nfile " + target + "\n",
         {},
         "Going to translate 8 to " + target + "...",
         std::nullopt},
    };
    WriteClip(7, clip);
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(target);
        // The wording of the description is used here: the case with "existing" in it gets a
        // target beforehand. Its 100 bytes are longer than the new clip, so any old tail left
        // behind would show in the comparison.
        if (std::string(c.what).find("existing") != std::string::npos)
            WriteHostFile(target, std::string(100, 'o'));
        Testing_ResetDisplay();
        Script(c.script);

        // The result is 1 for declined and cancelled saves as well; only status and file tell them
        // apart.
        EXPECT_EQ(SaveMI(), 1);

        EXPECT_EQ(ShownRequesters(), c.requesters);
        EXPECT_EQ(DisplayOf(DBC_Status), c.status);
        if (c.target)
            EXPECT_EQ(ReadHostFile(target), *c.target);
        else
            EXPECT_FALSE(fs::exists(target));
    }
}

TEST_F(ClipSaveTest, SaveRefusesTheUnitsOwnClipFile)
{
    const std::string clip = TextClip("keep me");
    WriteClip(7, clip);
    // The directory must exist before the link is made in it and before "work/../clips/7" can
    // resolve.
    fs::create_directories(HostPath("work"));
    fs::create_symlink(ClipFile(7), HostPath("work/link"));
    fs::create_directories(HostPath("other"));
    // Three spellings of one file: its own path, a symbolic link and a path through "..".
    // Comparing path strings would catch only the first.
    const std::string targets[] = {ClipFile(7), HostPath("work/link"), HostPath("work/../clips/7")};
    // The clip directory the program shows may lie elsewhere than the device's.
    TTClipPath = const_cast<char*>("Work:");
    WriteHostFile(HostPath("work/7"), "shown clip");
    // The fourth target is the file of that number in the directory the program shows, which now
    // differs from the device's. It is refused in the same way.
    for (const std::string& target : {targets[0], targets[1], targets[2], HostPath("work/7")}) {
        SCOPED_TRACE(target);
        Testing_ResetDisplay();
        Script("type \"Clip _Number\" 7\nfile " + target + "\nanswer OKAY\n");

        EXPECT_EQ(SaveMI(), 1);

        EXPECT_EQ(ShownRequesters(),
                  (Requesters{{"User ERROR:",
                               target + " holds Clip #7 itself!\nSaving onto it would empty the clip:\nplease choose "
                                        "another file.",
                               {"OKAY"}}}));
        EXPECT_EQ(DisplayOf(DBC_Status), "Transfer Problem.");
        // Both files must keep their content, since opening either for writing would already have
        // emptied it.
        EXPECT_EQ(Clip(7), clip);
        EXPECT_EQ(ReadHostFile(HostPath("work/7")), "shown clip");
    }
}

TEST_F(ClipSaveTest, SaveShowsTheFileRequesterInTheProgramPathAndKeepsItsOptions)
{
    WriteClip(0, TextClip("zero"));
    const std::string target = HostPath("work/zero.iff");
    // Cancelling the number requester means unit 0, and the save goes on to the file requester.
    Script("gadget _CANCEL\nfile " + target + "\nanswer YES\n");

    SaveMI();

    EXPECT_EQ(CurrentClipNum, 0);
    EXPECT_EQ(ShownNumber(), 0);
    EXPECT_EQ(ShownFileRequesters(), (std::vector<std::string>{"\"Save Clip to File...\" in \"Vorbix:\""}));
    EXPECT_EQ(ReadHostFile(target), TextClip("zero"));
    // The tag list still holds the window, drawer and title after the call. The default of 0 makes
    // a missing tag fail the comparison.
    EXPECT_EQ(GetTagData(ASLFR_Window, 0, FileTags), TAG_DATA(DBCWnd));
    EXPECT_STREQ(reinterpret_cast<const char*>(GetTagData(ASLFR_InitialDrawer, 0, FileTags)), "Vorbix:");
    EXPECT_STREQ(reinterpret_cast<const char*>(GetTagData(ASLFR_TitleText, 0, FileTags)), "Save Clip to File...");
}

TEST_F(ClipSaveTest, AFailedCopyIsReported)
{
    WriteClip(7, TextClip("abc"));
    // The parent drawers don't exist, so the write fails although the user said YES.
    const std::string target = HostPath("work/no/such/drawer/out.iff");
    ClipInMemory = 1;
    Script("type \"Clip _Number\" 7\nfile " + target + "\nanswer YES\nanswer OKAY\n");

    SaveMI();

    EXPECT_EQ(
        ShownRequesters(),
        (Requesters{WriteSure(7, target), {"System PROBLEM:", "Could NOT transfer the clipboard to file!", {"OKAY"}}}));
    EXPECT_EQ(DisplayOf(DBC_Status), "Transfer Problem.");
    // A failed save also clears the flag, so a later edit loads the clip afresh.
    EXPECT_EQ(ClipInMemory, 0);
}

TEST_F(ClipSaveTest, DeleteRemovesTheFileOnlyWhenConfirmed)
{
    struct Case {
        const char* answer;
        bool gone;
        const char* status;
    };
    const Case cases[] = {{"NO", false, "before"}, {"YES", true, "Clip File DELETED!"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        WriteClip(3, TextClip("abc"));
        WriteClip(4, TextClip("four"));
        KillClipList();
        MakeClipList();
        CurrentClipNum = 3;
        std::snprintf(CurrentClipName, sizeof CurrentClipName, "CLIPS:3");
        // The gadgets are filled by hand, so the NO case can prove they were left alone and the
        // YES case that they were cleared.
        ShowClipName(CurrentClipName);
        ShowClipType(0);
        ShowClipSize(16);
        ShowStatus("before");
        ClipInMemory = 1;
        // Clears the recorded requesters but not the gadget texts: the NO case still expects
        // "before" and "CLIPS:3" after it.
        Testing_ResetDisplay();
        Script(std::string("answer ") + c.answer + "\n");

        EXPECT_EQ(DeleteClicked(0), 1);

        EXPECT_EQ(ShownRequesters(), Requesters{DeleteSure("CLIPS:3")});
        EXPECT_EQ(fs::exists(ClipFile(3)), !c.gone);
        EXPECT_EQ(DisplayOf(DBC_Status), c.status);
        EXPECT_EQ(DisplayOf(DBC_ClipName), c.gone ? "" : "CLIPS:3");
        EXPECT_EQ(DisplayOf(DBC_ClipType), c.gone ? "" : "FTXT");
        EXPECT_EQ(DisplayOf(DBC_ClipSize), c.gone ? "" : "16");
        EXPECT_EQ(ClipInMemory, c.gone ? 0 : 1);
        // Two clips were listed, so a confirmed delete leaves one row, and the list is up to date
        // without pressing Update.
        EXPECT_EQ(ListedRows().size(), c.gone ? 1u : 2u);
        // Deleting clears what is displayed, but the current number and name stay as they were in
        // both cases.
        EXPECT_EQ(CurrentClipNum, 3);
        EXPECT_STREQ(CurrentClipName, "CLIPS:3");
    }
}

TEST_F(ClipSaveTest, DeletingAFileThatIsGoneKeepsTheStatus)
{
    // Unit 6 has no file, so the confirmed delete fails: no success message replaces the status,
    // though the name gadget is cleared all the same.
    CurrentClipNum = 6;
    std::snprintf(CurrentClipName, sizeof CurrentClipName, "CLIPS:6");
    ShowStatus("before");
    Script("answer YES\n");

    DeleteClicked(0);

    EXPECT_EQ(DisplayOf(DBC_Status), "before");
    EXPECT_EQ(DisplayOf(DBC_ClipName), "");
}

TEST_F(ClipSaveTest, RoundTripOfAPlainTextThroughLoadSaveAndDelete)
{
    const std::string text = "Dear clipboard,\nthis is plain text.\n";
    // The unit holds bare text without an IFF header, which is what makes the load below offer the
    // ASCII method.
    WriteClip(5, text);
    ASSERT_EQ(MakeClipList(), 0);
    ClipLVClicked(0);
    ASSERT_EQ(CurrentClipNum, 5);

    // The clicked clip is loaded from "CLIPS:5" back into unit 5, so the conversion replaces the
    // plain text with its FTXT form in place.
    Script("answer \"USE ASCII METHOD\"\nanswer ABORT\n");
    LoadMI();
    ASSERT_EQ(Clip(5), TextClip(text));
    EXPECT_EQ(ClipInMemory, 1);

    const std::string target = HostPath("work/letter.iff");
    Script("type \"Clip _Number\" 5\nfile " + target + "\nanswer YES\n");
    SaveMI();
    EXPECT_EQ(ReadHostFile(target), TextClip(text));
    EXPECT_EQ(DisplayOf(DBC_Status), "Clip written to file!");

    Script("answer YES\n");
    DeleteClicked(0);
    EXPECT_FALSE(Clip(5));
    EXPECT_TRUE(ListedRows().empty());
    EXPECT_EQ(DisplayOf(DBC_Status), "Clip File DELETED!");
    // The saved file is a copy of its own and outlives the unit's clip.
    EXPECT_EQ(ReadHostFile(target), TextClip(text));
}

}  // namespace
