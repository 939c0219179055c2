// GUI start-up: vorbix-guidemo on the FLTK display against minimal_fltk,
// the same window made directly with FLTK. Each program runs until its
// window is first drawn (the demo ends there through
// VORBIX_FLTK_EXIT_AFTER_DRAW, the reference by itself); the medians of
// the wall-clock time and of the peak resident memory (wait4) are compared
// in the same run. Without DISPLAY a private Xvfb server is started.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Runs = 9;
constexpr double TimeGoal = 1.3;
constexpr double MemoryGoal = 1.5;

struct Sample {
    double milliseconds = 0;
    long peakKilobytes = 0;
};

// A private X server for the benchmark's lifetime, unless one is given.
class XServer {
public:
    XServer()
    {
        const char* display = std::getenv("DISPLAY");
        if (display && *display)
            return;
        int number = 90;
        while (Exists("/tmp/.X11-unix/X" + std::to_string(number)) ||
               Exists("/tmp/.X" + std::to_string(number) + "-lock"))
            ++number;
        std::string name = ":" + std::to_string(number);
        server_ = fork();
        if (server_ == 0) {
            int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1280x1024x24", "-noreset", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        if (server_ > 0 && WaitForSocket("/tmp/.X11-unix/X" + std::to_string(number)))
            setenv("DISPLAY", name.c_str(), 1);
    }
    ~XServer()
    {
        if (server_ > 0) {
            kill(server_, SIGTERM);
            waitpid(server_, nullptr, 0);
        }
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool ready() const
    {
        const char* display = std::getenv("DISPLAY");
        return display && *display;
    }

private:
    static bool Exists(const std::string& path)
    {
        struct stat info;
        return stat(path.c_str(), &info) == 0;
    }

    bool WaitForSocket(const std::string& path) const
    {
        for (int tries = 0; tries < 200; ++tries) {
            if (Exists(path))
                return true;
            if (waitpid(server_, nullptr, WNOHANG) == server_)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }

    pid_t server_ = -1;
};

// Runs a program to its end: its wall-clock time and peak memory, or
// nothing when it failed.
bool RunOnce(const char* path, Sample& sample)
{
    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execl(path, path, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child)
        return false;
    auto end = std::chrono::steady_clock::now();
    sample.milliseconds = std::chrono::duration<double, std::milli>(end - start).count();
    sample.peakKilobytes = usage.ru_maxrss;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    std::fprintf(stderr, "gui_startup_bench: %s ended with status %d\n", path, status);
    return false;
}

template <typename Value> Value Median(std::vector<Value> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Medians {
    double milliseconds;
    long peakKilobytes;
};

Medians MediansOf(const std::vector<Sample>& samples)
{
    std::vector<double> times;
    std::vector<long> memory;
    for (const Sample& sample : samples) {
        times.push_back(sample.milliseconds);
        memory.push_back(sample.peakKilobytes);
    }
    return {Median(times), Median(memory)};
}

void Report(const char* name, const Medians& medians)
{
    std::printf("  %-34s %8.1f ms   peak RSS %7.1f MB\n", name, medians.milliseconds, medians.peakKilobytes / 1024.0);
}

}  // namespace

int main()
{
#if defined(VORBIX_GUIDEMO_PATH) && defined(VORBIX_MINIMAL_FLTK_PATH)
    const char* demo = VORBIX_GUIDEMO_PATH;
    const char* reference = VORBIX_MINIMAL_FLTK_PATH;
    XServer server;
    if (!server.ready()) {
        std::printf("gui_startup_bench: skipped, no X display and no Xvfb\n");
        return 0;
    }
    setenv("VORBIX_DISPLAY", "fltk", 1);
    setenv("VORBIX_FLTK_EXIT_AFTER_DRAW", "1", 1);
    Sample warmUp;
    if (!RunOnce(demo, warmUp) || !RunOnce(reference, warmUp))
        return 1;
    std::vector<Sample> demoSamples(Runs);
    std::vector<Sample> referenceSamples(Runs);
    for (int i = 0; i < Runs; ++i)
        if (!RunOnce(demo, demoSamples[i]) || !RunOnce(reference, referenceSamples[i]))
            return 1;
    Medians demoMedians = MediansOf(demoSamples);
    Medians referenceMedians = MediansOf(referenceSamples);
    double timeRatio = demoMedians.milliseconds / referenceMedians.milliseconds;
    double memoryRatio = static_cast<double>(demoMedians.peakKilobytes) / referenceMedians.peakKilobytes;
    std::printf("GUI start-up to the first drawn window, median of %d runs each:\n", Runs);
    Report("vorbix-guidemo on the FLTK display", demoMedians);
    Report("minimal_fltk (the same window)", referenceMedians);
    std::printf("  time ratio   %.2f (goal at most %.1f)%s\n", timeRatio, TimeGoal,
                timeRatio <= TimeGoal ? "" : "  MISSED");
    std::printf("  memory ratio %.2f (goal at most %.1f)%s\n", memoryRatio, MemoryGoal,
                memoryRatio <= MemoryGoal ? "" : "  MISSED");
    return 0;
#else
    std::printf("gui_startup_bench: skipped, built without the FLTK display\n");
    return 0;
#endif
}
