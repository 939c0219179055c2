// Change notification: each kind of change in a watched drawer signals the
// task (a missing signal leaves Wait waiting, and the test runner ends it),
// and a path that cannot be watched is refused with its reason.
#include "dos_environment.h"
#include "platform/dos.h"
#include "platform/exec.h"
#include "platform/testing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;

class DosNotify : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The directory must exist before a watch can start, as the refused "Watched:missing"
        // shows.
        fs::create_directories(home.Path("watched"));
        Testing_SetAssign("Watched", home.Path("watched").c_str());
    }

    dostest::ScratchHome home;
};

TEST_F(DosNotify, EveryChangeInADrawerSignalsTheTask)
{
    // Both files are written before the watch starts, so their creation sends no signal. "outside"
    // lies beside the drawer, to be renamed into it later.
    home.WriteFile("watched/old", "x");
    home.WriteFile("outside", "y");
    const BYTE signal = AllocSignal(-1);
    ASSERT_GE(signal, 0);
    NotifyRequest request{};
    request.nr_Name = "Watched:";
    request.nr_Flags = NRF_SEND_SIGNAL;
    request.nr_SignalNum = static_cast<UBYTE>(signal);
    ASSERT_TRUE(StartNotify(&request));
    // The order matters: the second case rewrites the file 7 made by the first, and the fourth
    // renames the 8 that the third brought in.
    const struct {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"a new file", [&] { home.WriteFile("watched/7", "clip"); }},
        {"a file written again", [&] { home.WriteFile("watched/7", "another clip"); }},
        {"a file renamed in", [&] { fs::rename(home.Path("outside"), home.Path("watched/8")); }},
        {"a file renamed within", [&] { fs::rename(home.Path("watched/8"), home.Path("watched/9")); }},
        {"a file removed", [&] { fs::remove(home.Path("watched/old")); }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        test.change();
        // Wait clears the signal it returns, so each case needs a signal of its own.
        EXPECT_EQ(Wait(1UL << signal), 1UL << signal);
    }
    EndNotify(&request);
    EXPECT_EQ(request.nr_Watch, nullptr);
    // EndNotify has cleared nr_Watch, which marks the request as no longer active.
    EndNotify(&request);  // a second end does nothing
    // Freed only after the watch has ended, so no notification can arrive on a signal number that
    // someone else has been given.
    FreeSignal(signal);
}

// The first two paths do not exist. The third does, and is refused only because its flags name no
// way to tell the task.
TEST_F(DosNotify, APathThatCannotBeWatchedIsRefused)
{
    const struct {
        const char* name;
        ULONG flags;
        LONG error;
    } cases[] = {
        {"NoSuchVolume:x", NRF_SEND_SIGNAL, ERROR_OBJECT_NOT_FOUND},
        {"Watched:missing", NRF_SEND_SIGNAL, ERROR_OBJECT_NOT_FOUND},
        {"Watched:", 0, ERROR_REQUIRED_ARG_MISSING},
    };
    for (const auto& test : cases) {
        NotifyRequest request{};
        request.nr_Name = test.name;
        request.nr_Flags = test.flags;
        // No signal is allocated for this number; it is never used, as no request here may start.
        request.nr_SignalNum = 20;
        EXPECT_FALSE(StartNotify(&request)) << test.name;
        EXPECT_EQ(IoErr(), test.error) << test.name;
        EXPECT_EQ(request.nr_Watch, nullptr) << test.name;
    }
}

}  // namespace
