// vorbix-clip against cp and xclip: 16 MiB of text copied into a unit and
// pasted back, beside cp of the same file and xclip setting the CLIPBOARD
// selection and reading it back (on a private Xvfb), in the same run, the
// three taking turns in every round. Two texts: plain ASCII, and one full of
// characters beyond Latin-1, whose clip holds CHRS and the exact text in a
// UTF8 chunk. Every program runs as a child; its wall time and peak resident
// memory (from wait4) are printed beside the goals: the pair within 1.5 times
// cp for ASCII and 2.5 times cp beyond Latin-1, faster than the xclip pair,
// each program under 8 MiB. Beside them, cp into a file and cp out of it:
// the two writes of the text that a copy and a paste make, the least they
// can cost.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t TextBytes = 16u << 20;
constexpr int Rounds = 5;
constexpr long MemoryGoalKilobytes = 8 * 1024;

struct Run {
    double seconds = 0;
    long peakKilobytes = 0;
    bool succeeded = false;
};

// Runs the program with standard input and output from and to the files
// (empty: /dev/null); its wall time and peak resident memory.
Run Start(const std::vector<std::string>& arguments, const std::string& input, const std::string& output)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int in = open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY);
        const int out = open(output.empty() ? "/dev/null" : output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    Run run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakKilobytes = usage.ru_maxrss;
    run.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// Two programs one after the other: their summed time and the larger peak.
Run Pair(const Run& first, const Run& second)
{
    return {first.seconds + second.seconds, std::max(first.peakKilobytes, second.peakKilobytes),
            first.succeeded && second.succeeded};
}

struct Result {
    Run best;  // the fastest round
    long peakKilobytes = 0;
    bool sameBytes = true;

    void Add(const Run& run, bool same)
    {
        sameBytes = sameBytes && same && run.succeeded;
        peakKilobytes = std::max(peakKilobytes, run.peakKilobytes);
        if (best.seconds == 0 || run.seconds < best.seconds)
            best = run;
    }
};

bool SameFiles(const fs::path& a, const fs::path& b)
{
    std::ifstream first(a, std::ios::binary), second(b, std::ios::binary);
    return std::equal(std::istreambuf_iterator<char>(first), {}, std::istreambuf_iterator<char>(second), {});
}

void WriteAsciiText(const fs::path& path)
{
    std::ofstream out(path, std::ios::binary);
    std::string line;
    for (std::size_t written = 0, number = 0; written < TextBytes; written += line.size(), ++number) {
        line = "Line " + std::to_string(number) + ": the quick brown fox jumps over the lazy dog.\n";
        line.resize(std::min(line.size(), TextBytes - written));
        out << line;
    }
}

// Lines of Greek, Cyrillic, Japanese, emoji and Latin-1 words between ASCII,
// filled up to the size with ASCII so that no character is cut.
void WriteWideText(const fs::path& path)
{
    static const char* const words[] = {
        "\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1 \u03ba\u03cc\u03c3\u03bc\u03b5",
        "\u041f\u0440\u0438\u0432\u0435\u0442 \u043c\u0438\u0440",
        "\u3053\u3093\u306b\u3061\u306f\u4e16\u754c",
        "caf\u00e9 \u00f1and\u00fa",
        "\u20ac 5 \u2260 6",
        "\U0001F600 emoji",
        "plain words"};
    constexpr std::size_t count = sizeof words / sizeof words[0];
    std::ofstream out(path, std::ios::binary);
    std::size_t written = 0;
    for (std::size_t number = 0;; ++number) {
        std::string line = std::to_string(number) + ":";
        for (std::size_t word = 0; word < 4; ++word)
            line += std::string(" ") + words[(number + word) % count];
        line += '\n';
        if (written + line.size() > TextBytes)
            break;
        out << line;
        written += line.size();
    }
    out << std::string(TextBytes - written, '.');
}

// A private X server for xclip on a display number nobody uses, stopped with its owner.
class PrivateXvfb {
public:
    PrivateXvfb()
    {
        for (int number = 90; number < 130 && display_.empty(); ++number) {
            if (fs::exists("/tmp/.X" + std::to_string(number) + "-lock"))
                continue;
            const std::string name = ":" + std::to_string(number);
            server_ = fork();
            if (server_ == 0) {
                const int null = open("/dev/null", O_WRONLY);
                dup2(null, STDERR_FILENO);
                execlp("Xvfb", "Xvfb", name.c_str(), "-nolisten", "tcp", "-screen", "0", "640x480x24",
                       static_cast<char*>(nullptr));
                _exit(127);
            }
            if (WaitForSocket(number))
                display_ = name;
            else
                Stop();
        }
    }
    ~PrivateXvfb() { Stop(); }
    const std::string& Display() const { return display_; }

private:
    bool WaitForSocket(int number) const
    {
        const fs::path socket = "/tmp/.X11-unix/X" + std::to_string(number);
        for (int tries = 0; tries < 100; ++tries) {
            if (fs::exists(socket))
                return true;
            if (waitpid(server_, nullptr, WNOHANG) == server_)
                return false;
            usleep(50000);
        }
        return false;
    }
    void Stop()
    {
        if (server_ > 0) {
            kill(server_, SIGTERM);
            waitpid(server_, nullptr, 0);
        }
        server_ = -1;
    }

    pid_t server_ = -1;
    std::string display_;
};

void Print(const char* name, const Result& result, const std::string& goal)
{
    std::printf("  %-26s %8.1f ms  peak %6.1f MiB  %s%s\n", name, result.best.seconds * 1000,
                result.peakKilobytes / 1024.0, goal.c_str(), result.sameBytes ? "" : "  (OUTPUT DIFFERS OR FAILED)");
}

std::string Verdict(bool met) { return met ? "met" : "MISSED"; }

// One text through cp, vorbix-clip and xclip (when a display runs), taking
// turns in every round so that the load of the machine falls on all alike.
void Compare(const char* title, const fs::path& text, const fs::path& out, double goal, bool withXclip)
{
    Result cp, cpTwice, clip, xclip;
    const fs::path between = out.string() + ".between";
    for (int round = 0; round < Rounds; ++round) {
        const Run copied = Start({"cp", text.string(), out.string()}, "", "");
        cp.Add(copied, SameFiles(text, out));
        // A copy and a paste write the text twice, once into the unit and
        // once out of it, in two programs: cp into a file, then out of it.
        const Run in = Start({"cp", text.string(), between.string()}, "", "");
        const Run back = Start({"cp", between.string(), out.string()}, "", "");
        cpTwice.Add(Pair(in, back), SameFiles(text, out));
        const Run copy = Start({VORBIX_CLIP_PROGRAM, "copy", "-u", "1"}, text.string(), "");
        const Run paste = Start({VORBIX_CLIP_PROGRAM, "paste", "-u", "1"}, "", out.string());
        clip.Add(Pair(copy, paste), SameFiles(text, out));
        if (withXclip) {
            // xclip serves the selection from a child it leaves behind; -loops 1 ends it after the read.
            const Run set = Start({"xclip", "-selection", "clipboard", "-loops", "1", "-i"}, text.string(), "");
            const Run get = Start({"xclip", "-selection", "clipboard", "-o"}, "", out.string());
            xclip.Add(Pair(set, get), SameFiles(text, out));
        }
    }
    const double ratio = clip.best.seconds / cp.best.seconds;
    std::printf("%s, fastest of %d rounds\n", title, Rounds);
    Print("cp", cp, "(reference)");
    char line[200];
    std::snprintf(line, sizeof line, "%.2fx cp (goal <= %.1fx: %s), peak goal < 8 MiB: %s", ratio, goal,
                  Verdict(ratio <= goal).c_str(), Verdict(clip.peakKilobytes < MemoryGoalKilobytes).c_str());
    Print("vorbix-clip copy + paste", clip, line);
    std::snprintf(line, sizeof line, "%.2fx cp; vorbix-clip pair %.2fx this", cpTwice.best.seconds / cp.best.seconds,
                  clip.best.seconds / cpTwice.best.seconds);
    Print("cp in + cp out (the floor)", cpTwice, line);
    if (withXclip) {
        std::snprintf(line, sizeof line, "%.2fx cp; vorbix-clip pair faster: %s (%.2fx xclip)",
                      xclip.best.seconds / cp.best.seconds, Verdict(clip.best.seconds < xclip.best.seconds).c_str(),
                      clip.best.seconds / xclip.best.seconds);
        Print("xclip set + read", xclip, line);
    } else {
        std::printf("  xclip set + read: skipped, no private Xvfb could be started\n");
    }
}

}  // namespace

int main()
{
    std::string pattern = (fs::temp_directory_path() / "vorbix-clip-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return 1;
    const fs::path root = pattern;
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    const fs::path ascii = root / "ascii", wide = root / "wide", out = root / "out";
    WriteAsciiText(ascii);
    WriteWideText(wide);

    PrivateXvfb server;
    if (!server.Display().empty())
        setenv("DISPLAY", server.Display().c_str(), 1);
    const bool withXclip = !server.Display().empty();
    std::printf("16 MiB of text; peak = largest resident set of one program\n");
    Compare("ASCII", ascii, out, 1.5, withXclip);
    Compare("Beyond Latin-1 (CHRS and a UTF8 chunk)", wide, out, 2.5, withXclip);
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return 0;
}
