// The string requester: its answers for each way of ending it, the bound on
// the answer, the prompt that stays, and where its window opens.
#include <Quorvel.h>
#include <platform/intuition.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <string>

namespace {

struct StringRequester : ::testing::Test {
    Window* parent = nullptr;

    void SetUp() override
    {
        Testing_ResetDisplay();
        parent = OpenWindowTags(nullptr, WA_Title, "Parent", WA_IDCMP, IDCMP_GADGETUP, TAG_DONE);
        ASSERT_NE(parent, nullptr);
    }

    void TearDown() override
    {
        CloseWindow(parent);
        Testing_ResetDisplay();
    }

    // The script has to be in place before the call, because GetUserString returns only when the
    // requester has ended. Each call replaces the script of the one before.
    const char* Ask(const std::string& script, const char* prompt = "Name:")
    {
        Testing_SetDisplayScript(script.c_str());
        return GetUserString(parent, prompt, "Asking");
    }
};

TEST_F(StringRequester, AnswersForEachWayOfEndingIt)
{
    // Entering an empty text does not end the requester, so the second row goes on to "second
    // try". OKAY with nothing typed gives null instead of an empty string. The shortcut keys work
    // in either case, and an unrelated key such as x leaves the requester open for the C that
    // follows.
    struct Case {
        const char* script;
        const char* expected;  // null: no answer
    } cases[] = {
        {"type #0 hello world", "hello world"},
        {"type #0 \"\"\ntype #0 second try", "second try"},
        {"text #0 typed\ngadget _OKAY!", "typed"},
        {"gadget \"OKAY!\"", nullptr},
        {"text #0 typed\ngadget _CANCEL!", nullptr},
        {"text #0 keyed\nkey o", "keyed"},
        {"text #0 keyed\nkey O", "keyed"},
        {"text #0 keyed\nkey c", nullptr},
        {"key x\nkey C", nullptr},
    };
    for (const Case& c : cases) {
        const char* answer = Ask(c.script);
        if (c.expected) {
            ASSERT_NE(answer, nullptr) << c.script;
            EXPECT_STREQ(answer, c.expected) << c.script;
        } else {
            EXPECT_EQ(answer, nullptr) << c.script;
        }
    }
}

TEST_F(StringRequester, LongTextIsCutTo1023Characters)
{
    const char* answer = Ask("type #0 " + std::string(1500, 'x'));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(std::string(answer), std::string(1023, 'x'));
}

TEST_F(StringRequester, PromptStaysForLaterCallsWithoutOne)
{
    // An empty prompt and a null one both reuse the previous text, so three calls must leave three
    // copies in the dump.
    Ask("key c", "First prompt:");
    Ask("key c", "");
    Ask("key c", nullptr);
    std::string dump = Testing_DisplayDump();
    std::size_t shown = 0;
    // Moving one character past a match keeps find() from returning the same place again.
    for (std::size_t at = 0; (at = dump.find("string \"First prompt:\"", at)) != std::string::npos; ++at)
        ++shown;
    EXPECT_EQ(shown, 3u) << dump;
}

TEST_F(StringRequester, OpensCentredOnTheParentsScreen)
{
    Testing_SetScreenSize(640, 480);
    Ask("key c");
    // Half of the space left over, rounded down: (640 - 435) / 2 = 102 and (480 - 115) / 2 = 182.
    // The parent was opened before the size was set, so the position follows the present screen
    // size.
    EXPECT_NE(Testing_DisplayDump().find("open window \"Asking\" at 102,182, size 435x115"), std::string::npos)
        << Testing_DisplayDump();
}

TEST_F(StringRequester, NoParentOrNoWindowGivesNullAndLeavesNothingOpen)
{
    EXPECT_EQ(GetUserString(nullptr, "p", "t"), nullptr);
    struct Case {
        const char* what;
        void (*arm)();
    } failures[] = {
        {"visual info", [] { Testing_FailVisualInfo(1); }},
        {"context", [] { Testing_FailContext(1); }},
        {"a gadget", [] { Testing_FailGadget(2); }},
        {"window", [] { Testing_FailWindow(1); }},
    };
    for (const Case& failure : failures) {
        // The failure is armed just before the call it is meant for. The dump is not cleared
        // between rows, so the title "t" must stay absent through the whole loop.
        failure.arm();
        EXPECT_EQ(GetUserString(parent, "p", "t"), nullptr) << failure.what;
        EXPECT_EQ(Testing_DisplayDump().find("open window \"t\""), std::string::npos) << failure.what;
    }
}

}  // namespace
