// Vorbix start-up: the real vorbix on the FLTK display, from its start to
// its main window drawn with 256 clips listed (the program ends there
// through VORBIX_FLTK_EXIT_AFTER_DRAW), against minimal_fltk, the reference
// window of the GUI benchmark made directly with FLTK. Medians of the
// wall-clock time and of the peak resident memory (wait4) of alternate runs
// are compared. Without DISPLAY a private Xvfb server is started. Both
// programs are found beside this one in the build: vorbix/vorbix and
// bench/gui/minimal_fltk.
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
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int Runs = 9;
constexpr double Goal = 1.3;

struct Sample {
    double milliseconds = 0;
    long peakKilobytes = 0;
};

// An Xvfb server of our own while no DISPLAY is given.
class PrivateDisplay {
public:
    PrivateDisplay()
    {
        if (const char* display = std::getenv("DISPLAY"); display && *display)
            return;
        int number = 95;
        while (fs::exists("/tmp/.X11-unix/X" + std::to_string(number)) ||
               fs::exists("/tmp/.X" + std::to_string(number) + "-lock"))
            ++number;
        const std::string name = ":" + std::to_string(number);
        server_ = fork();
        if (server_ == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1280x1024x24", "-noreset", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int tries = 0; server_ > 0 && tries < 200; ++tries) {
            if (fs::exists("/tmp/.X11-unix/X" + std::to_string(number))) {
                setenv("DISPLAY", name.c_str(), 1);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
    ~PrivateDisplay()
    {
        if (server_ > 0) {
            kill(server_, SIGTERM);
            waitpid(server_, nullptr, 0);
        }
    }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    static bool Ready()
    {
        const char* display = std::getenv("DISPLAY");
        return display && *display;
    }

private:
    pid_t server_ = -1;
};

// A home of its own whose clip directory holds 256 text clips.
class ScratchHome {
public:
    ScratchHome()
    {
        std::string pattern = (fs::temp_directory_path() / "vorbix-bench-XXXXXX").string();
        root_ = mkdtemp(pattern.data()) ? pattern : std::string();
        const fs::path clips = root_ / "home/.local/share/vorbix/clips";
        fs::create_directories(clips);
        fs::create_directories(root_ / "home/.config");
        fs::create_directories(root_ / "run");
        fs::permissions(root_ / "run", fs::perms::owner_all);
        const std::string clip("FORM\0\0\0\x10" "FTXTCHRS\0\0\0\x04text", 24);
        for (int unit = 0; unit < 256; ++unit)
            std::ofstream(clips / std::to_string(unit), std::ios::binary) << clip;
        setenv("HOME", (root_ / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ / "home/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ / "home/.local/share").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
    }
    ~ScratchHome()
    {
        std::error_code error;
        fs::remove_all(root_, error);
    }
    ScratchHome(const ScratchHome&) = delete;
    ScratchHome& operator=(const ScratchHome&) = delete;

private:
    fs::path root_;
};

bool RunOnce(const std::string& path, const char* name, Sample& sample)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execl(path.c_str(), name, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child)
        return false;
    sample.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    sample.peakKilobytes = usage.ru_maxrss;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    std::fprintf(stderr, "vorbix_startup_bench: %s ended with status %d\n", path.c_str(), status);
    return false;
}

template <typename Value>
Value Median(std::vector<Value> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

Sample MedianOf(const std::vector<Sample>& samples)
{
    std::vector<double> times;
    std::vector<long> memory;
    for (const Sample& sample : samples) {
        times.push_back(sample.milliseconds);
        memory.push_back(sample.peakKilobytes);
    }
    return {Median(times), Median(memory)};
}

void Report(const char* name, const Sample& median)
{
    std::printf("  %-40s %8.1f ms   peak RSS %7.1f MB\n", name, median.milliseconds, median.peakKilobytes / 1024.0);
}

void ReportRatio(const char* what, double ratio)
{
    std::printf("  %-12s %.2f (goal at most %.1f)%s\n", what, ratio, Goal, ratio <= Goal ? "" : "  MISSED");
}

}  // namespace

int main()
{
    const fs::path build = fs::read_symlink("/proc/self/exe").parent_path().parent_path();
    const std::string vorbix = (build / "vorbix/vorbix").string();
    const std::string reference = (build / "bench/gui/minimal_fltk").string();
    if (!fs::exists(vorbix) || !fs::exists(reference)) {
        std::printf("vorbix_startup_bench: skipped, needs %s and %s\n", vorbix.c_str(), reference.c_str());
        return 0;
    }
    PrivateDisplay display;
    if (!PrivateDisplay::Ready()) {
        std::printf("vorbix_startup_bench: skipped, no X display and no Xvfb\n");
        return 0;
    }
    ScratchHome home;
    setenv("VORBIX_DISPLAY", "fltk", 1);
    setenv("VORBIX_FLTK_EXIT_AFTER_DRAW", "1", 1);
    setenv("LANGUAGE", "english", 1);
    unsetenv("VORBIX_SCRIPT");
    // The first start also installs the program's icon; it is not measured.
    Sample warmUp;
    if (!RunOnce(vorbix, "vorbix", warmUp) || !RunOnce(reference, "minimal_fltk", warmUp))
        return 1;
    std::vector<Sample> vorbixSamples(Runs);
    std::vector<Sample> referenceSamples(Runs);
    for (int i = 0; i < Runs; ++i)
        if (!RunOnce(vorbix, "vorbix", vorbixSamples[i]) || !RunOnce(reference, "minimal_fltk", referenceSamples[i]))
            return 1;
    const Sample vorbixMedian = MedianOf(vorbixSamples);
    const Sample referenceMedian = MedianOf(referenceSamples);
    std::printf("Vorbix start-up to its main window drawn with 256 clips, median of %d runs each:\n", Runs);
    Report("vorbix on the FLTK display", vorbixMedian);
    Report("minimal_fltk (the GUI benchmark's window)", referenceMedian);
    ReportRatio("time ratio", vorbixMedian.milliseconds / referenceMedian.milliseconds);
    ReportRatio("memory ratio", static_cast<double>(vorbixMedian.peakKilobytes) / referenceMedian.peakKilobytes);
    return 0;
}
