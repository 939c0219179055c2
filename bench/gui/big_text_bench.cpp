// Memory of the readers of big text clips. Each reader runs in a child
// process and its peak resident memory (wait4) is set beside its goal:
// a clip of 26 bytes that claims 0xFFFFFFF0 bytes of text, read as the
// editor's paste reads it, stays under 10 MiB; a 200 MiB text clip costs
// vorbix-view --text, the viewer window and the editor's paste at most
// twice the text's size plus 32 MiB. The viewer window's first page must
// be drawn within a second while the rest loads.
#include "../startup_measure.h"
#include "ClipTransfer.h"

#include <FL/Fl_Text_Buffer.H>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr double MiB = 1024.0 * 1024.0;
constexpr std::size_t TextBytes = std::size_t(200) << 20;

struct Outcome {
    bool ok = false;
    double peakMiB = 0;
    double firstPageSeconds = -1;
};

// A scratch home whose clip directory and runtime directory the children use.
class ScratchHome {
public:
    ScratchHome()
    {
        char pattern[] = "/tmp/vorbix-bigtext-XXXXXX";
        root_ = mkdtemp(pattern) ? pattern : "";
        fs::create_directories(Clips());
        fs::create_directories(root_ / "run");
        fs::permissions(root_ / "run", fs::perms::owner_all);
        setenv("HOME", root_.c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
        setenv("VORBIX_ASSIGN_CLIPS", Clips().c_str(), 1);
    }
    ~ScratchHome()
    {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    ScratchHome(const ScratchHome&) = delete;
    ScratchHome& operator=(const ScratchHome&) = delete;

    fs::path Clips() const { return root_ / "clips"; }
    fs::path UnitFile(int unit) const { return Clips() / std::to_string(unit); }

private:
    fs::path root_;
};

std::string BigEndian(std::uint32_t value)
{
    const char bytes[] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return std::string(bytes, 4);
}

// The FTXT clip of a text of size bytes in lines of ASCII.
void WriteTextClip(const fs::path& path, std::size_t size)
{
    std::ofstream out(path, std::ios::binary);
    out << "FORM" << BigEndian(std::uint32_t(12 + size + (size & 1))) << "FTXTCHRS" << BigEndian(std::uint32_t(size));
    const std::string line = "The quick brown fox jumps over the lazy dog; a line of a big clip.\n";
    std::string block;
    while (block.size() < (std::size_t(1) << 20))
        block += line;
    for (std::size_t written = 0; written < size;) {
        const std::size_t piece = std::min(block.size(), size - written);
        out.write(block.data(), std::streamsize(piece));
        written += piece;
    }
    if (size & 1)
        out.put('\0');
}

// Runs work in a child; its peak memory. Standard output and error go to
// /dev/null unless watchLine is given: then the time from the start to the
// first line of standard error that begins with it is kept.
Outcome InChild(const std::function<int()>& work, const char* watchLine = nullptr)
{
    int pipeEnds[2] = {-1, -1};
    if (watchLine && pipe(pipeEnds) != 0)
        return {};
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(watchLine ? pipeEnds[1] : null, STDERR_FILENO);
        _exit(work());
    }
    Outcome outcome;
    if (watchLine) {
        close(pipeEnds[1]);
        FILE* errors = fdopen(pipeEnds[0], "r");
        char line[256];
        while (errors && std::fgets(line, sizeof line, errors)) {
            if (outcome.firstPageSeconds < 0 && std::strncmp(line, watchLine, std::strlen(watchLine)) == 0)
                outcome.firstPageSeconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        if (errors)
            std::fclose(errors);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child)
        return outcome;
    outcome.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    outcome.peakMiB = usage.ru_maxrss / 1024.0;
    return outcome;
}

int Exec(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    return 127;
}

// The editor's paste: the clip's text read from unit 0 and put into a text buffer.
int PasteIntoEditorBuffer()
{
    std::string error;
    const auto text = ed::PasteFromClip(ed::EditorClipUnit, error);
    if (!text)
        return 1;
    Fl_Text_Buffer buffer;
    buffer.insert(0, text->c_str());
    return buffer.length() == int(text->size()) ? 0 : 1;
}

void Report(const char* what, const Outcome& outcome, double goalMiB)
{
    if (!outcome.ok) {
        std::printf("  %-34s FAILED\n", what);
        return;
    }
    std::printf("  %-34s peak %7.1f MiB (goal at most %6.1f MiB)%s\n", what, outcome.peakMiB, goalMiB,
                outcome.peakMiB <= goalMiB ? "" : "  MISSED");
}

}  // namespace

int main()
{
    ScratchHome home;
    const double textGoal = 2 * (TextBytes / MiB) + 32;

    std::printf("Reading a 26-byte clip that claims 0xFFFFFFF0 bytes of text:\n");
    {
        std::ofstream clip(home.UnitFile(0), std::ios::binary);
        clip << "FORM" << BigEndian(0x1a) << "FTXTCHRS" << BigEndian(0xfffffff0) << "hello!";
    }
    Report("the editor's paste", InChild(PasteIntoEditorBuffer), 10);

    std::printf("A text clip of %zu MiB:\n", TextBytes >> 20);
    WriteTextClip(home.UnitFile(0), TextBytes);
    const std::string clip = home.UnitFile(0).string();
    Report("vorbix-view --text", InChild([&] { return Exec({VORBIX_VIEW_PATH, "--text", clip}); }), textGoal);
    Report("the editor's paste", InChild(PasteIntoEditorBuffer), textGoal);

    startup_measure::PrivateDisplay display(93);
    if (!startup_measure::PrivateDisplay::Ready()) {
        std::printf("  the viewer window: skipped, no X display and no Xvfb\n");
        return 0;
    }
    setenv("VORBIX_VIEW_EXIT_AFTER_LOAD", "1", 1);
    const Outcome window = InChild([&] { return Exec({VORBIX_VIEW_PATH, clip}); }, "first page drawn");
    Report("the viewer window", window, textGoal);
    if (window.ok)
        std::printf("  %-34s %7.2f s (goal at most 1 s)%s\n", "the viewer window's first page", window.firstPageSeconds,
                    window.firstPageSeconds >= 0 && window.firstPageSeconds <= 1.0 ? "" : "  MISSED");
    return 0;
}
