// Program start and shutdown: the exit codes of a failing set-up with
// nothing left open, what a successful set-up shows, the catalog's texts in
// the tables, and the temporary file deleted at the end.
#include "support/ProgramTest.h"

#include "VorbixCatalog.h"
#include "VorbixWindow.h"

#include <platform/asl.h>
#include <platform/utility.h>

#include <set>

using namespace programtest;

namespace {

// Runs SetupProgram and ShutdownProgram as a pair, with faults armed through the Testing_ calls,
// and checks after a run that nothing set-up made is left. The fixture's constructor has already
// opened the start-up libraries and done one trial set-up and shutdown, so ExpectNothingOpen
// compares with counts taken after the display's lasting objects exist. A test therefore begins
// with the program closed and must call SetupProgram before it reads the window, lists or tables.
// The fixture's destructor calls ShutdownProgram once more, so a second shutdown has to be
// harmless.
class StartTest : public ProgramTest {};

struct SetupFailure {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything; an arming
    // step can only change program-wide test state.
    void (*arm)();
    LONG code;
};

TEST_F(StartTest, AFailingSetupEndsWithItsCodeAndLeavesNothingOpen)
{
    const SetupFailure cases[] = {
        {"no gadtools.library", [] { Testing_RemoveLibrary("gadtools.library"); }, 122},
        {"gadtools.library 49", [] { Testing_SetLibraryVersion("gadtools.library", 49); }, 122},
        {"no Helvetica 13", [] { Testing_RemoveFont("Helvetica.font"); }, 320},
        {"no visual info", [] { Testing_FailVisualInfo(1); }, 320},
        {"no gadget context", [] { Testing_FailContext(1); }, 321},
        {"a gadget", [] { Testing_FailGadget(7); }, 321},
        {"no menus", [] { Testing_FailMenus(1); }, 321},
        {"no window", [] { Testing_FailWindow(1); }, 321},
    };
    for (const SetupFailure& c : cases) {
        c.arm();
        EXPECT_EQ(SetupProgram(), c.code) << c.name;
        ExpectNothingOpen();
        // The armed fault must be undone before the next case: a gadtools.library still missing
        // would give 122 where the font case expects 320.
        Testing_ResetDisplay();
        Testing_ResetExec();
    }
}

// Each allocation of the set-up fails in turn: GadTools' interface gives
// 122 with its message, the node arrays 103, and whatever fails,
// everything made before is released again.
TEST_F(StartTest, EveryFailedAllocationIsCleanedUp)
{
    std::set<LONG> codes;
    // The sweep ends at the first set-up that succeeds; 200 only bounds it. If set-up made 12
    // allocations, passes 1 to 12 would each fail one and pass 13 would return 0.
    for (ULONG nth = 1; nth < 200; ++nth) {
        Testing_FailAllocation(nth);
        testing::internal::CaptureStderr();
        const LONG code = SetupProgram();
        const std::string errors = testing::internal::GetCapturedStderr();
        // Disarmed at once, so that neither the shutdown nor the checks below meet the failure.
        Testing_FailAllocation(0);
        if (code == 0) {
            ShutdownProgram();
            break;
        }
        codes.insert(code);
        // Codes other than 122 must leave stderr empty.
        EXPECT_EQ(errors, code == 122 ? "Could NOT open IGadTools.IFace V50 library!" : "") << nth;
        ExpectNothingOpen();
    }
    EXPECT_TRUE(codes.count(122) && codes.count(103)) << "the interface and a node array failed";
    for (LONG code : codes)
        EXPECT_TRUE(code == 122 || code == 320 || code == 321 || code == 103) << code;
    // Covers the successful last pass, whose break skips the check inside the loop.
    ExpectNothingOpen();
}

TEST_F(StartTest, ASuccessfulSetupShowsTheDefaultRowsAndAnEmptyClipList)
{
    ASSERT_EQ(SetupProgram(), 0);
    // These are the rows as set-up leaves them, without a call to UpdateToolTypeList: six settings
    // are filled in and the last two of the eight rows are still empty.
    EXPECT_EQ(SettingRows(), (std::vector<std::string>{"CLIPPATH=CLIPS:", "TEXTEDITOR=C:Ed", "TEXTVIEWER=MultiView",
                                                       "IMAGEEDITOR=PPaint:PPaint", "IMAGEVIEWER=MultiView",
                                                       "PROGRAMPATH=Vorbix:", "", ""}));
    EXPECT_EQ(ToolsLvm->lvm_Count, 20);
    EXPECT_EQ(ClipsLvm->lvm_Count, 256);
    struct List* labels = nullptr;
    // Starts at a value other than the expected 0, so the check below fails if the gadget never
    // writes it.
    ULONG selected = 99;
    GT_GetGadgetAttrs(DBCGadgets[DBC_ToolTypes], DBCWnd, nullptr, GTLV_Labels, &labels, GTLV_Selected, &selected,
                      TAG_DONE);
    EXPECT_EQ(labels, &ToolTypesList);
    EXPECT_EQ(selected, 0u);
    // labels still holds the tool type list here, so a query that wrote nothing would fail the
    // next check.
    GT_GetGadgetAttrs(DBCGadgets[DBC_ClipList], DBCWnd, nullptr, GTLV_Labels, &labels, TAG_DONE);
    EXPECT_EQ(labels, &ClipsList);
    EXPECT_STREQ(reinterpret_cast<const char*>(GetTagData(ASLFR_PositiveText, 0, FileTags)), " OKAY! ");
    ShutdownProgram();
    ExpectNothingOpen();
}

// With a German catalog the titles, key names, labels, menus and file
// requester texts are the catalog's; an English run has the built-in ones.
TEST_F(StartTest, TheCatalogFillsTheTables)
{
    const char* build = std::getenv("VORBIX_BINARY_DIR");
    const std::string catalogPath = std::string(build ? build : ".") + "/share/vorbix/Catalogs/deutsch/Vorbix.catalog";
    if (!fs::exists(catalogPath))
        GTEST_SKIP() << "the catalogs are not built: " << catalogPath;
    struct Expected {
        const char* language;
        const char* clipPathKey;
        const char* quitLabel;
        const char* okayText;
        const char* chooserShow;  // the file chooser's own "Show:"
        const char* chooserAllFiles;
    };
    // English comes second on purpose of order: its pass also shows that no German text from the
    // first pass stays in the tables.
    const Expected cases[] = {{"deutsch", "CLIPPFAD", "Beenden", " OK! ", "Zeigen:", "Alle Dateien (*)"},
                              {"english", "CLIPPATH", "Quit", " OKAY! ", "Show:", "All Files (*)"}};
    for (const Expected& c : cases) {
        // Has to be set before SetupProgram, which fills the tables for the chosen language.
        EnvironmentVariable language("LANGUAGE", c.language);
        ASSERT_EQ(SetupProgram(), 0) << c.language;
        EXPECT_STREQ(ClipPath, c.clipPathKey);
        EXPECT_STREQ(DBCNMenu[DBCMenu_Quit].nm_Label, c.quitLabel);
        EXPECT_STREQ(reinterpret_cast<const char*>(GetTagData(ASLFR_PositiveText, 0, FileTags)), c.okayText);
        const auto* chooser =
            reinterpret_cast<const struct FileRequesterTexts*>(GetTagData(ASLFR_ChooserTexts, 0, FileTags));
        // Stops the test here, as the next lines read through the pointer.
        ASSERT_NE(chooser, nullptr);
        EXPECT_STREQ(chooser->frt_Show, c.chooserShow);
        EXPECT_STREQ(chooser->frt_AllFiles, c.chooserAllFiles);
        ShutdownProgram();
        ExpectNothingOpen();
    }
}

TEST_F(StartTest, ShutdownDeletesTheTemporaryFileWithTheDeleteCommand)
{
    // The first pass has a temporary file to delete; the second has none, and then no command may
    // run.
    for (bool leftOver : {true, false}) {
        ASSERT_EQ(SetupProgram(), 0);
        if (leftOver)
            WriteHostFile(HostPath("t/VorbixTempFile"), "a clip's text");
        Testing_CaptureCommands(0);
        ShutdownProgram();
        EXPECT_FALSE(fs::exists(HostPath("t/VorbixTempFile")));
        const std::vector<Testing_CommandRun> runs = Testing_CapturedCommands();
        if (leftOver) {
            ASSERT_EQ(runs.size(), 1u);
            EXPECT_EQ(runs[0].arguments.at(0), "delete");
            EXPECT_EQ(runs[0].arguments.back(), "QUIET");
        } else {
            EXPECT_TRUE(runs.empty());
        }
        EXPECT_STREQ(ErrMsg, leftOver ? "delete T:VorbixTempFile QUIET\n" : "");
        // ErrMsg outlives the shutdown, so the first pass's command line would otherwise still be
        // there when the second expects an empty text.
        ErrMsg[0] = '\0';
    }
}

}  // namespace
