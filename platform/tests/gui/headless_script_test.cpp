// The headless display's script language: splitting lines into words, the
// input commands performed on a window, and the answers given to requesters.
#include "display/headless/commands.h"
#include "support/demo_window.h"

#include <string>
#include <vector>

namespace {

using namespace platform::display;
using namespace platform::display::headless;

// Puts single script lines through ParseScriptLine and checks what comes out at three stages: the
// words, the message posted on a window, and the answer given to a requester. ScriptedWindow
// builds the demo window before each of its tests; a test then performs lines with PerformInput
// and empties the window's port after each, so that a case sees only what its own line posted. The
// cases of one test share that window, so gadget state set by one line is still there after the
// loop. The answer functions need no window, only the parsed line and, for buttons and screen
// modes, the choices on offer.
ScriptLine Line(const char* text) { return ParseScriptLine(text, 1); }

TEST(ScriptLines, SplitIntoWordsWithQuotes)
{
    // The two vectors run in step, one flag for each word. Empty quotes still make a word, so
    // answer "" has two, and a quote left open takes in the rest of the line instead of failing.
    struct Case {
        const char* text;
        std::vector<std::string> words;
        std::vector<bool> quoted;
    };
    const Case cases[] = {
        {"  gadget \t _OK  ", {"gadget", "_OK"}, {false, false}},
        {R"(type Name "a \"b\" \\ c")", {"type", "Name", R"(a "b" \ c)"}, {false, false, true}},
        {R"(answer "")", {"answer", ""}, {false, true}},
        {R"(file "unterminated word)", {"file", "unterminated word"}, {false, true}},
        {"", {}, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        ScriptLine line = Line(test.text);
        EXPECT_EQ(line.words, test.words);
        EXPECT_EQ(line.quoted, test.quoted);
    }
    // Keywords are compared without regard to case, so CANCEL in a script matches cancel.
    EXPECT_TRUE(Line("answer CANCEL").isKeyword(1, "cancel"));
    EXPECT_FALSE(Line("answer \"cancel\"").isKeyword(1, "cancel")) << "a quoted word is never a keyword";
    // Words from index 2 on are joined by single spaces; the run of three spaces between "two" and
    // "words" does not survive.
    EXPECT_EQ(Line("type Name  two   words").rest(2), "two words");
}

TEST(ScriptLines, CommentsAndBlankLinesArePassedOverKeepingLineNumbers)
{
    Script script;
    // Lines are counted from 1 and the ones passed over count too: the comment, the empty line and
    // the line of blanks make gadget number 3 and close number 5. The last line needs no newline
    // to be read.
    script.load("# a comment\n\ngadget _OK\n   \nclose", "a test");
    std::optional<ScriptLine> first = script.next();
    std::optional<ScriptLine> second = script.next();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->number, 3);
    EXPECT_EQ(first->verb(), "gadget");
    EXPECT_EQ(second->number, 5);
    EXPECT_FALSE(script.next());
}

// The demo window, with what a line posted taken off its port at once.
struct ScriptedWindow : DemoWindow {
    // The base SetUp comes first because Build needs the visual info and the rows it prepares. A
    // failed Build is a fatal failure here, which keeps GoogleTest from running a test body that
    // would use a null window.
    void SetUp() override
    {
        DemoWindow::SetUp();
        ASSERT_TRUE(Build());
    }

    // Takes every message the line posted; the first one is returned.
    std::optional<IntuiMessage> FirstMessage()
    {
        std::optional<IntuiMessage> first;
        // The port is emptied even after the first message is found, or a leftover would be taken
        // for the next line's result. The first message is copied before its reply, since a
        // replied message no longer belongs to the receiver.
        while (IntuiMessage* message = GT_GetIMsg(window->UserPort)) {
            if (!first)
                first = *message;
            GT_ReplyIMsg(message);
        }
        return first;
    }

    // GT_GetGadgetAttrs hands out a pointer to the gadget's own text, so the text is copied into a
    // string that later input cannot change.
    std::string FieldText()
    {
        STRPTR text = nullptr;
        GT_GetGadgetAttrs(field, window, nullptr, GTST_String, &text, TAG_DONE);
        return text ? text : "";
    }
};

TEST_F(ScriptedWindow, InputLinesPostWhatAPersonWouldHaveGiven)
{
    struct Case {
        const char* line;
        ULONG messageClass;  // 0: none
        UWORD code;
    };
    // A gadget is named by its label, with or without the underscore, or by # and a number; a
    // number after it becomes the message's code, otherwise 0. A type line ends with code 13, the
    // same as key return, while text only fills the field and posts nothing. Menu paths count from
    // 0 and the bar counts as an item, so Quit is item 2 of menu 0, and EXTRA/Tools/Hammer is the
    // same pick as 1/0/0. Function keys count up from F1, which puts F3 at RAWKEY_F1 + 2.
    const Case cases[] = {
        {"gadget \"_View Clip\"", IDCMP_GADGETUP, 0},
        {"gadget \"View Clip\"", IDCMP_GADGETUP, 0},
        {"gadget #0 7", IDCMP_GADGETUP, 7},
        {"down #0", IDCMP_GADGETDOWN, 0},
        {"gadget \"Clip List:\" 2", IDCMP_GADGETUP, 2},
        {"type #2 hi  yo", IDCMP_GADGETUP, 13},
        {"text #2 quiet", 0, 0},
        {"key return", IDCMP_VANILLAKEY, 13},
        {"key x", IDCMP_VANILLAKEY, 'x'},
        {"rawkey F3", IDCMP_RAWKEY, RAWKEY_F1 + 2},
        {"rawkey 0x45", IDCMP_RAWKEY, 0x45},
        {"rawkey help", IDCMP_RAWKEY, RAWKEY_HELP},
        {"menu PROJECT/Quit", IDCMP_MENUPICK, FULLMENUNUM(0, 2, NOSUB)},
        {"menu Quit", IDCMP_MENUPICK, FULLMENUNUM(0, 2, NOSUB)},
        {"menu EXTRA/Tools/Hammer", IDCMP_MENUPICK, FULLMENUNUM(1, 0, 0)},
        {"menu 1/0/0", IDCMP_MENUPICK, FULLMENUNUM(1, 0, 0)},
        {"close", IDCMP_CLOSEWINDOW, 0},
        {"refresh", IDCMP_REFRESHWINDOW, 0},
        {"mouse 5 6", IDCMP_MOUSEBUTTONS, SELECTDOWN},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.line);
        EXPECT_EQ(PerformInput(window, Line(test.line)), "");
        std::optional<IntuiMessage> message = FirstMessage();
        // Class 0 marks a line that must post nothing; there is no message to compare, so the loop
        // goes on to the next case.
        if (!test.messageClass) {
            EXPECT_FALSE(message);
            continue;
        }
        ASSERT_TRUE(message);
        EXPECT_EQ(message->Class, test.messageClass);
        EXPECT_EQ(message->Code, test.code);
    }
    // These read what the cases left in the gadgets: the text line came after the type line and
    // replaced its text, and the list view moved from row 0, set in Build, to row 2.
    EXPECT_EQ(FieldText(), "quiet");
    EXPECT_EQ(ModelOf(listView).selected, 2);
}

TEST_F(ScriptedWindow, FaultyLinesSayWhatIsWrongAndPostNothing)
{
    struct Case {
        const char* line;
        const char* problem;
    };
    // Gadget #3 exists but is the text gadget, so typing into it fails for its kind, whereas #9
    // fails because there is no such gadget. The answer and file commands are known but have no
    // requester to act on, so their message differs from the one for the unknown jump.
    const Case cases[] = {
        {"gadget", "names no gadget"},
        {"gadget Nope", "has no gadget \"Nope\"; it has \"_View Clip\" (#0) \"Clip List:\" (#1) \"\" (#2)"},
        {"gadget #9", "has no gadget \"#9\""},
        {"gadget #0 seven", "the code \"seven\" is not a number"},
        {"type #3 hi", "\"#3\" is not a string gadget"},
        {"key", "names no key"},
        {"key ctrl", "\"ctrl\" is not a key"},
        {"rawkey f11", "\"f11\" is not a raw key"},
        {"rawkey 0x80", "is not a raw key"},
        {"menu PROJECT/Open", "has no menu item \"PROJECT/Open\""},
        {"menu EXTRA/Tools/Saw", "has no menu item"},
        {"menu", "names no menu item"},
        {"mouse 5", "needs the x and y"},
        {"mouse a b", "needs the x and y"},
        {"answer 1", "answers a requester, but none is showing"},
        {"file cancel", "answers a requester"},
        {"jump 3", "unknown command \"jump\""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.line);
        std::string problem = PerformInput(window, Line(test.line));
        // No expected part is empty, so a line that was performed without complaint fails here as
        // well.
        EXPECT_NE(problem.find(test.problem), std::string::npos) << problem;
        EXPECT_FALSE(FirstMessage());
    }
}

TEST(ScriptAnswers, ButtonsByNumberOrLabel)
{
    const std::vector<std::string> buttons = {"Yes", "Maybe", "No"};
    struct Case {
        const char* line;
        std::optional<int> index;  // counted from the left
        const char* problem;
    };
    // Buttons are numbered as Intuition's requesters do it: 1 is the leftmost, the numbers rise to
    // the right, and the rightmost is 0. Of three buttons, answer 2 therefore means Maybe at index
    // 1, and answer 0 means No at index 2. Labels match in any case, quoted or not.
    const Case cases[] = {
        {"answer 0", 2, ""},
        {"answer 1", 0, ""},
        {"answer 2", 1, ""},
        {"answer 3", std::nullopt, "there is no button 3 (0 to 2)"},
        {"answer -1", std::nullopt, "there is no button -1"},
        {"answer maybe", 1, ""},
        {"answer \"NO\"", 2, ""},
        {"answer Perhaps", std::nullopt, "there is no button \"Perhaps\""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.line);
        Answer<int> answer = ButtonAnswer(Line(test.line), buttons);
        EXPECT_EQ(answer.value, test.index);
        EXPECT_NE(answer.problem.find(test.problem), std::string::npos) << answer.problem;
    }
}

TEST(ScriptAnswers, FilesSplitIntoDrawerAndName)
{
    struct Case {
        const char* line;
        const char* drawer;
        const char* file;
    };
    // The path is cut at its last slash or, when it has none, after the colon. The colon stays
    // with the drawer, but the slash is dropped, except in /clip, where it is the whole drawer.
    // With a slash at the end the file name is empty.
    const Case cases[] = {
        {"file RAM:clip.txt", "RAM:", "clip.txt"},
        {"file Work:dir/sub/clip", "Work:dir/sub", "clip"},
        {"file \"/tmp/a b.txt\"", "/tmp", "a b.txt"},
        {"file /clip", "/", "clip"},
        {"file clip", "", "clip"},
        {"file RAM:dir/", "RAM:dir", ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.line);
        FileChoice choice = FileAnswer(Line(test.line));
        EXPECT_EQ(choice.drawer, test.drawer);
        EXPECT_EQ(choice.file, test.file);
    }
}

TEST(ScriptAnswers, FontsAndScreenModes)
{
    Answer<FontChoice> font = FontAnswer(Line("font Helvetica.font/13"));
    ASSERT_TRUE(font.value);
    EXPECT_EQ(font.value->font, (FontSpec{"Helvetica.font", 13}));
    // In turn these lack a size, have size 0, lack a name, and have a size that is not a number;
    // each must give the same hint about the expected form.
    for (const char* faulty : {"font Helvetica.font", "font Helvetica.font/0", "font /13", "font a/b"}) {
        SCOPED_TRACE(faulty);
        EXPECT_FALSE(FontAnswer(Line(faulty)).value);
        EXPECT_NE(FontAnswer(Line(faulty)).problem.find("name/size"), std::string::npos);
    }

    // An ID in the list is answered with its entry, here "Wide". A number that is not listed is
    // still accepted and kept as the display ID, as 42 shows, while a word is refused even if it
    // is a mode's name in another case.
    const std::vector<ScreenMode> modes = {{0x50001000, "Wide", 800, 600, 8}};
    Answer<ScreenMode> known = ModeAnswer(Line("mode 0x50001000"), modes);
    ASSERT_TRUE(known.value);
    EXPECT_EQ(known.value->name, "Wide");
    Answer<ScreenMode> other = ModeAnswer(Line("mode 42"), modes);
    ASSERT_TRUE(other.value);
    EXPECT_EQ(other.value->displayID, 42u);
    EXPECT_FALSE(ModeAnswer(Line("mode wide"), modes).value);
}

}  // namespace
