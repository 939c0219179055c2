// The desktop bridge: latency from an xclip copy to unit 0's file being
// replaced (50 copies of 1 KiB), split at the moment xclip owns CLIPBOARD
// into xclip's start and the bridge's own share; idle cost (resident memory and CPU time
// over 10 quiet seconds), and 16 MiB of text each way against xclip copying
// the same text to itself through the X server. Without DISPLAY a private
// Xvfb server is started.
#include "bridge_measure.h"
#include "startup_measure.h"
#include "support/Processes.h"

#include <clip/Conversions.h>
#include <clip/Units.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <poll.h>
#include <sys/inotify.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace {

using namespace bridgetest;
using namespace bridge_measure;
using namespace std::chrono_literals;

constexpr int Copies = 50;
constexpr double MedianGoalMs = 15, TailGoalMs = 30, IdleMemoryGoalKb = 6 * 1024, TransferGoal = 2.0;

// Sees CLIPBOARD change owners, through XFixes as the bridge does.
class OwnerWatch {
public:
    OwnerWatch() : connection(xcb_connect(nullptr, nullptr))
    {
        const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
        if (xcb_connection_has_error(connection) || !xfixes || !xfixes->present)
            return;
        eventBase = xfixes->first_event;
        std::free(xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 5, 0), nullptr));
        const char name[] = "CLIPBOARD";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_xfixes_select_selection_input(connection, root, atom ? atom->atom : XCB_NONE,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
        std::free(atom);
        xcb_flush(connection);
    }
    ~OwnerWatch() { xcb_disconnect(connection); }

    // Forgets the changes seen so far.
    void Drain()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection))
            std::free(event);
    }
    // When the next program became the owner; nullopt after patience.
    std::optional<Clock::time_point> AwaitOwner(std::chrono::milliseconds patience)
    {
        const auto deadline = Clock::now() + patience;
        while (Clock::now() < deadline) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
                const auto* change = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event);
                const bool owned = (event->response_type & 0x7f) == eventBase + XCB_XFIXES_SELECTION_NOTIFY &&
                                   change->owner != XCB_NONE;
                const xcb_timestamp_t time = change->timestamp;
                std::free(event);
                if (owned)
                    return ServerTimeToClock(time);
            }
            pollfd input{xcb_get_file_descriptor(connection), POLLIN, 0};
            poll(&input, 1, static_cast<int>(Milliseconds(deadline - Clock::now())) + 1);
        }
        return std::nullopt;
    }

private:
    // The server's time stamps count milliseconds of the monotonic clock, as
    // the steady clock does: the moment of the change, not of our seeing it.
    static Clock::time_point ServerTimeToClock(xcb_timestamp_t time)
    {
        const auto now = Clock::now();
        const auto nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
        const std::uint32_t ago = static_cast<std::uint32_t>(nowMs) - time;
        return ago < 60'000 ? now - std::chrono::milliseconds(ago) : now;
    }

    xcb_connection_t* connection;
    std::uint8_t eventBase = 0;
};

std::vector<std::string> CopyCommand() { return {"xclip", "-quiet", "-i", "-selection", "clipboard"}; }

// The time of reading CLIPBOARD whole with xclip -o.
double PasteMilliseconds(std::size_t expected)
{
    const auto start = Clock::now();
    const Finished pasted = RunProgram({"xclip", "-o", "-selection", "clipboard"}, {}, 60s);
    const double time = Milliseconds(Clock::now() - start);
    return pasted.output.size() == expected ? time : -1;
}

}  // namespace

int main()
{
    startup_measure::PrivateDisplay display(90);
    if (!startup_measure::PrivateDisplay::Ready() || !HasProgram("xclip")) {
        std::printf("bridge_bench: skipped, needs an X display (or Xvfb) and xclip\n");
        return 0;
    }
    const std::string root = startup_measure::MakeScratchHome("/tmp/vorbix-bridge-bench-XXXXXX");
    if (root.empty())
        return 1;

    // The reference: xclip to xclip through the X server, before the bridge runs.
    const std::string big = Text(16 << 20, 0);
    double reference;
    {
        Running owner(CopyCommand(), big);
        std::this_thread::sleep_for(300ms);
        reference = PasteMilliseconds(big.size());
    }

    Running bridge({VORBIX_BRIDGE_PATH, "--foreground"});
    std::this_thread::sleep_for(500ms);
    const int watch = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(watch, (root + "/data/vorbix/clips").c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);

    OwnerWatch owners;
    std::vector<double> latencies, starts, bridgeShares;
    std::vector<Running> copies;
    for (int copy = 0; copy < Copies; ++copy) {
        const std::string text = Text(1024, copy + 1);
        owners.Drain();
        const auto start = Clock::now();
        copies.emplace_back(CopyCommand(), text);
        const std::optional<Clock::time_point> owned = owners.AwaitOwner(5s);
        if (!owned || !AwaitUnitFile(watch, 5s)) {
            std::printf("bridge_bench: copy %d never reached unit 0\n", copy);
            return 1;
        }
        while (AwaitUnitFile(watch, 0ms)) {
        }
        const auto stored = Clock::now();
        latencies.push_back(Milliseconds(stored - start));
        starts.push_back(Milliseconds(*owned - start));
        bridgeShares.push_back(Milliseconds(stored - *owned));
        if (copies.size() > 2)
            copies.erase(copies.begin());
    }
    copies.clear();

    std::this_thread::sleep_for(1s);
    const IdleCost idle = MeasureIdle(bridge.pid(), 10s);

    // 16 MiB from an xclip copy into the unit, then from the unit to xclip -o.
    auto start = Clock::now();
    copies.emplace_back(CopyCommand(), big);
    const std::string unitFile = root + "/data/vorbix/clips/0";
    bool stored = false;
    while (!stored && AwaitUnitFile(watch, 60s))
        stored = std::filesystem::file_size(unitFile) > big.size();
    const double intoUnit = Milliseconds(Clock::now() - start);
    copies.clear();
    std::string error;
    const std::string other = Text(16 << 20, 1);
    clip::WriteUnit(0, clip::TextClipFromUtf8(other), error);
    WaitFor([] {
        return RunProgram({"xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"})
                   .output.find("application/x-iff") != std::string::npos;
    });
    const double outOfUnit = PasteMilliseconds(other.size());
    const long peakRss = StatusValue(bridge.pid(), "VmHWM");
    bridge.Stop(SIGTERM);
    std::filesystem::remove_all(root);

    std::printf("Desktop bridge (vorbix-bridge):\n");
    ReportGoal("copy to unit file replaced, median of 50", Percentile(latencies, 50), "ms", MedianGoalMs);
    ReportGoal("copy to unit file replaced, 95th percentile", Percentile(latencies, 95), "ms", TailGoalMs);
    ReportSpread("  of which xclip's start until it owns", starts);
    ReportSpread("  of which the bridge, owner to unit file", bridgeShares);
    ReportIdle(idle, IdleMemoryGoalKb);
    std::printf("  %-48s %9.1f ms\n", "16 MiB xclip to xclip (reference)", reference);
    std::printf("  %-48s %9.1f ms\n", "16 MiB xclip copy to unit written", stored ? intoUnit : -1);
    std::printf("  %-48s %9.1f ms\n", "16 MiB unit to xclip -o", outOfUnit);
    startup_measure::ReportRatio("into unit", stored ? intoUnit / reference : 99, TransferGoal);
    startup_measure::ReportRatio("out of unit", outOfUnit > 0 ? outOfUnit / reference : 99, TransferGoal);
    std::printf("  peak resident memory of the bridge: %.1f MiB (MAXSIZE 64 MiB)\n", peakRss / 1024.0);
    return 0;
}
