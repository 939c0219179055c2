// The desktop bridge: latency from an xclip copy to unit 0's file being
// replaced (50 copies of 1 KiB), split at the moment xclip owns CLIPBOARD
// into xclip's start and the bridge's own share; idle cost (resident memory and CPU time
// over 10 quiet seconds), and 16 MiB of text each way against xclip copying
// the same text to itself through the X server; and a 1920x1080 picture in
// unit 0 pasted as image/png, the first time (converted) and after (kept).
// Without DISPLAY a private Xvfb server is started.
#include "bridge_measure.h"
#include "startup_measure.h"
#include "support/Processes.h"

#include <clip/Conversions.h>
#include <clip/Units.h>

#include <algorithm>
#include <cmath>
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
constexpr double FirstPictureGoalMs = 100, KeptPictureGoalMs = 20;
constexpr int PictureWidth = 1920, PictureHeight = 1080, PicturePastes = 7;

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

// A 24-bit screen-sized picture as an ILBM (made by netpbm's ppmtoilbm):
// smooth colour changes, as of a photograph or a desktop's background, with
// a band of fine detail.
std::string PictureClip(int variant)
{
    std::string ppm = "P6\n" + std::to_string(PictureWidth) + " " + std::to_string(PictureHeight) + "\n255\n";
    for (int y = 0; y < PictureHeight; ++y)
        for (int x = 0; x < PictureWidth; ++x) {
            const bool detail = y > 500 && y < 560;
            ppm += char(std::uint8_t(128 + 127 * std::sin((x + variant) / 150.0 + y / 300.0)));
            ppm += char(std::uint8_t(128 + 127 * std::cos(y / 120.0) * std::sin(x / 400.0)));
            ppm += char(std::uint8_t(detail ? (x * 7 + y * 13) % 256 : (x + y) / 12 % 256));
        }
    return RunProgram({"sh", "-c", "ppmtoilbm -24force 2>/dev/null"}, ppm, 60s).output;
}

// Time the process has run on a processor, in milliseconds.
double CpuMilliseconds(pid_t pid)
{
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    double nanoseconds = 0;
    schedstat >> nanoseconds;
    return nanoseconds / 1e6;
}

struct Paste {
    double milliseconds = -1;        // xclip -o from start to end; -1 when it gave no PNG
    double bridgeMilliseconds = -1;  // the bridge's processor time meanwhile
    std::string bytes;               // what it pasted
};

// Pasting CLIPBOARD with xclip -o as the target (a PNG, or TARGETS).
Paste PasteAs(const char* target, pid_t bridge)
{
    const double cpu = CpuMilliseconds(bridge);
    const auto start = Clock::now();
    const Finished pasted = RunProgram({"xclip", "-o", "-selection", "clipboard", "-t", target}, {}, 60s);
    Paste paste{Milliseconds(Clock::now() - start), CpuMilliseconds(bridge) - cpu, pasted.output};
    if (std::string(target) == "image/png" && pasted.output.rfind("\x89PNG", 0) != 0)
        paste.milliseconds = -1;
    return paste;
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

    // Pictures into unit 0, pasted as PNG once offered: one at once, while
    // the bridge may still be converting it, one a second later, as a
    // person pastes, and that one again.
    const auto offer = [&](int variant) {
        const std::string picture = PictureClip(variant);
        return !picture.empty() &&
               clip::WriteUnit(0, std::span(reinterpret_cast<const std::uint8_t*>(picture.data()), picture.size()),
                               error) &&
               WaitFor([] {
                   return RunProgram({"xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"})
                              .output.find("image/png") != std::string::npos;
               });
    };
    const long ticksBeforePicture = CpuTicks(bridge.pid());
    bool offered = offer(0);
    const Paste atOnce = offered ? PasteAs("image/png", bridge.pid()) : Paste{};
    const long pictureTicks = CpuTicks(bridge.pid()) - ticksBeforePicture;
    offered = offered && offer(1);
    std::this_thread::sleep_for(1s);
    const Paste firstPicture = offered ? PasteAs("image/png", bridge.pid()) : Paste{};
    std::vector<double> keptPictures, keptBridge, targets;
    for (int paste = 0; offered && paste < PicturePastes; ++paste) {
        const Paste kept = PasteAs("image/png", bridge.pid());
        keptPictures.push_back(kept.milliseconds < 0 ? 1e9 : kept.milliseconds);
        keptBridge.push_back(kept.bridgeMilliseconds);
        targets.push_back(PasteAs("TARGETS", bridge.pid()).milliseconds);
    }
    bridge.Stop(SIGTERM);
    // The peer's own figure: xclip serving the PNG the bridge served, read
    // by xclip -o in the same way.
    std::vector<double> peerPictures;
    if (offered && firstPicture.milliseconds >= 0) {
        Running owner({"xclip", "-quiet", "-i", "-selection", "clipboard", "-t", "image/png"}, firstPicture.bytes);
        std::this_thread::sleep_for(300ms);
        for (int paste = 0; paste < PicturePastes; ++paste) {
            const Paste served = PasteAs("image/png", owner.pid());
            peerPictures.push_back(served.bytes == firstPicture.bytes ? served.milliseconds : 1e9);
        }
    }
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
    if (!offered) {
        std::printf("  the %dx%d picture was not offered as image/png  MISSED\n", PictureWidth, PictureHeight);
        return 0;
    }
    const auto time = [](const Paste& paste) { return paste.milliseconds < 0 ? 1e9 : paste.milliseconds; };
    ReportGoal("1920x1080 picture as image/png, first paste", time(firstPicture), "ms", FirstPictureGoalMs);
    ReportGoal("  the same again, median of 7", Percentile(keptPictures, 50), "ms", KeptPictureGoalMs);
    std::printf("  %-44s %9.1f ms\n", "  a first paste at once, while converting", time(atOnce));
    std::printf("  %-44s %9ld ms\n", "  the bridge's processor time for that one",
                pictureTicks * 1000 / sysconf(_SC_CLK_TCK));
    std::printf("  %-44s %9.1f ms first, %.1f ms median after\n", "  the bridge's main thread, a second later",
                firstPicture.bridgeMilliseconds, Percentile(keptBridge, 50));
    std::printf("  %-44s %9.1f ms median\n", "  xclip -o of TARGETS alone (its own cost)", Percentile(targets, 50));
    std::printf("  %-44s %9zu bytes\n", "  the PNG served", firstPicture.bytes.size());
    if (!peerPictures.empty()) {
        const double peer = Percentile(peerPictures, 50);
        std::printf("  %-44s %9.1f ms median (the bridge: %.2fx)\n", "  xclip -i serving that PNG (reference)", peer,
                    Percentile(keptPictures, 50) / peer);
    }
    return 0;
}
