// The desktop bridge on Wayland, against a headless sway of its own: latency
// from a wl-copy to unit 0's file being replaced (50 copies of 1 KiB), with
// the bridge's share (from its handling of the compositor's selection event
// to the file, stamped in its --verbose log) split into the wait for
// wl-copy's data and its own work, beside a `wl-paste --watch vorbix-clip
// copy` pipeline doing the same job; 16 MiB of text each way against
// wl-copy to wl-paste alone; and the idle cost (resident memory, CPU ticks,
// wake-ups over 10 quiet seconds).
#include "bridge_measure.h"
#include "startup_measure.h"
#include "support/Processes.h"
#include "support/Sway.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <clip/Conversions.h>
#include <clip/Units.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <sys/inotify.h>
#include <wayland-client.h>

namespace {

using namespace bridgetest;
using namespace bridge_measure;
using namespace std::chrono_literals;

constexpr int Copies = 50, BigRuns = 3;
constexpr double BridgeShareGoalMs = 5, IdleMemoryGoalKb = 6 * 1024, TransferGoal = 1.5;

// Sees new clipboard offers the moment the compositor announces them, as
// the bridge does, through the wlr data-control protocol.
class SelectionWatch {
public:
    SelectionWatch() : display(wl_display_connect(nullptr))
    {
        if (!display)
            return;
        static const wl_registry_listener registryEvents = {&OnGlobal, [](void*, wl_registry*, std::uint32_t) {}};
        wl_registry_add_listener(wl_display_get_registry(display), &registryEvents, this);
        wl_display_roundtrip(display);
        if (!manager || !seat)
            return;
        static const zwlr_data_control_device_v1_listener deviceEvents = {
            [](void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1*) {}, &OnSelection,
            [](void*, zwlr_data_control_device_v1*) {},
            [](void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
                if (offer)
                    zwlr_data_control_offer_v1_destroy(offer);
            }};
        zwlr_data_control_device_v1_add_listener(zwlr_data_control_manager_v1_get_data_device(manager, seat),
                                                 &deviceEvents, this);
        wl_display_roundtrip(display);
        ready = true;
    }
    ~SelectionWatch()
    {
        if (display)
            wl_display_disconnect(display);
    }
    bool Ready() const { return ready; }
    // When the next offer arrived; nullopt after patience.
    std::optional<Clock::time_point> AwaitOffer(std::chrono::milliseconds patience)
    {
        const auto deadline = Clock::now() + patience;
        offered.reset();
        while (!offered && Clock::now() < deadline) {
            wl_display_flush(display);
            pollfd input{wl_display_get_fd(display), POLLIN, 0};
            if (poll(&input, 1, static_cast<int>(Milliseconds(deadline - Clock::now())) + 1) > 0)
                wl_display_dispatch(display);
        }
        return offered;
    }
    void Drain() { wl_display_roundtrip(display); }

private:
    static void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t)
    {
        auto* self = static_cast<SelectionWatch*>(data);
        if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0)
            self->manager = static_cast<zwlr_data_control_manager_v1*>(
                wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 2));
        else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->seat)
            self->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    }
    static void OnSelection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer)
    {
        auto* self = static_cast<SelectionWatch*>(data);
        if (self->last)
            zwlr_data_control_offer_v1_destroy(self->last);
        self->last = offer;
        if (offer)
            self->offered = Clock::now();
    }

    wl_display* display;
    zwlr_data_control_manager_v1* manager = nullptr;
    wl_seat* seat = nullptr;
    zwlr_data_control_offer_v1* last = nullptr;
    std::optional<Clock::time_point> offered;
    bool ready = false;
};

std::vector<std::string> CopyCommand() { return {"wl-copy", "--foreground", "-t", "text/plain;charset=utf-8"}; }

double PasteMilliseconds(std::size_t expected)
{
    const auto start = Clock::now();
    const Finished pasted = RunProgram({"wl-paste", "-n", "-t", "text/plain;charset=utf-8"}, {}, 60s);
    const double time = Milliseconds(Clock::now() - start);
    return pasted.output.size() == expected ? time : -1;
}

struct Latencies {
    std::vector<double> whole, bridge, waiting, own;
};

// The time of a line of the bridge's --verbose log, in milliseconds since
// it started.
std::optional<double> Stamp(const std::string& line)
{
    const std::size_t open = line.find('[');
    return open == std::string::npos ? std::nullopt : std::optional<double>(std::atof(line.c_str() + open + 1));
}

// Reads the bridge's log until it stored a copy: the time from its handling
// of the selection event to the file replaced, the part of it spent waiting
// for the source's data (wl-copy starts a cat for each paste), and the rest,
// the bridge's own work.
bool ReadShare(Running& bridge, Latencies& latencies)
{
    std::optional<double> owner, gave;
    for (std::string line; !(line = bridge.ReadLine(5s)).empty();) {
        if (line.find("CLIPBOARD has a new owner") != std::string::npos)
            owner = Stamp(line);
        else if (line.find("CLIPBOARD gave") != std::string::npos)
            gave = Stamp(line);
        else if (line.find("holds a new clip") != std::string::npos && owner && gave) {
            latencies.bridge.push_back(*Stamp(line) - *owner);
            latencies.waiting.push_back(*gave - *owner);
            latencies.own.push_back(latencies.bridge.back() - latencies.waiting.back());
            return true;
        }
    }
    return false;
}

// Copies of 1 KiB until each replaced unit 0's file; with the bridge's log,
// its own share of each.
std::optional<Latencies> MeasureCopies(SelectionWatch& offers, int watch, int seedBase, Running* bridge)
{
    Latencies latencies;
    std::vector<Running> copies;
    for (int copy = 0; copy < Copies; ++copy) {
        offers.Drain();
        while (AwaitUnitFile(watch, 0ms)) {
        }
        const auto start = Clock::now();
        copies.emplace_back(CopyCommand(), Text(1024, seedBase + copy));
        if (!AwaitUnitFile(watch, 5s))
            return std::nullopt;
        while (AwaitUnitFile(watch, 0ms)) {
        }
        latencies.whole.push_back(Milliseconds(Clock::now() - start));
        if (bridge && !ReadShare(*bridge, latencies))
            return std::nullopt;
        if (copies.size() > 2)
            copies.erase(copies.begin());
    }
    return latencies;
}

}  // namespace

int main()
{
    if (!HasProgram("sway") || !HasProgram("wl-copy")) {
        std::printf("bridge_wayland_bench: skipped, needs sway and wl-clipboard\n");
        return 0;
    }
    Sway sway;
    if (sway.Socket().empty()) {
        std::printf("bridge_wayland_bench: skipped, sway did not start\n");
        return 0;
    }
    char scratch[] = "/tmp/vorbix-bridge-wayland-bench-XXXXXX";
    if (!mkdtemp(scratch))
        return 1;
    const std::string root = scratch;
    setenv("WAYLAND_DISPLAY", sway.Socket().c_str(), 1);
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
    std::filesystem::create_directories(root + "/data/vorbix/clips");
    std::filesystem::create_directories(root + "/run");
    std::filesystem::permissions(root + "/run", std::filesystem::perms::owner_all);
    SelectionWatch offers;
    if (!offers.Ready()) {
        std::printf("bridge_wayland_bench: skipped, the compositor offers no data control\n");
        return 0;
    }
    const int watch = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(watch, (root + "/data/vorbix/clips").c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);

    // The reference: wl-copy to wl-paste alone, before the bridge runs.
    const std::string big = Text(16 << 20, 0);
    std::vector<double> references;
    {
        Running owner(CopyCommand(), big);
        offers.AwaitOffer(5s);
        for (int run = 0; run < BigRuns; ++run)
            references.push_back(PasteMilliseconds(big.size()));
    }
    const double reference = Percentile(references, 50);

    // The pipeline the bridge replaces.
    std::optional<Latencies> pipeline;
    {
        // vorbix-clip's note that no bridge runs is left out.
        Running watcher({"sh", "-c", "exec wl-paste --watch \"$0\" copy 2>/dev/null", VORBIX_CLIP_PROGRAM});
        std::this_thread::sleep_for(500ms);
        pipeline = MeasureCopies(offers, watch, 1000, nullptr);
    }

    Running bridge({VORBIX_BRIDGE_PATH, "--foreground", "--backend", "wayland", "--verbose"}, {}, true);
    std::this_thread::sleep_for(500ms);
    const std::optional<Latencies> bridged = MeasureCopies(offers, watch, 1, &bridge);
    if (!bridged || !pipeline) {
        std::printf("bridge_wayland_bench: a copy never reached unit 0\n");
        return 1;
    }

    std::this_thread::sleep_for(1s);
    const IdleCost idle = MeasureIdle(bridge.pid(), 10s);

    // 16 MiB from a wl-copy into the unit (from the bridge's selection
    // event on, as the reference counts from its paste on), then from the
    // unit to wl-paste.
    const std::string unitFile = root + "/data/vorbix/clips/0";
    std::vector<double> intoUnit, outOfUnit;
    // Each copy stays until the next has taken over, so that the clipboard
    // never empties (which the bridge would fill again) in between.
    std::vector<Running> bigCopies;
    for (int run = 0; run < BigRuns; ++run) {
        const std::string text = Text(16 << 20, 10 + run);
        bigCopies.emplace_back(CopyCommand(), text);
        const std::optional<Clock::time_point> offered = offers.AwaitOffer(60s);
        bool stored = false;
        while (offered && !stored && AwaitUnitFile(watch, 60s))
            stored = std::filesystem::file_size(unitFile) > text.size();
        Latencies share;
        intoUnit.push_back(stored && ReadShare(bridge, share) ? share.bridge.back() : -1);
    }
    bigCopies.clear();
    std::string error;
    const std::string other = Text(16 << 20, 1);
    clip::WriteUnit(0, clip::TextClipFromUtf8(other), error);
    offers.AwaitOffer(5s);
    for (int run = 0; run < BigRuns; ++run)
        outOfUnit.push_back(PasteMilliseconds(other.size()));
    const long peakRss = StatusValue(bridge.pid(), "VmHWM");
    bridge.Stop(SIGTERM);
    std::filesystem::remove_all(root);

    std::printf("Desktop bridge on Wayland (vorbix-bridge, sway headless):\n");
    ReportSpread("wl-copy to unit file replaced, 50 copies", bridged->whole);
    ReportSpread("  of which the bridge, event to unit file", bridged->bridge);
    ReportSpread("    of that, waiting for wl-copy's data", bridged->waiting);
    ReportSpread("    of that, the bridge's own work", bridged->own);
    ReportGoal("    the bridge's own work (median)", Percentile(bridged->own, 50), "ms", BridgeShareGoalMs);
    ReportSpread("wl-paste --watch vorbix-clip copy, the same", pipeline->whole);
    startup_measure::ReportRatio("bridge/pipe", Percentile(bridged->whole, 50) / Percentile(pipeline->whole, 50), 1.0);
    ReportIdle(idle, IdleMemoryGoalKb);
    const double into = Percentile(intoUnit, 50), out = Percentile(outOfUnit, 50);
    std::printf("  %-48s %9.1f ms (median of %d)\n", "16 MiB wl-copy to wl-paste (reference)", reference, BigRuns);
    std::printf("  %-48s %9.1f ms (median of %d)\n", "16 MiB selection event to unit written", into, BigRuns);
    std::printf("  %-48s %9.1f ms (median of %d)\n", "16 MiB unit to wl-paste", out, BigRuns);
    const bool allDone = std::ranges::count(intoUnit, -1.0) + std::ranges::count(outOfUnit, -1.0) == 0;
    startup_measure::ReportRatio("into unit", allDone ? into / reference : 99, TransferGoal);
    startup_measure::ReportRatio("out of unit", allDone ? out / reference : 99, TransferGoal);
    std::printf("  peak resident memory of the bridge: %.1f MiB (MAXSIZE 64 MiB)\n", peakRss / 1024.0);
    return 0;
}
