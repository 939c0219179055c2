// The main window: its gadgets at their design positions, where it opens,
// what each failing step answers, and the event loop's handling of keys,
// menu picks and the quit question.
#include "support/ProgramTest.h"

#include "VorbixCatalog.h"
#include "VorbixWindow.h"

#include <quorvel/FileRequesters.h>

using namespace programtest;

namespace {

// SetUp opens the whole program, so every test body starts with DBCWnd open. A test that closes
// it, by quitting or by ShutdownProgram, has to set the program up again before using the window.
class WindowTest : public ProgramTest {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
        // window.
        ASSERT_EQ(SetupProgram(), 0);
        SetNotifyWindow(DBCWnd);
        StringNCopy(VorbixPgmName, "vorbix", PGMNAME_SIZE - 1);
        // HelpRuns recognises the viewer by this name; a test that sets another one cannot count
        // its runs with it.
        TTHelpViewer = const_cast<char*>("ShowHelp");
        TTHelpFile = const_cast<char*>("Work:Vorbix.guide");
    }

    // Runs the event loop over a script; the loop's answer.
    static LONG RunLoop(const std::string& script)
    {
        // Clears the requesters of earlier runs, so that TitlesShown afterwards lists this run's
        // alone, in the order they appeared.
        Testing_ResetDisplay();
        Script(script);
        // The loop answers 0 once the quit question gets a yes, so a script has to end with a way
        // to quit and its answer.
        return HandleDBCIDCMP();
    }
    static std::vector<std::string> TitlesShown()
    {
        std::vector<std::string> titles;
        for (const actionstest::ShownRequester& shown : ShownRequesters())
            titles.push_back(shown.title);
        return titles;
    }
    static std::vector<std::vector<std::string>> HelpRuns()
    {
        std::vector<std::vector<std::string>> runs;
        // Other commands can be among the captured ones, and a run without arguments is passed
        // over before its first is read.
        for (const Testing_CommandRun& run : Testing_CapturedCommands())
            if (run.arguments.size() > 0 && run.arguments[0] == "ShowHelp")
                runs.push_back(run.arguments);
        return runs;
    }
};

// Left and top count from the window's inner area; the label is null for a gadget that must have
// no text.
struct GadgetPlace {
    int index;
    WORD left, top, width, height;
    const char* label;
};

TEST_F(WindowTest, GadgetsSitAtTheirDesignPlacesBelowTheBorders)
{
    const GadgetPlace places[] = {
        {DBC_ViewClip, 241, 156, 94, 20, "_View Clip"},
        {DBC_MakeClip, 241, 183, 94, 20, "_Make Clip"},
        {DBC_ClipList, 10, 46, 215, 280, "Clip List:"},
        {DBC_ToolTypes, 455, 46, 290, 176, "Tool Types:"},
        {DBC_ClipSize, 317, 75, 75, 20, "Clip Size (bytes):"},
        {DBC_ClipType, 241, 126, 90, 20, "Clip Type:"},
        {DBC_ToolTypeString, 455, 220, 290, 20, nullptr},
        {DBC_Delete, 241, 210, 94, 20, "Delete Clip"},
        {DBC_Status, 243, 269, 502, 20, "Status:"},
        {DBC_ClipName, 10, 328, 199, 21, nullptr},
        {DBC_ClipNumber, 344, 126, 61, 20, "Clip #:"},
        {DBC_Update, 30, 5, 160, 20, "_Update Clip List"},
    };
    for (const GadgetPlace& place : places) {
        const struct Gadget* gadget = DBCGadgets[place.index];
        ASSERT_NE(gadget, nullptr) << place.index;
        EXPECT_EQ(gadget->GadgetID, place.index);
        // Only positions move with the borders and the font: the View Clip button's 241 becomes
        // CFont.LeftOffset + 241, while its width stays 94.
        EXPECT_EQ(gadget->LeftEdge, CFont.LeftOffset + place.left) << place.index;
        EXPECT_EQ(gadget->TopEdge, CFont.TopOffset + place.top) << place.index;
        EXPECT_EQ(gadget->Width, place.width) << place.index;
        EXPECT_EQ(gadget->Height, place.height) << place.index;
        // A gadget without text gives a null label here, and EXPECT_STREQ takes null as equal to
        // null only, not to an empty string.
        const char* label = gadget->GadgetText ? reinterpret_cast<const char*>(gadget->GadgetText->IText) : nullptr;
        EXPECT_STREQ(label, place.label) << place.index;
    }
    // MaxChars includes the terminating null, which leaves room for 512 typed characters.
    EXPECT_EQ(static_cast<struct StringInfo*>(DBCGadgets[DBC_ToolTypeString]->SpecialInfo)->MaxChars, 513);
}

struct ScreenCase {
    int width, height;
    WORD left, top;
};

TEST_F(WindowTest, OpensCentredByItsDesignSize)
{
    // The expected places follow from a design size of 760 by 360: (1024 - 760) / 2 = 132 and (768
    // - 360) / 2 = 204. The odd sizes check the rounding down, as (1601 - 760) / 2 = 420.5 gives
    // 420.
    const ScreenCase cases[] = {{1024, 768, 132, 204}, {1601, 1001, 420, 320}, {800, 600, 20, 120}};
    for (const ScreenCase& c : cases) {
        // The place is chosen on opening, so the window from SetUp or the last case is closed
        // before the screen size changes.
        ShutdownProgram();
        Testing_SetScreenSize(c.width, c.height);
        ASSERT_EQ(SetupProgram(), 0) << c.width;
        EXPECT_EQ(DBCWnd->LeftEdge, c.left) << c.width;
        EXPECT_EQ(DBCWnd->TopEdge, c.top) << c.width;
        // The borders are added to the outer size although the centring above leaves them out.
        EXPECT_EQ(DBCWnd->Width, DBCWidth + CFont.LeftOffset + DBCScr->WBorRight) << c.width;
        EXPECT_EQ(DBCWnd->Height, DBCHeight + CFont.TopOffset + DBCScr->WBorBottom) << c.width;
        EXPECT_EQ(UnlockFlag, 1);
    }
}

struct FailureCase {
    const char* name;
    void (*arm)();
    LONG screen;  // OpenDBCScreen's answer
    LONG window;  // OpenDBCWindow's answer (when the screen opened)
};

TEST_F(WindowTest, EachFailingStepGivesItsOwnAnswer)
{
    // The cases follow the order of opening, so each later one leaves more to be released: when
    // the window fails, the gadgets and menus already exist. The number given to a Testing_Fail
    // function picks the call that fails, 12 being the last gadget.
    const FailureCase cases[] = {
        {"font", [] { Testing_RemoveFont("Helvetica.font"); }, -5, 0},
        {"visual info", [] { Testing_FailVisualInfo(1); }, -2, 0},
        {"context", [] { Testing_FailContext(1); }, 0, -1},
        {"first gadget", [] { Testing_FailGadget(1); }, 0, -2},
        {"last gadget", [] { Testing_FailGadget(12); }, 0, -2},
        {"menus", [] { Testing_FailMenus(1); }, 0, -3},
        {"window", [] { Testing_FailWindow(1); }, 0, -4},
    };
    for (const FailureCase& c : cases) {
        ShutdownProgram();
        // Only the libraries are opened, not the whole program, so that the answers of the screen
        // and window steps can be checked one at a time.
        ASSERT_EQ(openLibraries(), 0);
        Testing_ResetDisplay();
        // Armed after the reset, so that each case meets its own fault alone; the cases after the
        // first need Helvetica again.
        c.arm();
        EXPECT_EQ(OpenDBCScreen(), c.screen) << c.name;
        // Without a screen there is nothing to open a window on, and the case's window answer is
        // not looked at.
        if (c.screen == 0) {
            EXPECT_EQ(OpenDBCWindow(), c.window) << c.name;
        }
        EXPECT_EQ(DBCWnd, nullptr) << c.name;
        // Closing has to cope with a half-finished opening and with a second call that finds
        // nothing left. The window goes before the screen it stands on.
        CloseDBCWindow();
        CloseDBCWindow();
        CloseDBCScreen();
        CloseDBCScreen();
        EXPECT_EQ(DBCGList, nullptr) << c.name;
        EXPECT_EQ(DBCMenus, nullptr) << c.name;
        EXPECT_EQ(DBCFont, nullptr) << c.name;
        EXPECT_EQ(DBCScr, nullptr) << c.name;
        closeLibraries();
        // Catches what the null checks cannot: a piece whose pointer was cleared without its
        // memory being released.
        EXPECT_EQ(Testing_OutstandingAllocations(), baseAllocations) << c.name;
    }
    Testing_ResetDisplay();
    ShutdownProgram();
    ExpectNothingOpen();
}

// The input may hold several lines, such as a key and the answer to the requester it opens. The
// requesters are listed by title, without the quit question that ends each run.
struct KeyCase {
    const char* input;  // a script line
    std::vector<std::string> requesters;
    size_t helpRuns;
};

// Keys and menu picks that need no clip: Help, About, unknown keys.
TEST_F(WindowTest, KeysAndMenuPicksRunTheirOperations)
{
    // An About row brings its own answer, or the requester would still be waiting when the quit
    // key comes. The row with both About.. and Help... expects one requester and no help run, so
    // only the first of the two picks is carried out.
    const KeyCase cases[] = {
        {"key h", {}, 1},
        {"key H", {}, 1},
        {"rawkey help", {}, 1},
        {"menu PROJECT/Help...", {}, 1},
        {"key i\nanswer 0", {"About the program..."}, 0},
        {"key I\nanswer 0", {"About the program..."}, 0},
        {"menu About..\nanswer 0", {"About the program..."}, 0},
        {"menu About.. Help...\nanswer 0", {"About the program..."}, 0},
        {"key x", {}, 0},
        {"key u", {}, 0},
        {"rawkey f1", {}, 0},
        {"refresh", {}, 0},
        {"ticks", {}, 0},
    };
    for (const KeyCase& c : cases) {
        Testing_CaptureCommands(0);
        EXPECT_EQ(RunLoop(std::string(c.input) + "\nkey q\nanswer YES\n"), 0) << c.input;
        std::vector<std::string> expected = c.requesters;
        expected.push_back("User SANITY CHECK:");
        EXPECT_EQ(TitlesShown(), expected) << c.input;
        EXPECT_EQ(HelpRuns().size(), c.helpRuns) << c.input;
        // Quitting closed the window, so the next case needs a new one, and the notify window must
        // be set to that new DBCWnd.
        ShutdownProgram();
        ASSERT_EQ(SetupProgram(), 0);
        SetNotifyWindow(DBCWnd);
    }
}

TEST_F(WindowTest, HelpRunsTheViewerOnTheHelpDocument)
{
    EXPECT_EQ(HelpMI(), 1);
    ASSERT_EQ(HelpRuns().size(), 1u);
    // The viewer and the document arrive as two separate arguments.
    EXPECT_EQ(HelpRuns()[0].size(), 2u);
}

TEST_F(WindowTest, TheProjectMenuOpensThePickerBesideTheWindow)
{
    Testing_CaptureCommands(0);
    EXPECT_EQ(RunLoop("menu \"PROJECT/Clip History...\"\nkey q\nanswer YES\n"), 0);
    const std::vector<Testing_CommandRun> runs = Testing_CapturedCommands();
    ASSERT_EQ(runs.size(), 1u);
    // Only the file name is compared, as the directory depends on where the program was built.
    EXPECT_EQ(std::filesystem::path(runs[0].arguments.at(0)).filename(), "vorbix-pick");
    EXPECT_EQ(runs[0].arguments.size(), 1u);
}

TEST_F(WindowTest, HelpWhoseCommandLineDoesNotFitIsReportedAndNotRun)
{
    const std::string viewer(ERRMSG_SIZE - 20, 'h');
    // TTHelpViewer points into the string above, which therefore has to live until HelpMI has
    // returned.
    TTHelpViewer = const_cast<char*>(viewer.c_str());
    Script("answer OKAY\n");
    // The answer is 1 as after a successful run; only the requester and the empty capture tell the
    // two apart.
    EXPECT_EQ(HelpMI(), 1);
    EXPECT_TRUE(Testing_CapturedCommands().empty());
    const auto shown = ShownRequesters();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Invalid ToolType??");
    EXPECT_EQ(shown[0].body.rfind("hhhh", 0), 0u) << shown[0].body;
}

TEST_F(WindowTest, AboutShowsTheProgramsNameAndVersionAndWaits)
{
    Script("answer 0\n");
    EXPECT_EQ(AboutMI(), 1);
    const auto shown = ShownRequesters();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "About the program...");
    // A search from the end limited to position 0 can match only at the start, so this asks
    // whether the body begins with the name and version. What stands between the brackets is left
    // open.
    EXPECT_EQ(shown[0].body.rfind("vorbix 2.0 (", 0), 0u) << shown[0].body;
    EXPECT_NE(shown[0].body.find(") was written by the Vorbix developers"), std::string::npos) << shown[0].body;
    EXPECT_EQ(shown[0].buttons, std::vector<std::string>{"OKAY"});
    STRPTR status = nullptr;
    GT_GetGadgetAttrs(DBCGadgets[DBC_Status], DBCWnd, nullptr, GTTX_Text, &status, TAG_DONE);
    // After the requester is answered, the status line must be back at its waiting text.
    EXPECT_STREQ(status, "Waiting for User input.");
}

// In another language the About text is translated whole, our own author
// and contact lines included.
TEST_F(WindowTest, AboutIsTranslatedWhole)
{
    // OC_Language picks the language by name, whatever the user's locale is.
    catalog = OpenCatalog(nullptr, "Vorbix.catalog", OC_Language, "fran\u00e7ais", TAG_DONE);
    ASSERT_NE(catalog, nullptr);
    Script("answer 0\n");
    AboutMI();
    const auto shown = ShownRequesters();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].body.find("les d\u00e9veloppeurs de Vorbix"), std::string::npos) << shown[0].body;
    EXPECT_NE(shown[0].body.find("le projet Vorbix"), std::string::npos) << shown[0].body;
    // A line left in English would still contain "the Vorbix", which the French text does not.
    EXPECT_EQ(shown[0].body.find("the Vorbix"), std::string::npos) << shown[0].body;
}

// The close gadget and Quit ask the same question; NO goes on.
TEST_F(WindowTest, QuittingAsksFirstAndNoKeepsTheWindowOpen)
{
    const char* ways[] = {"close", "key q", "key Q", "menu Quit"};
    for (const char* way : ways) {
        Testing_ResetDisplay();
        // After NO the loop must still be running to take the dump, which shows the window open,
        // and then to ask a second time. YES ends it.
        Script(std::string(way) + "\nanswer NO\ndump\n" + way + "\nanswer YES\n");
        EXPECT_EQ(HandleDBCIDCMP(), 0) << way;
        EXPECT_EQ(TitlesShown(), (std::vector<std::string>{"User SANITY CHECK:", "User SANITY CHECK:"})) << way;
        EXPECT_EQ(ShownRequesters()[0].body, "Are you sure that you are done?");
        EXPECT_NE(Testing_DisplayDump().find("window \"Vorbix! by the Vorbix developers"), std::string::npos);
        // The loop itself closes the window on leaving, before ShutdownProgram is called.
        EXPECT_EQ(DBCWnd, nullptr) << way;
        ShutdownProgram();
        ASSERT_EQ(SetupProgram(), 0);
        SetNotifyWindow(DBCWnd);
    }
}

// In another language the question before quitting, its title and its
// buttons are all the catalog's, and its buttons answer as in English.
TEST_F(WindowTest, QuittingAsksInTheCatalogsLanguage)
{
    catalog = OpenCatalog(nullptr, "Vorbix.catalog", OC_Language, "deutsch", TAG_DONE);
    ASSERT_NE(catalog, nullptr);
    // The script answers with the translated button texts: NEIN keeps the loop going, so the
    // question comes again, and JA ends it with 0.
    EXPECT_EQ(RunLoop("close\nanswer NEIN\nclose\nanswer JA\n"), 0);
    const actionstest::ShownRequester asked = {
        "Benutzer-KONTROLLFRAGE:", "Sind Sie sicher, dass Sie fertig sind?", {"JA", "NEIN"}};
    EXPECT_EQ(ShownRequesters(), (std::vector<actionstest::ShownRequester>{asked, asked}));
    EXPECT_EQ(DBCWnd, nullptr);
    ShutdownProgram();
    ASSERT_EQ(SetupProgram(), 0);
}

}  // namespace
