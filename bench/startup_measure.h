// Start-up measurement shared by the GUI benchmarks: a private Xvfb server
// when no DISPLAY is given, programs run to their end with wait4 for the
// wall-clock time and the peak resident memory, alternate runs of a program
// and its reference, medians, and the report lines.
#pragma once

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace startup_measure {

struct Sample {
    double milliseconds = 0;
    long peakKilobytes = 0;
};

// A program to run: its path and the name it gets as argv[0].
struct Program {
    std::string path;
    std::string name;
};

inline bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// A scratch home for the programs a benchmark runs: HOME and the XDG
// folders inside a new folder made from the mkdtemp pattern, the runtime
// folder private, the clip folder made. The folder, or empty when it
// cannot be made.
inline std::string MakeScratchHome(std::string pattern)
{
    if (!mkdtemp(pattern.data()))
        return {};
    setenv("HOME", pattern.c_str(), 1);
    setenv("XDG_DATA_HOME", (pattern + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (pattern + "/run").c_str(), 1);
    unsetenv("VORBIX_ASSIGN_CLIPS");
    std::filesystem::create_directories(pattern + "/data/vorbix/clips");
    std::filesystem::create_directories(pattern + "/run");
    std::filesystem::permissions(pattern + "/run", std::filesystem::perms::owner_all);
    return pattern;
}

// An Xvfb server of our own while no DISPLAY is given, on the first free
// display number from firstNumber on.
class PrivateDisplay {
public:
    explicit PrivateDisplay(int firstNumber)
    {
        if (Ready())
            return;
        int number = firstNumber;
        while (Exists("/tmp/.X11-unix/X" + std::to_string(number)) ||
               Exists("/tmp/.X" + std::to_string(number) + "-lock"))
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
        if (server_ > 0 && WaitForSocket("/tmp/.X11-unix/X" + std::to_string(number)))
            setenv("DISPLAY", name.c_str(), 1);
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
    // Up to five seconds for the server's socket; a server that ended
    // stops the wait early.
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

// Runs a program to its end with its output discarded: its wall-clock time
// and peak memory, or false when it failed.
inline bool RunOnce(const Program& program, Sample& sample)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execl(program.path.c_str(), program.name.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child)
        return false;
    const auto end = std::chrono::steady_clock::now();
    sample.milliseconds = std::chrono::duration<double, std::milli>(end - start).count();
    sample.peakKilobytes = usage.ru_maxrss;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    std::fprintf(stderr, "%s: %s ended with status %d\n", program_invocation_short_name, program.path.c_str(), status);
    return false;
}

template <typename Value>
Value Median(std::vector<Value> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

inline Sample MedianOf(const std::vector<Sample>& samples)
{
    std::vector<double> times;
    std::vector<long> memory;
    for (const Sample& sample : samples) {
        times.push_back(sample.milliseconds);
        memory.push_back(sample.peakKilobytes);
    }
    return {Median(times), Median(memory)};
}

// One unmeasured run of each (the first start may set things up), then runs
// alternately; the medians of each, or false when a run failed.
inline bool MeasureAlternately(const Program& measured, const Program& reference, int runs, Sample& measuredMedian,
                               Sample& referenceMedian)
{
    Sample warmUp;
    if (!RunOnce(measured, warmUp) || !RunOnce(reference, warmUp))
        return false;
    std::vector<Sample> measuredSamples(runs);
    std::vector<Sample> referenceSamples(runs);
    for (int i = 0; i < runs; ++i)
        if (!RunOnce(measured, measuredSamples[i]) || !RunOnce(reference, referenceSamples[i]))
            return false;
    measuredMedian = MedianOf(measuredSamples);
    referenceMedian = MedianOf(referenceSamples);
    return true;
}

// A report line: name padded to nameWidth, time and peak memory.
inline void Report(int nameWidth, const char* name, const Sample& median)
{
    std::printf("  %-*s %8.1f ms   peak RSS %7.1f MB\n", nameWidth, name, median.milliseconds,
                median.peakKilobytes / 1024.0);
}

inline void ReportRatio(const char* what, double ratio, double goal)
{
    std::printf("  %-12s %.2f (goal at most %.1f)%s\n", what, ratio, goal, ratio <= goal ? "" : "  MISSED");
}

}  // namespace startup_measure
