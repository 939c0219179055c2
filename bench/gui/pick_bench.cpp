// The picker with all 256 units full of large clips (texts of 1 MiB with
// their exact UTF-8 beside them, every eighth a 24-bit picture of 1024x768):
//   - the whole process from its start to its first drawn window
//     (VORBIX_FLTK_EXIT_AFTER_DRAW ends it there), median and peak memory;
//   - the time from the start of a command to its window being drawn on the
//     screen (mapped and showing more than its background, seen from outside
//     by polling the window's pixels), for vorbix-pick and beside it for
//     CopyQ's `copyq show` with CopyQ's own history as full, in the same run;
//   - select to desktop: from clip::SelectUnit of a history entry until
//     `xclip -o` gives its text, with the real bridge running.
// Without DISPLAY a private Xvfb server is started. CopyQ is skipped with a
// note when it is not installed (Debian package copyq).
#include "bridge_measure.h"
#include "history_icon.h"
#include "startup_measure.h"
#include "support/Processes.h"

#include <clip/Conversions.h>
#include <clip/HistoryMoves.h>
#include <clip/Units.h>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace bridgetest;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int Runs = 9;
constexpr int Selects = 20;
constexpr std::size_t TextBytes = std::size_t(1) << 19;  // in each of CHRS and UTF8
constexpr int PictureWidth = 1024, PictureHeight = 768;
constexpr std::size_t CopyqItemBytes = std::size_t(64) << 10;
constexpr double OpenGoalMs = 100;
constexpr double ShowGoalMs = 16;
constexpr double PasteGoalMs = 50;
constexpr double HiddenGoalMegabytes = 15;
constexpr double FilterGoalMs = 30;
constexpr std::size_t NeedleTextBytes = std::size_t(10) << 20;
constexpr const char* Needle = "kingfisher";
constexpr int NeedleUnit = 5;

using bridge_measure::Milliseconds;
using bridge_measure::Percentile;

double Median(std::vector<double> values) { return startup_measure::Median(std::move(values)); }

// A text of about TextBytes, its lines numbered and holding characters
// outside Latin-1, so that the clip keeps a UTF8 chunk after its CHRS.
std::string LargeText(int unit)
{
    std::string text = "Unit " + std::to_string(unit) + ": Grüße aus dem Clip № " + std::to_string(unit) + "\n";
    for (int line = 0; text.size() < TextBytes; ++line)
        text += "line " + std::to_string(line) + " of unit " + std::to_string(unit) + " – quick brown fox ✓\n";
    return text;
}

void AppendWord(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(std::uint8_t(value >> shift));
}

// A 24-bit ILBM, uncompressed, of a colour ramp.
std::vector<std::uint8_t> LargePicture(int seed)
{
    const std::size_t planeRow = std::size_t((PictureWidth + 15) / 16 * 2);
    std::vector<std::uint8_t> form = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'I', 'L', 'B', 'M', 'B', 'M', 'H', 'D'};
    AppendWord(form, 20);
    const std::uint8_t header[20] = {PictureWidth >> 8,
                                     PictureWidth & 0xFF,
                                     PictureHeight >> 8,
                                     PictureHeight & 0xFF,
                                     0,
                                     0,
                                     0,
                                     0,
                                     24,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     1,
                                     1,
                                     PictureWidth >> 8,
                                     PictureWidth & 0xFF,
                                     PictureHeight >> 8,
                                     PictureHeight & 0xFF};
    form.insert(form.end(), header, header + 20);
    form.insert(form.end(), {'B', 'O', 'D', 'Y'});
    AppendWord(form, std::uint32_t(planeRow * 24 * PictureHeight));
    std::vector<std::uint8_t> row(planeRow);
    for (int y = 0; y < PictureHeight; ++y)
        for (int plane = 0; plane < 24; ++plane) {
            std::fill(row.begin(), row.end(), 0);
            for (int x = 0; x < PictureWidth; ++x) {
                const std::uint32_t colour =
                    std::uint32_t(x / 4) | std::uint32_t(y / 3) << 8 | std::uint32_t(seed * 40) << 16;
                if (colour >> plane & 1)
                    row[std::size_t(x) >> 3] |= std::uint8_t(0x80 >> (x & 7));
            }
            form.insert(form.end(), row.begin(), row.end());
        }
    const std::uint32_t size = std::uint32_t(form.size() - 8);
    for (int i = 0; i < 4; ++i)
        form[std::size_t(4 + i)] = std::uint8_t(size >> (24 - 8 * i));
    return form;
}

bool FillUnits()
{
    std::string error;
    const std::vector<std::uint8_t> picture = LargePicture(1);
    for (int unit = clip::HighestUnit; unit >= 0; --unit) {
        const bool stored = unit % 8 == 7
                                ? clip::WriteUnit(unit, picture, error).has_value()
                                : clip::WriteUnit(unit, clip::TextClipFromUtf8(LargeText(unit)), error).has_value();
        if (!stored) {
            std::fprintf(stderr, "pick_bench: cannot fill unit %d: %s\n", unit, error.c_str());
            return false;
        }
    }
    return true;
}

// Sees top-level windows appear on the display and tells when one of a
// window class shows more than its background.
class WindowWatch {
public:
    WindowWatch() : connection_(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(connection_))
            return;
        const std::uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, Root(), XCB_CW_EVENT_MASK, &events);
        xcb_flush(connection_);
    }
    ~WindowWatch() { xcb_disconnect(connection_); }
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    bool Ready() const { return !xcb_connection_has_error(connection_); }

    void Drain()
    {
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_))
            std::free(event);
    }

    // Milliseconds from start until a window of the class was mapped and
    // drawn; nullopt after patience.
    std::optional<double> AwaitDrawn(const char* windowClass, Clock::time_point start, std::chrono::seconds patience)
    {
        xcb_window_t shown = XCB_NONE;
        while (Clock::now() - start < patience) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                    const xcb_window_t window = reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
                    if (ClassOf(window) == windowClass)
                        shown = window;
                }
                std::free(event);
            }
            if (shown != XCB_NONE && Drawn(shown))
                return Milliseconds(Clock::now() - start);
            std::this_thread::sleep_for(shown != XCB_NONE ? 500us : 200us);
        }
        return std::nullopt;
    }

private:
    xcb_window_t Root() const { return xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root; }

    // The class part of WM_CLASS ("name\0class\0").
    std::string ClassOf(xcb_window_t window)
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), nullptr);
        std::string value;
        if (reply)
            value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                         std::size_t(xcb_get_property_value_length(reply)));
        std::free(reply);
        const std::size_t name = value.find('\0');
        return name == std::string::npos ? std::string() : std::string(value.c_str() + name + 1);
    }

    // More than two colours: text on a background, not the background alone.
    bool Drawn(xcb_window_t window)
    {
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
        if (!geometry)
            return false;
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            connection_,
            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, geometry->width, geometry->height, ~0u),
            nullptr);
        std::free(geometry);
        if (!image)
            return false;
        const auto* pixels = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image));
        const std::size_t count = std::size_t(xcb_get_image_data_length(image)) / 4;
        std::set<std::uint32_t> colours;
        for (std::size_t pixel = 0; pixel < count && colours.size() < 3; pixel += 3)
            colours.insert(pixels[pixel] & 0xFFFFFF);
        std::free(image);
        return colours.size() >= 3;
    }

    xcb_connection_t* connection_;
};

std::string UnitText(int unit)
{
    std::string error;
    const auto clip = clip::ReadUnit(unit, std::size_t(1) << 24, error);
    return clip ? clip::Utf8FromTextClip(clip->bytes, error).value_or("") : "";
}

std::string ClipboardText() { return RunProgram({"xclip", "-o", "-selection", "clipboard"}).output; }

// Tells when CLIPBOARD gets a new owner (XFixes), seen from outside.
class ClipboardWatch {
public:
    ClipboardWatch() : connection_(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(connection_))
            return;
        std::free(xcb_xfixes_query_version_reply(connection_, xcb_xfixes_query_version(connection_, 5, 0), nullptr));
        const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection_, &xcb_xfixes_id);
        xcb_intern_atom_reply_t* clipboard =
            xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, 9, "CLIPBOARD"), nullptr);
        if (!xfixes || !xfixes->present || !clipboard) {
            std::free(clipboard);
            return;
        }
        eventBase_ = xfixes->first_event;
        xcb_xfixes_select_selection_input(connection_, xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root,
                                          clipboard->atom, XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
        std::free(clipboard);
        xcb_flush(connection_);
        ready_ = true;
    }
    ~ClipboardWatch() { xcb_disconnect(connection_); }
    ClipboardWatch(const ClipboardWatch&) = delete;
    ClipboardWatch& operator=(const ClipboardWatch&) = delete;

    bool Ready() const { return ready_; }

    void Drain()
    {
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_))
            std::free(event);
    }

    // Milliseconds from start until CLIPBOARD had a new owner; nullopt after patience.
    std::optional<double> AwaitNewOwner(Clock::time_point start, std::chrono::seconds patience)
    {
        while (Clock::now() - start < patience) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const bool changed = (event->response_type & 0x7f) == eventBase_ + XCB_XFIXES_SELECTION_NOTIFY;
                std::free(event);
                if (changed)
                    return Milliseconds(Clock::now() - start);
            }
            std::this_thread::sleep_for(200us);
        }
        return std::nullopt;
    }

private:
    xcb_connection_t* connection_;
    std::uint8_t eventBase_ = 0;
    bool ready_ = false;
};

// About NeedleTextBytes of numbered lines with the needle once, in the middle.
std::string NeedleText()
{
    std::string text;
    text.reserve(NeedleTextBytes + 64);
    for (int line = 0; text.size() < NeedleTextBytes; ++line) {
        text += "line " + std::to_string(line) + " of the large text, nothing to find here\n";
        if (line == 100000)
            text += std::string("the ") + Needle + " is here\n";
    }
    return text;
}

// The filter word typed into a shown window and Enter, by one xdotool (its
// keys named, as type would take the rest of the line for its text), from
// the start of that command until CLIPBOARD has a new owner.
std::optional<double> TypeNeedleAndEnter(ClipboardWatch& clipboard)
{
    clipboard.Drain();
    const auto start = Clock::now();
    RunProgram({"xdotool", "key", "--delay", "0", "k", "i", "n", "g", "f", "i", "s", "h", "e", "r", "Return"});
    return clipboard.AwaitNewOwner(start, 10s);
}

void ReportTimes(const char* what, const std::vector<double>& times, double goal = 0)
{
    std::printf("  %-44s median %7.1f ms   slowest %7.1f ms", what, Median(times),
                *std::max_element(times.begin(), times.end()));
    if (goal > 0)
        std::printf("   (goal under %.0f ms)%s", goal, Median(times) < goal ? "" : "  MISSED");
    std::printf("\n");
}

// vorbix-pick from its start to its drawn window, Runs times.
std::vector<double> PickerOnScreen(WindowWatch& watch)
{
    std::vector<double> times;
    for (int run = 0; run < Runs; ++run) {
        watch.Drain();
        const auto start = Clock::now();
        Running picker({VORBIX_PICK_PATH, "--once"});
        const std::optional<double> drawn = watch.AwaitDrawn("Vorbix-pick", start, 10s);
        picker.Stop(SIGTERM);
        if (!drawn)
            return {};
        times.push_back(*drawn);
    }
    return times;
}

// The resident set of a running process (VmRSS), in kilobytes.
long ResidentKilobytes(pid_t process)
{
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:"))
            return std::atol(line.c_str() + 6);
    return 0;
}

// The resident picker, hidden, shown by `vorbix-pick` to its drawn window
// and hidden again by `vorbix-pick --hide`, Runs times; hiddenMegabytes gets
// its resident memory while hidden after the runs.
std::vector<double> ResidentOnScreen(WindowWatch& watch, double& hiddenMegabytes)
{
    Running resident({VORBIX_PICK_PATH});
    std::vector<double> times;
    if (!watch.AwaitDrawn("Vorbix-pick", Clock::now(), 20s))
        return times;
    RunProgram({VORBIX_PICK_PATH, "--hide"});
    std::this_thread::sleep_for(300ms);
    for (int run = 0; run < Runs; ++run) {
        watch.Drain();
        const auto start = Clock::now();
        RunProgram({VORBIX_PICK_PATH});
        const std::optional<double> drawn = watch.AwaitDrawn("Vorbix-pick", start, 10s);
        RunProgram({VORBIX_PICK_PATH, "--hide"});
        std::this_thread::sleep_for(300ms);
        if (!drawn)
            return {};
        times.push_back(*drawn);
    }
    hiddenMegabytes = ResidentKilobytes(resident.pid()) / 1024.0;
    RunProgram({VORBIX_PICK_PATH, "--quit"});
    resident.Wait(10s);
    return times;
}

std::string FirstWindowOf(const char* windowClass)
{
    const Finished found =
        RunProgram({"xdotool", "search", "--sync", "--onlyvisible", "--class", windowClass}, {}, 10s);
    return found.output.substr(0, found.output.find('\n'));
}

std::size_t PastedLines(const std::string& log)
{
    std::ifstream file(log);
    std::size_t count = 0;
    for (std::string line; std::getline(file, line);)
        count += line.starts_with("pasted ");
    return count;
}

// Shows the resident picker, started the first time: false when its
// window was never drawn.
bool ShowResident(WindowWatch& watch, Running& resident)
{
    watch.Drain();
    if (resident.pid() <= 0)
        resident = Running({VORBIX_PICK_PATH});
    else
        RunProgram({VORBIX_PICK_PATH});
    return watch.AwaitDrawn("Vorbix-pick", Clock::now(), 20s).has_value();
}

// A focused X11 window (the tests' paste target) gets the second row of the
// resident picker: from the Enter key until the window has pasted the text,
// with the real bridge serving the clipboard.
std::vector<double> EnterToPasted(WindowWatch& watch, const std::string& log)
{
    Running target({VORBIX_PICK_TARGET_PATH, "Vorbix-bench-editor", log});
    Running resident;
    std::vector<double> times;
    if (target.ReadLine(10s) != "ready")
        return times;
    const std::string editor = FirstWindowOf("Vorbix-bench-editor");
    for (int run = 0; run < Runs; ++run) {
        RunProgram({"xdotool", "windowfocus", "--sync", editor});
        if (!ShowResident(watch, resident))
            return {};
        RunProgram({"xdotool", "windowfocus", "--sync", FirstWindowOf("Vorbix-pick"), "key", "Down"});
        const std::size_t before = PastedLines(log);
        const auto start = Clock::now();
        RunProgram({"xdotool", "key", "Return"});
        if (!WaitFor([&] { return PastedLines(log) > before; }, 10s))
            return {};
        times.push_back(Milliseconds(Clock::now() - start));
    }
    RunProgram({VORBIX_PICK_PATH, "--quit"});
    resident.Wait(10s);
    return times;
}

// The resident picker shown with the 10 MB text one entry down the
// history, the filter word typed and Enter, Runs times; a new copy before
// each run puts the text back below the newest clip.
std::vector<double> PickerFilterToClipboard(WindowWatch& watch, ClipboardWatch& clipboard, const std::string& needle)
{
    std::string error;
    if (!clip::WriteUnit(NeedleUnit, clip::TextClipFromUtf8(needle), error))
        return {};
    Running resident;
    std::vector<double> times;
    for (int run = 0; run < Runs; ++run) {
        clip::WriteUnit(0, clip::TextClipFromUtf8("a newer copy " + std::to_string(run)), error);
        std::this_thread::sleep_for(500ms);
        if (!ShowResident(watch, resident))
            return {};
        RunProgram({"xdotool", "windowfocus", "--sync", FirstWindowOf("Vorbix-pick")});
        const std::optional<double> owned = TypeNeedleAndEnter(clipboard);
        if (!owned)
            return {};
        times.push_back(*owned);
    }
    std::this_thread::sleep_for(500ms);
    const bool right = UnitText(0) == needle;
    RunProgram({VORBIX_PICK_PATH, "--quit"});
    resident.Wait(10s);
    return right ? times : std::vector<double>{};
}

// CopyQ's server with as many items of the same texts (their first 64 KiB:
// CopyQ takes minutes to add 256 texts of 1 MiB), then `copyq show` to its
// drawn window and `copyq hide`, Runs times; then, as for the picker, the
// 10 MB text one item down, the filter word typed and Enter (filtered).
std::vector<double> CopyqOnScreen(WindowWatch& watch, ClipboardWatch& clipboard, const std::string& needle,
                                  std::vector<double>& filtered)
{
    Running server({"copyq"});
    if (!WaitFor([] { return RunProgram({"copyq", "eval", "1"}).status == 0; }, 20s))
        return {};
    RunProgram({"copyq", "config", "maxitems", "256"});
    RunProgram({"copyq", "eval", "--", "var text = str(input()); for (var i = 0; i < 256; ++i) add(i + ': ' + text)"},
               LargeText(0).substr(0, CopyqItemBytes), 300s);
    std::vector<double> times;
    for (int run = 0; run < Runs + 1; ++run) {
        watch.Drain();
        const auto start = Clock::now();
        RunProgram({"copyq", "show"});
        const std::optional<double> drawn = watch.AwaitDrawn("copyq", start, 30s);
        RunProgram({"copyq", "hide"});
        std::this_thread::sleep_for(200ms);
        if (!drawn)
            return {};
        if (run > 0)  // the first show builds the window
            times.push_back(*drawn);
    }
    RunProgram({"copyq", "add", "-"}, needle, 60s);
    for (int run = 0; run < Runs && clipboard.Ready(); ++run) {
        RunProgram({"copyq", "add", "a newer copy " + std::to_string(run)});
        std::this_thread::sleep_for(500ms);
        watch.Drain();
        RunProgram({"copyq", "show"});
        if (!watch.AwaitDrawn("copyq", Clock::now(), 30s))
            break;
        RunProgram({"xdotool", "windowfocus", "--sync", FirstWindowOf("copyq")});
        const std::optional<double> owned = TypeNeedleAndEnter(clipboard);
        RunProgram({"copyq", "hide"});
        if (!owned)
            break;
        filtered.push_back(*owned);
    }
    std::this_thread::sleep_for(500ms);
    if (ClipboardText() != needle)
        filtered.clear();
    RunProgram({"copyq", "exit"});
    server.Wait(10s);
    return times;
}

// The user and system time of the children waited for so far.
double ChildProcessorMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& time) { return time.tv_sec * 1000.0 + time.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// How busy the machine is: the figures are wall-clock times.
void ReportLoad()
{
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3)
        std::printf("(load average of the machine %.1f over the last minute, %ld processors)\n", load[0],
                    sysconf(_SC_NPROCESSORS_ONLN));
}

// SelectUnit of an older history entry until xclip -o gives its text, with
// the bridge running; small texts so that the time is the latency.
std::vector<double> SelectToDesktop()
{
    std::string error;
    for (int copy = 0; copy < 20; ++copy)
        clip::WriteUnit(0, clip::TextClipFromUtf8("history entry " + std::to_string(copy)), error);
    if (!WaitFor([] { return ClipboardText() == UnitText(0); }, 10s))
        return {};
    std::vector<double> times;
    for (int select = 0; select < Selects; ++select) {
        const int unit = 1 + select % 10;
        const std::string expected = UnitText(unit);
        const auto start = Clock::now();
        if (!clip::SelectUnit(unit, error) || !WaitFor([&] { return ClipboardText() == expected; }, 10s))
            return {};
        times.push_back(Milliseconds(Clock::now() - start));
    }
    return times;
}

}  // namespace

int main()
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    startup_measure::PrivateDisplay display(94);
    if (!startup_measure::PrivateDisplay::Ready() || !HasProgram("xclip")) {
        std::printf("pick_bench: skipped, needs an X display (or Xvfb) and xclip\n");
        return 0;
    }
    const std::string root = startup_measure::MakeScratchHome("/tmp/vorbix-pick-bench-XXXXXX");
    if (root.empty())
        return 1;
    ReportLoad();
    int status = 0;
    if (!historytest::WriteHistory(0, 20))
        status = 1;

    // The bridge runs throughout, as on a desktop: the picker finds it running.
    Running bridge({VORBIX_BRIDGE_PATH, "--foreground"});
    std::printf("Select to desktop, with the bridge running (%d selections of a history entry):\n", Selects);
    const std::vector<double> selects = SelectToDesktop();
    if (selects.empty()) {
        std::printf("  FAILED: the selected clip never reached xclip\n");
        status = 1;
    } else {
        ReportTimes("clip::SelectUnit to xclip -o giving it", selects);
        std::printf("  %-44s p90    %7.1f ms\n", "", Percentile(selects, 90));
    }

    if (!FillUnits()) {
        std::filesystem::remove_all(root);
        return 1;
    }
    std::printf("The picker with all 256 units full (1 MiB texts, every eighth a 1024x768 24-bit picture):\n");
    sync();  // the clips written above are not to be written out during the runs
    std::vector<startup_measure::Sample> samples(Runs);
    std::vector<double> processorTimes;
    setenv("VORBIX_FLTK_EXIT_AFTER_DRAW", "1", 1);
    bool whole = true;
    for (startup_measure::Sample& sample : samples) {
        const double before = ChildProcessorMs();
        whole = whole && startup_measure::RunOnce({VORBIX_PICK_PATH, "vorbix-pick"}, sample);
        processorTimes.push_back(ChildProcessorMs() - before);
    }
    unsetenv("VORBIX_FLTK_EXIT_AFTER_DRAW");
    if (whole) {
        const startup_measure::Sample median = startup_measure::MedianOf(samples);
        std::printf("  %-44s median %7.1f ms   peak RSS %6.1f MB   (goal under %.0f ms)%s\n",
                    "vorbix-pick, start to first drawn window, exit", median.milliseconds,
                    median.peakKilobytes / 1024.0, OpenGoalMs, median.milliseconds < OpenGoalMs ? "" : "  MISSED");
        std::printf("  %-44s median %7.1f ms\n", "  its processor time (user + system)", Median(processorTimes));
    } else {
        status = 1;
    }

    std::printf("Command to its window drawn on the screen, seen from outside (%d runs each):\n", Runs);
    WindowWatch watch;
    const std::vector<double> picker = watch.Ready() ? PickerOnScreen(watch) : std::vector<double>{};
    if (picker.empty()) {
        std::printf("  FAILED: vorbix-pick's window was never drawn\n");
        status = 1;
    } else {
        ReportTimes("vorbix-pick --once (a new process)", picker, OpenGoalMs);
    }
    double hiddenMegabytes = 0;
    const std::vector<double> resident =
        watch.Ready() ? ResidentOnScreen(watch, hiddenMegabytes) : std::vector<double>{};
    if (resident.empty()) {
        std::printf("  FAILED: the resident picker's window was never drawn\n");
        status = 1;
    } else {
        ReportTimes("vorbix-pick, the resident picker shown", resident, ShowGoalMs);
        std::printf("  %-44s %7.1f MB   (goal under %.0f MB)%s\n", "  its resident memory while hidden",
                    hiddenMegabytes, HiddenGoalMegabytes, hiddenMegabytes < HiddenGoalMegabytes ? "" : "  MISSED");
    }
    ClipboardWatch clipboard;
    const std::string needle = NeedleText();
    const std::vector<double> filtered = HasProgram("xdotool") && watch.Ready() && clipboard.Ready()
                                             ? PickerFilterToClipboard(watch, clipboard, needle)
                                             : std::vector<double>{};
    std::vector<double> copyqFiltered;
    if (!HasProgram("copyq")) {
        std::printf("  copyq show: skipped, CopyQ is not installed (apt-get install copyq)\n");
    } else {
        const std::vector<double> copyq = CopyqOnScreen(watch, clipboard, needle, copyqFiltered);
        if (copyq.empty())
            std::printf("  copyq show: FAILED, its window was never drawn\n");
        else
            ReportTimes("copyq show (server running, 256 items of 64 KiB)", copyq);
        if (!copyq.empty() && !picker.empty())
            std::printf("  %-44s %.2f\n", "ratio vorbix-pick / copyq show", Median(picker) / Median(copyq));
        if (!copyq.empty() && !resident.empty())
            std::printf("  %-44s %.2f   (goal at most 0.5)%s\n", "ratio resident vorbix-pick / copyq show",
                        Median(resident) / Median(copyq), Median(resident) / Median(copyq) <= 0.5 ? "" : "  MISSED");
    }

    std::printf("A filter word typed and Enter to CLIPBOARD's new owner, a 10 MB text in the history (%d runs):\n",
                Runs);
    if (filtered.empty()) {
        std::printf("  FAILED: the picker never gave the filtered clip (or xdotool is missing)\n");
        status = 1;
    } else {
        ReportTimes("vorbix-pick (resident), word and Enter", filtered, FilterGoalMs);
    }
    if (!copyqFiltered.empty())
        ReportTimes("copyq show, word and Enter", copyqFiltered);
    if (!filtered.empty() && !copyqFiltered.empty())
        std::printf("  %-44s %.2f   (goal at most 0.5)%s\n", "ratio vorbix-pick / CopyQ",
                    Median(filtered) / Median(copyqFiltered),
                    Median(filtered) / Median(copyqFiltered) <= 0.5 ? "" : "  MISSED");

    std::printf("Enter to the text pasted in a focused X11 window (%d runs, the resident picker):\n", Runs);
    const std::vector<double> pasted =
        HasProgram("xdotool") && watch.Ready() ? EnterToPasted(watch, root + "/pasted.txt") : std::vector<double>{};
    if (pasted.empty()) {
        std::printf("  FAILED: the window never pasted the clip (or xdotool is missing)\n");
        status = 1;
    } else {
        ReportTimes("Enter to the window's paste done", pasted, PasteGoalMs);
    }
    std::filesystem::remove_all(root);
    return status;
}
