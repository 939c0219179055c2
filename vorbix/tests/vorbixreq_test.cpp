// The clip number requester: its answers, the rules of TheClipNumber, its
// keys, its window, and the current clip that getClipNumberFromUser makes.
#include "support/ActionsTest.h"

#include "VorbixReq.h"

using namespace actionstest;

namespace {

using Requesters = std::vector<ShownRequester>;

// The answer to OKAY while no number has been accepted yet. Once a number is kept, OKAY with an
// empty field takes that number instead, as the third step below shows.
const ShownRequester needNumber = {"User ERROR:", "Enter a valid clip number first!", {"OKAY"}};

// Requesters are compared character for character, so the odd ending "!;" must match the program's
// text exactly.
ShownRequester OutOfRange(int number)
{
    return {"User ERROR:", std::to_string(number) + " is outside the range of valid clip #'s!;", {"OKAY"}};
}

class VorbixReqTest : public ClipActionsTest {};

// One opening of the requester. The answer is what GetClipNumber returns, clipNumberAfter what
// stays in TheClipNumber; the two differ after a cancel, which answers -1 but leaves the kept
// number alone.
struct Step {
    const char* script;
    LONG answer;
    LONG clipNumberAfter;
    Requesters requesters;
};

TEST_F(VorbixReqTest, TheLastValidNumberIsKeptFromOneOpeningToTheNext)
{
    // The order matters, since each step starts with the number the step before left. After 12 is
    // accepted, 300 is refused and the cancel answers -1, yet 12 stays, so the OKAY after the
    // refused -5 answers 12. An empty field or "x12" entered with type counts as 0, and 000077
    // comes out as 7, not 77.
    const Step steps[] = {
        {"gadget _OKAY\nanswer OKAY\ngadget _CANCEL\n", -1, -1, {needNumber}},
        {"type \"Clip _Number\" 12\n", 12, 12, {}},
        {"gadget _OKAY\n", 12, 12, {}},
        {"type \"Clip _Number\" 300\nanswer OKAY\ngadget _CANCEL\n", -1, 12, {OutOfRange(300)}},
        {"type \"Clip _Number\" -5\nanswer OKAY\ngadget _OKAY\n", 12, 12, {OutOfRange(-5)}},
        {"type \"Clip _Number\" \" 7\"\n", 7, 7, {}},
        {"type \"Clip _Number\" \"\"\n", 0, 0, {}},
        {"type \"Clip _Number\" x12\n", 0, 0, {}},
        {"type \"Clip _Number\" 000077\n", 7, 7, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.script);
        Testing_ResetDisplay();
        Script(step.script);

        // 99 is no step's answer, so the number passed in would be noticed if it were returned or
        // kept.
        EXPECT_EQ(GetClipNumber(99), step.answer);

        EXPECT_EQ(TheClipNumber, step.clipNumberAfter);
        EXPECT_EQ(ShownRequesters(), step.requesters);
        EXPECT_EQ(CRWnd, nullptr);
    }
}

TEST_F(VorbixReqTest, KeysCancelCheckTheFieldOrAccept)
{
    struct Case {
        const char* script;
        LONG answer;
    };
    // An unknown key such as x leaves the requester open for the next one. The two O rows type
    // nothing: they answer the 34 kept from the row before them and fail if the rows are
    // reordered.
    const Case cases[] = {
        {"key C\n", -1},
        {"key c\n", -1},
        {"key Q\n", -1},
        {"key q\n", -1},
        {"key x\nkey C\n", -1},
        {"text \"Clip _Number\" 33\nkey N\n", 33},
        {"text \"Clip _Number\" 34\nkey n\n", 34},
        {"key O\n", 34},
        {"key o\n", 34},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Script(c.script);
        EXPECT_EQ(GetClipNumber(0), c.answer);
    }
}

TEST_F(VorbixReqTest, TheWindowShowsTitleTextsAndTheCurrentNumber)
{
    Script("dump\nrefresh\ngadget _CANCEL\n");

    GetClipNumber(42);

    std::string dump = Testing_DisplayDump();
    EXPECT_NE(dump.find("open window \"Vorbix! by the Vorbix developers needs a Clip number from you:\""),
              std::string::npos);
    EXPECT_NE(dump.find("  text \"Current #:\": \"42\"\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("  string \"Clip _Number\": \"\"\n"), std::string::npos) << dump;
    // The description written when the window closes, after the refresh,
    // lists the two lines at their designed x, which counts from the
    // window's outer edge, not from its inner area.
    std::string closing = dump.substr(dump.rfind("\nwindow \"Vorbix!"));
    // Each x is the designed one, and the left border is taken off before the search: with a
    // border 4 wide, 47 would be looked for as 43.
    for (const auto& [x, line] : {std::pair{47, "Please enter a clipboard number for the function"},
                                  std::pair{63, "that you have requested (0 [Default] to 255)"}}) {
        // The comma ends the number, so that 43 cannot match 430.
        std::string drawn = "drawn text at " + std::to_string(x - DBCScr->WBorLeft) + ",";
        std::size_t at = closing.find(drawn);
        ASSERT_NE(at, std::string::npos) << closing;
        // The text starts two characters past the ": " that follows the position, and the length
        // allows two more for its quotes.
        EXPECT_EQ(closing.substr(closing.find(": ", at) + 2, std::string_view(line).size() + 2),
                  "\"" + std::string(line) + "\"");
    }
}

TEST_F(VorbixReqTest, ARequesterThatCannotOpenIsReportedAndGivesClipZero)
{
    struct Case {
        void (*fail)(ULONG);
        int error;
    };
    const Case cases[] = {{Testing_FailWindow, 321}, {Testing_FailGadget, 103}, {Testing_FailContext, 103}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        Testing_ResetDisplay();
        // A number other than 0, so that the 0 expected below must have been set by the failed
        // call.
        CurrentClipNum = 17;
        c.fail(1);
        // This answers the error requester, as the number requester itself never opens.
        Script("answer OKAY\n");

        getClipNumberFromUser();

        EXPECT_EQ(ShownRequesters(),
                  (Requesters{{"System PROBLEM:",
                               "Could NOT open a ClipNumber requester GUI (error # " + std::to_string(c.error) + ")!",
                               {"OKAY"}}}));
        EXPECT_EQ(CurrentClipNum, 0);
        EXPECT_STREQ(CurrentClipName, "CLIPS:0");
        EXPECT_EQ(CRWnd, nullptr);
        // The gadget list must be gone as well, also where the gadgets were made and only the
        // window failed.
        EXPECT_EQ(CRGList, nullptr);
    }
}

TEST_F(VorbixReqTest, TheChosenNumberBecomesTheCurrentClipInTheClipDirectory)
{
    struct Case {
        const char* clipPath;
        const char* script;
        LONG unit;
        const char* name;
    };
    // Cancel selects clip 0 here, though GetClipNumber answers a cancel with -1. The number
    // follows a path ending in ":" or "/" directly, and other paths get a "/" first, so both
    // spellings of Work:Clips give "Work:Clips/5".
    const Case cases[] = {
        {"CLIPS:", "gadget _CANCEL\n", 0, "CLIPS:0"},
        {"CLIPS:", "type \"Clip _Number\" 255\n", 255, "CLIPS:255"},
        {"Work:Clips", "type \"Clip _Number\" 5\n", 5, "Work:Clips/5"},
        {"Work:Clips/", "type \"Clip _Number\" 5\n", 5, "Work:Clips/5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTClipPath = const_cast<char*>(c.clipPath);
        Script(c.script);

        getClipNumberFromUser();

        EXPECT_EQ(CurrentClipNum, c.unit);
        EXPECT_STREQ(CurrentClipName, c.name);
    }
}

}  // namespace
