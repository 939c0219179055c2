// Measurements shared by the bridge's benchmarks on X11 and Wayland: times
// in milliseconds, percentiles, test texts, the wait for unit 0's file, and
// the idle cost of a process read from /proc.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/inotify.h>
#include <sys/types.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace bridge_measure {

using Clock = std::chrono::steady_clock;

inline double Milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// A value of /proc/<pid>/status, such as VmRSS (kB) or voluntary_ctxt_switches.
inline long StatusValue(pid_t pid, const std::string& key)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key + ":", 0) == 0)
            return std::stol(line.substr(key.size() + 1));
    return -1;
}

// User and system CPU time of the process, in clock ticks.
inline long CpuTicks(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int index = 3; fields >> field && index <= 15; ++index)
        if (index >= 14)
            ticks += std::stol(field);
    return ticks;
}

// What a process costs while nothing happens: measured over a quiet period.
struct IdleCost {
    long ticks = 0;
    long wakeups = 0;
    long residentKb = 0;
};

inline IdleCost MeasureIdle(pid_t pid, std::chrono::seconds quiet)
{
    const long ticksBefore = CpuTicks(pid);
    const long wakeupsBefore = StatusValue(pid, "voluntary_ctxt_switches");
    std::this_thread::sleep_for(quiet);
    return {CpuTicks(pid) - ticksBefore, StatusValue(pid, "voluntary_ctxt_switches") - wakeupsBefore,
            StatusValue(pid, "VmRSS")};
}

// Waits for unit 0's file to be replaced or written in the clip folder the
// inotify descriptor watches; false after patience.
inline bool AwaitUnitFile(int watch, std::chrono::milliseconds patience)
{
    const auto deadline = Clock::now() + patience;
    alignas(inotify_event) char buffer[4096];
    // Looked at once at least, so that no patience drains what is queued.
    do {
        pollfd input{watch, POLLIN, 0};
        const double left = std::max(0.0, Milliseconds(deadline - Clock::now()));
        if (poll(&input, 1, static_cast<int>(std::ceil(left))) <= 0)
            return false;
        const ssize_t got = read(watch, buffer, sizeof buffer);
        for (ssize_t offset = 0; offset < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->len && std::string(event->name) == "0")
                return true;
        }
    } while (Clock::now() < deadline);
    return false;
}

inline double Percentile(std::vector<double> values, int percent)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * static_cast<std::size_t>(percent) / 100)];
}

// size bytes of text, different for each seed, with a character beyond Latin-1.
inline std::string Text(std::size_t size, int seed)
{
    std::string text;
    for (int index = 0; text.size() < size; ++index)
        text += "copy " + std::to_string(seed) + " line " + std::to_string(index) + " ✓\n";
    text.resize(size);
    return text;
}

inline void ReportGoal(const char* what, double value, const char* unit, double goal)
{
    std::printf("  %-48s %9.1f %-3s (goal under %.0f)%s\n", what, value, unit, goal, value < goal ? "" : "  MISSED");
}

inline void ReportSpread(const char* what, const std::vector<double>& values)
{
    std::printf("  %-48s %9.1f ms median, %.1f ms 95th percentile\n", what, Percentile(values, 50),
                Percentile(values, 95));
}

inline void ReportIdle(const IdleCost& idle, double memoryGoalKb)
{
    ReportGoal("resident memory when idle", idle.residentKb / 1024.0, "MiB", memoryGoalKb / 1024);
    std::printf("  %-48s %9ld ticks, %ld wake-ups (goal 0)%s\n", "CPU time over 10 idle seconds", idle.ticks,
                idle.wakeups, idle.ticks == 0 && idle.wakeups == 0 ? "" : "  MISSED");
}

}  // namespace bridge_measure
