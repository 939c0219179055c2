// The bridge when its X server goes away: it ends by itself with a line that
// says so and status 0, and the unit keeps its clip. The test starts an X
// server of its own, so that ending it touches no other test. Skipped (77)
// without Xvfb.
#include "support/Processes.h"

#include "dos_environment.h"

#include <clip/Conversions.h>
#include <clip/Units.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

namespace {

using namespace bridgetest;
using namespace std::chrono_literals;

// An Xvfb server on the first free display number from 150 on.
class PrivateServer {
public:
    PrivateServer()
    {
        int number = 150;
        while (std::filesystem::exists(Socket(number)) ||
               std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock"))
            ++number;
        name = ":" + std::to_string(number);
        server = Running({"Xvfb", name, "-screen", "0", "640x480x24", "-nolisten", "tcp"});
        ready = WaitFor([&] { return std::filesystem::exists(Socket(number)) || !server.alive(); }) && server.alive();
    }
    bool Ready() const { return ready; }
    const std::string& Name() const { return name; }
    // Ends the server at once, as a crash would.
    void Kill() { server.Stop(SIGKILL); }

private:
    static std::string Socket(int number) { return "/tmp/.X11-unix/X" + std::to_string(number); }

    Running server;
    std::string name;
    bool ready = false;
};

// Reads lines until one holds the text; false when none did in time.
bool AwaitLine(Running& program, const std::string& text, std::chrono::milliseconds patience = 10s)
{
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + patience;
    while (steady_clock::now() < deadline)
        if (program.ReadLine(duration_cast<milliseconds>(deadline - steady_clock::now())).find(text) !=
            std::string::npos)
            return true;
    return false;
}

TEST(BridgeWithoutItsServer, EndsWithAMessageAndKeepsTheUnit)
{
    if (!HasProgram("Xvfb")) {
        std::fprintf(stderr, "skipped: needs Xvfb\n");
        std::exit(77);
    }
    dostest::ScratchHome home;
    PrivateServer server;
    ASSERT_TRUE(server.Ready()) << "Xvfb did not start";
    dostest::EnvironmentVariable display("DISPLAY", server.Name());

    const std::vector<std::uint8_t> clip = clip::TextClipFromUtf8("kept when the desktop goes");
    std::string error;
    const std::optional<clip::ClipId> id = clip::WriteUnit(0, clip, error);
    ASSERT_TRUE(id) << error;
    // The bridge logs to stderr; the shell hands it to the pipe the test reads.
    Running bridge(
        {"sh", "-c", "exec \"$0\" --foreground --verbose 2>&1", BinaryDir() + "/tools/bridge/vorbix-bridge"});
    ASSERT_TRUE(AwaitLine(bridge, "offered as CLIPBOARD")) << "the bridge did not start on " << server.Name();

    server.Kill();
    EXPECT_TRUE(AwaitLine(bridge, "the X server went away"));
    EXPECT_EQ(bridge.Wait(5s), 0);
    std::optional<clip::UnitClip> unit = clip::ReadUnit(0, 1024, error);
    ASSERT_TRUE(unit) << error;
    EXPECT_EQ(unit->bytes, clip);
    EXPECT_EQ(clip::CurrentClipId(0), id) << "nothing was written on the way out";
}

}  // namespace
