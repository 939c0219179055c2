// Every format of a copy, on X11: a browser-like copy (200 KB of HTML, its
// text, a 1920x1080 PNG) from an owner that stays running, taken by the
// bridge and by CopyQ in the same run: from the owner's taking of CLIPBOARD
// to the last format either has fetched (the owner's own account), and for
// the bridge to the unit's file written. Then, after the owner quit, a kept
// format given back (200 KB of HTML, a 5 MB JPEG) beside xclip -i serving
// the same bytes; and the bridge's peak memory while it takes a copy of
// formats worth 60 MiB. Without DISPLAY a private Xvfb server is started.
#include "bridge_measure.h"
#include "startup_measure.h"
#include "support/Processes.h"

#include <clip/Formats.h>
#include <clip/Units.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/inotify.h>

namespace {

using namespace bridgetest;
using namespace bridge_measure;
using namespace std::chrono_literals;

constexpr int Rounds = 7, Pastes = 9;
constexpr double FetchGoal = 0.5, StoreGoal = 2.0, ServeGoal = 1.1;
constexpr std::uint64_t MaxSize = 64ull << 20, MemoryMargin = 8ull << 20;

void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// 200 KB of HTML as a browser copies it, and the text a browser gives beside it.
std::pair<std::string, std::string> WebPage(int seed)
{
    std::string html = "<html><body>", text;
    for (int row = 0; html.size() < 200'000; ++row) {
        const std::string words = "Row " + std::to_string(row) + " of copy " + std::to_string(seed) + ": caf\xc3\xa9 ✓";
        html += "<p class=\"r\"><b>" + words + "</b> <a href=\"https://example.org/" + std::to_string(row) +
                "\">link</a></p>\n";
        text += words + " link\n";
    }
    return {html + "</body></html>", text};
}

// A screen-sized picture as netpbm makes it from a PPM: smooth colours with
// a band of detail; as PNG, or as a JPEG of about 5 MB.
std::string Picture(int width, int height, const std::vector<std::string>& converter)
{
    std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool detail = y % 97 < 40;
            ppm += char(std::uint8_t(128 + 127 * std::sin(x / 150.0 + y / 300.0)));
            ppm += char(std::uint8_t(detail ? (x * 7 + y * 13) % 256 : (x + y) / 12 % 256));
            ppm += char(std::uint8_t(detail ? (x * x + y * 31) % 256 : 128 + 127 * std::cos(y / 120.0)));
        }
    return RunProgram(converter, ppm, 120s).output;
}

std::string Owner() { return VORBIX_TEST_OWNER_PATH; }

// A copy of the formats (type, file) by the test owner, which stays running.
Running OfferFiles(const std::vector<std::pair<std::string, std::string>>& formats)
{
    std::vector<std::string> command = {Owner(), "formats"};
    for (const auto& [type, path] : formats)
        command.insert(command.end(), {type, "@" + path});
    return Running(command);
}

// Reads the owner's account until quiet: the time after it owned CLIPBOARD
// at which it had sent each type once (-1 when it sent none), and the types.
struct Served {
    double lastMilliseconds = -1;
    std::vector<std::string> types;
};

Served AwaitAnswers(Running& owner, Clock::time_point owned, std::chrono::milliseconds quiet)
{
    Served served;
    const double ownedAt = std::chrono::duration<double, std::milli>(owned.time_since_epoch()).count();
    for (std::string line; !(line = owner.ReadLine(quiet)).empty();) {
        const std::size_t space = line.rfind(' ');
        if (line.rfind("sent ", 0) != 0 || space < 5)
            continue;
        const std::string type = line.substr(5, space - 5);
        if (std::find(served.types.begin(), served.types.end(), type) != served.types.end())
            continue;
        served.types.push_back(type);
        served.lastMilliseconds = std::stod(line.substr(space + 1)) - ownedAt;
    }
    return served;
}

struct CopyTimes {
    std::vector<double> fetched, stored;
    std::vector<std::string> types;  // fetched in the last round
};

// Rounds of the browser-like copy, each new; unitWatch (-1 for a peer)
// tells when the unit's file was written.
CopyTimes TimeCopies(const std::string& scratch, const std::string& png, int unitWatch)
{
    CopyTimes times;
    for (int round = 0; round < Rounds; ++round) {
        const auto [html, text] = WebPage(round + (unitWatch >= 0 ? 0 : 100));
        WriteFile(scratch + "/page.html", html);
        WriteFile(scratch + "/page.txt", text);
        while (unitWatch >= 0 && AwaitUnitFile(unitWatch, 0ms)) {
        }
        Running owner = OfferFiles(
            {{"text/html", scratch + "/page.html"}, {"UTF8_STRING", scratch + "/page.txt"}, {"image/png", png}});
        if (owner.ReadLine(5s) != "owning")
            return {};
        const Clock::time_point owned = Clock::now();
        double stored = -1;
        if (unitWatch >= 0 && AwaitUnitFile(unitWatch, 10s)) {
            while (AwaitUnitFile(unitWatch, 0ms)) {
            }
            stored = Milliseconds(Clock::now() - owned);
        }
        const Served served = AwaitAnswers(owner, owned, 1500ms);
        times.fetched.push_back(served.lastMilliseconds < 0 ? 1e9 : served.lastMilliseconds);
        times.stored.push_back(stored < 0 ? 1e9 : stored);
        times.types = served.types;
    }
    return times;
}

// The time of xclip -o giving the target of the selection with the expected bytes.
double PasteTime(const std::string& selection, const std::string& target, const std::string& expected)
{
    const auto start = Clock::now();
    const Finished pasted = RunProgram({"xclip", "-o", "-selection", selection, "-t", target}, {}, 60s);
    return pasted.output == expected ? Milliseconds(Clock::now() - start) : 1e9;
}

bool Offered(const std::string& target)
{
    return WaitFor([&] {
        return RunProgram({"xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"}).output.find(target + "\n") !=
               std::string::npos;
    });
}

// A kept format given back by the bridge on CLIPBOARD once its owner quit,
// and by xclip -i holding the same bytes on PRIMARY, pasted in turns so
// that both meet the same load: the two medians.
std::pair<double, double> TimeGivingBack(const std::string& type, const std::string& path)
{
    std::string bytes;
    {
        std::ifstream file(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), {});
    }
    {
        Running owner = OfferFiles({{type, path}});
        if (owner.ReadLine(5s) != "owning" || AwaitAnswers(owner, Clock::now(), 3000ms).types.empty())
            return {1e9, 1e9};
    }
    if (!Offered(type))
        return {1e9, 1e9};
    Running xclip({"xclip", "-quiet", "-i", "-selection", "primary", "-t", type}, bytes);
    std::this_thread::sleep_for(500ms);
    std::vector<double> bridge, peer;
    for (int paste = 0; paste < Pastes; ++paste) {
        bridge.push_back(PasteTime("clipboard", type, bytes));
        peer.push_back(PasteTime("primary", type, bytes));
    }
    return {Percentile(bridge, 50), Percentile(peer, 50)};
}

void ReportBeside(const char* what, double value, double peer, const char* peerName, double goal)
{
    const double ratio = value / peer;
    std::printf("  %-44s %8.1f ms, %s %.1f ms: %.2fx (goal at most %.1fx)%s\n", what, value, peerName, peer, ratio,
                goal, ratio <= goal ? "" : "  MISSED");
}

}  // namespace

int main()
{
    startup_measure::PrivateDisplay display(91);
    if (!startup_measure::PrivateDisplay::Ready() || !HasProgram("xclip") || !HasProgram("pnmtopng") ||
        !HasProgram("pnmtojpeg")) {
        std::printf("formats_bench: skipped, needs an X display (or Xvfb), xclip and netpbm\n");
        return 0;
    }
    const std::string root = startup_measure::MakeScratchHome("/tmp/vorbix-formats-bench-XXXXXX");
    if (root.empty())
        return 1;
    const std::string scratch = root + "/scratch";
    std::filesystem::create_directories(scratch);
    WriteFile(scratch + "/screen.png", Picture(1920, 1080, {"pnmtopng"}));
    WriteFile(scratch + "/photo.jpg", Picture(3200, 2400, {"pnmtojpeg", "-quality=98"}));
    const auto pngSize = std::filesystem::file_size(scratch + "/screen.png");
    const auto jpegSize = std::filesystem::file_size(scratch + "/photo.jpg");

    // The bridge alone.
    const int watch = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(watch, (root + "/data/vorbix/clips").c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
    Running bridge({VORBIX_BRIDGE_PATH, "--foreground"});
    std::this_thread::sleep_for(500ms);
    const CopyTimes ours = TimeCopies(scratch, scratch + "/screen.png", watch);
    const auto htmlSize = std::filesystem::file_size(scratch + "/page.html");
    const auto [htmlBack, htmlPeer] = TimeGivingBack("text/html", scratch + "/page.html");
    const auto [jpegBack, jpegPeer] = TimeGivingBack("image/jpeg", scratch + "/photo.jpg");
    bridge.Stop(SIGTERM);

    // Peak memory: a fresh bridge takes a copy of formats worth 60 MiB.
    std::string peakNote = "not measured";
    double peakMib = 1e9;
    {
        std::vector<std::pair<std::string, std::string>> large = {{"UTF8_STRING", scratch + "/page.txt"}};
        for (const char* name : {"a", "b", "c"}) {
            const std::string path = scratch + "/large-" + name;
            std::string bytes(20 << 20, '\0');
            for (std::size_t index = 0; index < bytes.size(); ++index)
                bytes[index] = char((index * 2654435761u) >> 13);
            WriteFile(path, bytes);
            large.emplace_back(std::string("application/x-bench-") + name, path);
        }
        Running fresh({VORBIX_BRIDGE_PATH, "--foreground"});
        std::this_thread::sleep_for(500ms);
        while (AwaitUnitFile(watch, 0ms)) {
        }
        Running owner = OfferFiles(large);
        if (owner.ReadLine(30s) == "owning" && AwaitUnitFile(watch, 60s)) {
            peakMib = StatusValue(fresh.pid(), "VmHWM") / 1024.0;
            std::string error;
            const int unit = open((root + "/data/vorbix/clips/0").c_str(), O_RDONLY | O_CLOEXEC);
            const std::size_t kept =
                clip::KeptFormatsOfFile(unit, error).value_or(std::vector<clip::KeptFormat>{}).size();
            close(unit);
            peakNote = std::to_string(kept) + " formats kept";
        }
        fresh.Stop(SIGTERM);
    }

    // CopyQ alone, on the same copy.
    CopyTimes copyq;
    const bool haveCopyq = HasProgram("copyq");
    if (haveCopyq) {
        Running server({"copyq"});
        if (WaitFor([] { return RunProgram({"copyq", "eval", "1"}).status == 0; }, 20s)) {
            std::this_thread::sleep_for(1s);
            copyq = TimeCopies(scratch, scratch + "/screen.png", -1);
        }
        RunProgram({"copyq", "exit"});
        server.Wait(10s);
    }
    std::filesystem::remove_all(root);

    std::printf("Every format of a copy (vorbix-bridge, X11):\n");
    std::string types;
    for (const std::string& type : ours.types)
        types += " " + type;
    std::printf("  the bridge fetched:%s\n", types.c_str());
    std::printf("  sizes: HTML %ju bytes, PNG %ju bytes, JPEG %ju bytes\n", std::uintmax_t(htmlSize),
                std::uintmax_t(pngSize), std::uintmax_t(jpegSize));
    if (ours.fetched.empty()) {
        std::printf("  the browser-like copy was never served  MISSED\n");
        return 0;
    }
    const double fetched = Percentile(ours.fetched, 50), stored = Percentile(ours.stored, 50);
    if (copyq.fetched.empty()) {
        std::printf("  %-44s %8.1f ms (CopyQ %s)\n", "browser-like copy, last format fetched", fetched,
                    haveCopyq ? "did not start" : "is not installed");
    } else {
        std::string copyqTypes;
        for (const std::string& type : copyq.types)
            copyqTypes += " " + type;
        std::printf("  CopyQ fetched:%s\n", copyqTypes.c_str());
        ReportBeside("browser-like copy, last format fetched", fetched, Percentile(copyq.fetched, 50), "CopyQ",
                     FetchGoal);
    }
    ReportBeside("  and stored in the unit (beside the fetch)", stored, fetched, "fetch", StoreGoal);
    ReportBeside("200 KB HTML given back after its owner quit", htmlBack, htmlPeer, "xclip -i", ServeGoal);
    ReportBeside("5 MB JPEG given back after its owner quit", jpegBack, jpegPeer, "xclip -i", ServeGoal);
    const double memoryGoal = double(MaxSize + MemoryMargin) / (1 << 20);
    std::printf("  %-44s %8.1f MiB (%s; goal under %.0f MiB, MAXSIZE + 8 MiB)%s\n",
                "peak memory taking 60 MiB of formats", peakMib, peakNote.c_str(), memoryGoal,
                peakMib < memoryGoal ? "" : "  MISSED");
    return 0;
}
