// Requesters: the fixed button sets, the numbering of the answers, the body
// shown literally but for "%ld", and the diagnostics without a window.
#include <Quorvel.h>
#include <platform/intuition.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Each test begins with a fresh display, one activated window set as the notify window, and a
// known button set. The button set is kept between calls and would otherwise carry over from an
// earlier test.
struct Requesters : ::testing::Test {
    Window* window = nullptr;

    void SetUp() override
    {
        Testing_ResetDisplay();
        window = OpenWindowTags(nullptr, WA_Title, "Main", WA_IDCMP, IDCMP_GADGETUP | IDCMP_REQVERIFY, WA_Flags,
                                WFLG_ACTIVATE | WFLG_DRAGBAR, TAG_DONE);
        ASSERT_NE(window, nullptr);
        SetNotifyWindow(window);
        SetReqButtons("CONTINUE|ABORT");
    }

    void TearDown() override
    {
        SetNotifyWindow(nullptr);
        CloseWindow(window);
        Testing_ResetDisplay();
        Testing_ResetExec();
    }

    // Takes the text from the last "requester" entry to the end of the dump, so earlier requesters
    // cannot satisfy a check. With none shown it is empty, and a find() for expected text then
    // fails.
    static std::string Shown()
    {
        std::string dump = Testing_DisplayDump();
        std::size_t last = dump.rfind("requester \"");
        return last == std::string::npos ? std::string() : dump.substr(last);
    }
};

TEST_F(Requesters, HandleProblemAnswersTheCodeOrMinusOne)
{
    struct Case {
        const char* buttons;
        const char* answer;
        int32* code;
        int32 expected;
    };
    int32 seven = 7;
    // Continuing returns the value behind the code pointer, or 0 for a null pointer; aborting
    // gives -1 even when a code of 7 was passed. The last row picks its button by number instead
    // of by label.
    const Case cases[] = {
        {"CONTINUE|ABORT", "answer CONTINUE", &seven, 7}, {"CONTINUE|ABORT", "answer CONTINUE", nullptr, 0},
        {"CONTINUE|ABORT", "answer ABORT", &seven, -1},   {"IMAGE|TEXT", "answer IMAGE", nullptr, 0},
        {"IMAGE|TEXT", "answer TEXT", nullptr, -1},       {"USE ASCII METHOD|ABORT!", "answer 1", nullptr, 0},
    };
    for (const Case& c : cases) {
        Testing_SetDisplayScript(c.answer);
        SetReqButtons(c.buttons);
        EXPECT_EQ(Handle_Problem("Problem (%ld) with Program.", "Program Problem!", c.code), c.expected)
            << c.buttons << " " << c.answer;
    }
    Testing_SetDisplayScript("answer 1");
    Handle_Problem("Problem (%ld) with Program.", "Program Problem!", &seven);
    EXPECT_NE(Shown().find("| Problem (7) with Program."), std::string::npos) << Shown();
}

TEST_F(Requesters, GetUserResponseAnswersTheButtonNumber)
{
    // Buttons count from 1 at the left, but the rightmost one answers 0, so with three buttons
    // ABORT is 0 and not 3.
    const std::pair<const char*, int32> cases[] = {{"VIEW CLIP", 1}, {"EDIT CLIP", 2}, {"ABORT", 0}};
    for (const auto& [button, number] : cases) {
        Testing_SetDisplayScript((std::string("answer ") + button).c_str());
        SetReqButtons("VIEW CLIP|EDIT CLIP|ABORT");
        EXPECT_EQ(GetUserResponse("Select what to do with the clip:", "Transfer complete.", nullptr), number);
    }
}

TEST_F(Requesters, FixedButtonSetsAndWhatIsLeftAfterThem)
{
    // The five answers are used up in order: two by SanityCheck, one by UserInfo and two by
    // Handle_Problem. Adding a requester to this test needs another answer at the matching place.
    Testing_SetDisplayScript("answer YES\nanswer NO\nanswer 0\nanswer 0\nanswer 0\n");
    SetReqButtons("VIEW|ABORT");
    EXPECT_EQ(SanityCheck("Are you sure that you are done?"), 1);
    EXPECT_NE(Shown().find("requester \"User SANITY CHECK:\""), std::string::npos);
    EXPECT_NE(Shown().find("buttons: [YES] [NO]"), std::string::npos);
    EXPECT_EQ(SanityCheck("Are you sure that you are done?"), 0);

    // This set must not appear in either of the next two requesters: UserInfo shows its own OKAY
    // button, and Handle_Problem afterwards shows CONTINUE and ABORT.
    SetReqButtons("Oops, OKAY!");
    UserInfo("All is well.", "Info");
    EXPECT_NE(Shown().find("buttons: [OKAY]\n"), std::string::npos) << Shown();

    Handle_Problem("after UserInfo", "T", nullptr);
    EXPECT_NE(Shown().find("buttons: [CONTINUE] [ABORT]\n"), std::string::npos) << Shown();
    // A null set selects a default whose second label is "ABORT!", which tells it apart from the
    // "ABORT" left behind by UserInfo.
    SetReqButtons(nullptr);
    Handle_Problem("after a null button set", "T", nullptr);
    EXPECT_NE(Shown().find("buttons: [CONTINUE] [ABORT!]\n"), std::string::npos) << Shown();
}

TEST_F(Requesters, BodyIsShownLiterallyButForTheCode)
{
    Testing_SetDisplayScript("answer 0\nanswer 0\n");
    int32 code = 12;
    Handle_Problem("Could not open 'RAM:%s 100%.txt' (%ld)", "File", &code);
    EXPECT_NE(Shown().find("| Could not open 'RAM:%s 100%.txt' (12)"), std::string::npos) << Shown();
    // UserInfo takes no code, so "%ld" becomes 0 while "%d" and "%%" stay as typed: "%d%%%ld" is
    // shown as "%d%%0".
    UserInfo("%d%%%ld", "Odd");
    EXPECT_NE(Shown().find("| %d%%0\n"), std::string::npos) << Shown();
}

TEST_F(Requesters, NoWindowAnywhereGivesMinusOneAndTwoDiagnostics)
{
    CloseWindow(window);
    // TearDown still runs after this test, so the pointer is cleared to keep it from closing the
    // same window twice.
    window = nullptr;
    SetNotifyWindow(nullptr);
    EXPECT_EQ(GetActiveWindow(), nullptr);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Handle_Problem("body", "title", nullptr), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "NotifyUser() Calling GetActiveWindow()...\nGetActiveWindow() FAILED in NotifyUser()!\n");
    // SanityCheck has no separate failure value: without a window it gives 0, the same as the
    // answer NO, while the other two give -1.
    EXPECT_EQ(SanityCheck("quit?"), 0);
    EXPECT_EQ(GetUserResponse("body", "title", nullptr), -1);
}

TEST_F(Requesters, WithoutIntuitionNothingIsShown)
{
    ASSERT_EQ(IntuitionBase, nullptr) << "the program has not opened Intuition in this test";
    Testing_RemoveLibrary("intuition.library");
    int32 code = 5;
    // Without the library the result is as if the user had agreed: the code itself comes back and
    // SanityCheck gives 1. This is the opposite of the case with no window.
    EXPECT_EQ(Handle_Problem("body", "title", &code), 5);
    EXPECT_EQ(SanityCheck("quit?"), 1);
    EXPECT_EQ(GetUserResponse("body", "title", nullptr), 122);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(GetActiveScreen(), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "FATAL ERROR: GetActiveScreen() found NO open Intuition library!\n");
    EXPECT_EQ(Testing_DisplayDump().find("requester"), std::string::npos);
}

TEST_F(Requesters, ActiveWindowAndScreenComeFromIntuition)
{
    EXPECT_EQ(GetActiveWindow(), window);
    EXPECT_EQ(GetActiveScreen(), window->WScreen);
    // Both look-ups worked while IntuitionBase was null, so the open count of 0 below shows that
    // they gave back what they opened.
    EXPECT_EQ(IntuitionBase, nullptr) << "Intuition opened for the look-up is closed again";
    EXPECT_EQ(Testing_OpenLibraryCount(), 0);
}

}  // namespace
