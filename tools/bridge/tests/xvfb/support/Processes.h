// Programs the bridge's tests run beside it (xclip, the test owner, the
// bridge itself): started without a shell, fed and read through pipes, and
// always ended when their guard goes.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace bridgetest {

struct Finished {
    int status = -1;  // exit status, 128 + signal, -1 when it did not end in time
    std::string output;
};

// Runs the program with input on its standard input and waits for it;
// withErrors gives its standard error in the output too.
Finished RunProgram(const std::vector<std::string>& arguments, const std::string& input = {},
                    std::chrono::milliseconds patience = std::chrono::seconds(20), bool withErrors = false);

// A program left running; SIGTERM and a wait when the guard goes.
class Running {
public:
    Running() = default;
    // withErrors: ReadLine reads standard error too.
    Running(const std::vector<std::string>& arguments, const std::string& input = {}, bool withErrors = false);
    ~Running();
    Running(Running&& other) noexcept;
    Running& operator=(Running&& other) noexcept;

    pid_t pid() const { return child; }
    bool alive();
    // Sends the signal and waits for the end: the exit status, -1 when it
    // did not end in time.
    int Stop(int signal, std::chrono::milliseconds patience = std::chrono::seconds(5));
    // Waits for the end without a signal.
    int Wait(std::chrono::milliseconds patience);
    // Standard output so far (for programs started with captureOutput).
    std::string ReadLine(std::chrono::milliseconds patience);

private:
    pid_t child = -1;
    int output = -1;
    std::optional<int> status;
};

// Polls condition until it holds or the time is up.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds patience = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        struct timespec pause = {0, 10'000'000};
        nanosleep(&pause, nullptr);
    }
    return true;
}

std::string BinaryDir();
bool HasProgram(const std::string& name);

}  // namespace bridgetest
