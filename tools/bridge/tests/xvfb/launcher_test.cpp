// Starting the bridge when it is needed, as the window and the picker do:
// one bridge however many programs ask at once, none without a display,
// and whether one runs told by the lock it holds. Skipped (77) without a
// display.
#include "support/Processes.h"

#include "dos_environment.h"

#include <clip/BridgeLauncher.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

using namespace bridgetest;
namespace fs = std::filesystem;

// Checks that the bridge starts on demand, counting its processes in /proc beside what the clip
// library reports. A test begins with none running, which SetUp asserts, and TearDown quits the
// bridge and waits for none again, so the tests can follow one another. The fixture unsets two
// environment variables so that the caller's settings do not decide the result.
std::string Program() { return fs::canonical(BinaryDir() + "/tools/bridge/vorbix-bridge").string(); }

// The processes running this build's bridge.
int BridgesRunning()
{
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::error_code error;
        const fs::path executable = fs::read_symlink(entry.path() / "exe", error);
        // The exe link holds the resolved path, so Program() has to be canonical to match it.
        // Entries that are no process, such as /proc/meminfo, give an error and are not counted.
        if (!error && executable == Program())
            ++count;
    }
    return count;
}

class BridgeLauncher : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY")) {
            std::fprintf(stderr, "skipped: needs DISPLAY\n");
            std::exit(77);
        }
        ASSERT_EQ(BridgesRunning(), 0) << "another bridge of this build runs";
    }
    void TearDown() override
    {
        // The poll after this waits until the process has left /proc, or the next SetUp would
        // count it.
        RunProgram({Program(), "--quit"});
        EXPECT_TRUE(WaitFor([] { return BridgesRunning() == 0; }));
    }

    dostest::ScratchHome home;
    dostest::EnvironmentVariable startBridge{"VORBIX_START_BRIDGE", std::nullopt};
    dostest::EnvironmentVariable wayland{"WAYLAND_DISPLAY", std::nullopt};
};

TEST_F(BridgeLauncher, ProgramsStartingAtOnceStartOneBridge)
{
    EXPECT_FALSE(clip::BridgeRunning());
    // The threads write separate elements, which are read after both joins, so no lock is needed.
    bool started[3] = {};
    std::thread first([&] { started[0] = clip::StartBridgeIfNeeded(); });
    std::thread second([&] { started[1] = clip::StartBridgeIfNeeded(); });
    first.join();
    second.join();
    EXPECT_TRUE(started[0] && started[1]);
    EXPECT_TRUE(clip::BridgeRunning());
    EXPECT_TRUE(WaitFor([] { return BridgesRunning() == 1; }));
    started[2] = clip::StartBridgeIfNeeded();
    EXPECT_TRUE(started[2]);
    EXPECT_EQ(BridgesRunning(), 1);

    EXPECT_EQ(RunProgram({Program(), "--quit"}).status, 0);
    EXPECT_TRUE(WaitFor([] { return !clip::BridgeRunning(); }));
}

TEST_F(BridgeLauncher, NoBridgeStartsWithoutADisplayOrWhenTurnedOff)
{
    {
        dostest::EnvironmentVariable display("DISPLAY", std::nullopt);
        EXPECT_FALSE(clip::DisplayPresent());
        EXPECT_FALSE(clip::StartBridgeIfNeeded());
    }
    {
        // The guard on DISPLAY ended with the block above, so a refusal here comes from this
        // variable.
        dostest::EnvironmentVariable off("VORBIX_START_BRIDGE", "0");
        EXPECT_FALSE(clip::StartBridgeIfNeeded());
    }
    EXPECT_EQ(BridgesRunning(), 0);
}

}  // namespace
