/*
 * Spawn forks a child with its standard streams on pipes, and two ways of running a program build
 * on it. RunProgram feeds, reads and reaps the child in one call, while Running keeps the child
 * and its output pipe until the object goes. A child can be reaped only once, so Running stores
 * the decoded status and looks there before it asks the system again.
 */
#include "Processes.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace bridgetest {
namespace {

using Clock = std::chrono::steady_clock;

// An exit status of 1 stays 1; an end by SIGTERM, signal 15, gives 128 + 15 = 143.
int Decode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// Starts the program with pipes for its standard input and output (and
// standard error, withErrors).
pid_t Spawn(const std::vector<std::string>& arguments, int& input, int& output, bool withErrors)
{
    int in[2], out[2];
    // Close-on-exec drops these descriptors at execvp, while the copies made by dup2 lack the flag
    // and stay open as the child's streams.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
        return -1;
    pid_t child = fork();
    if (child == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        if (withErrors)
            dup2(out[1], 2);
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // If this process kept out[1] open, reading the output would never reach its end.
    close(in[0]);
    close(out[1]);
    input = in[1];
    output = out[0];
    return child;
}

void WriteAll(int fd, const std::string& bytes)
{
    // With SIGPIPE ignored, writing to a program that closed its input fails with EPIPE and ends
    // the loop, not the test.
    std::signal(SIGPIPE, SIG_IGN);
    for (std::size_t done = 0; done < bytes.size();) {
        ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return;
        done += static_cast<std::size_t>(put);
    }
}

std::optional<int> WaitChild(pid_t child, std::chrono::milliseconds patience)
{
    const auto deadline = Clock::now() + patience;
    for (;;) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
            return Decode(status);
        if (Clock::now() > deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

Finished RunProgram(const std::vector<std::string>& arguments, const std::string& input,
                    std::chrono::milliseconds patience, bool withErrors)
{
    Finished finished;
    int in = -1, out = -1;
    pid_t child = Spawn(arguments, in, out, withErrors);
    if (child < 0)
        return finished;
    // Input is fed beside the reading: a program that fills its output pipe before it has read all
    // its input would otherwise block, and this process with it.
    std::thread feeder([&] {
        WriteAll(in, input);
        close(in);
    });
    const auto deadline = Clock::now() + patience;
    char buffer[65536];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd readable{out, POLLIN, 0};
        if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0)
            break;
        ssize_t got = read(out, buffer, sizeof buffer);
        if (got <= 0)
            break;
        finished.output.append(buffer, static_cast<std::size_t>(got));
    }
    close(out);
    if (std::optional<int> status = WaitChild(child, std::chrono::seconds(1)))
        finished.status = *status;
    else {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    feeder.join();
    return finished;
}

Running::Running(const std::vector<std::string>& arguments, const std::string& input, bool withErrors)
{
    int in = -1;
    child = Spawn(arguments, in, output, withErrors);
    if (child < 0)
        return;
    WriteAll(in, input);
    close(in);
}

Running::~Running()
{
    if (child > 0 && !status)
        Stop(SIGTERM);
    if (output >= 0)
        close(output);
}

Running::Running(Running&& other) noexcept { *this = std::move(other); }

Running& Running::operator=(Running&& other) noexcept
{
    // After the swap, other holds the old program: in an assignment from a temporary, the
    // temporary's destructor stops it.
    std::swap(child, other.child);
    std::swap(output, other.output);
    std::swap(status, other.status);
    return *this;
}

bool Running::alive()
{
    if (child <= 0 || status)
        return false;
    int raw = 0;
    if (waitpid(child, &raw, WNOHANG) == child) {
        status = Decode(raw);
        return false;
    }
    return true;
}

int Running::Wait(std::chrono::milliseconds patience)
{
    if (!status && child > 0)
        status = WaitChild(child, patience);
    return status.value_or(-1);
}

int Running::Stop(int signal, std::chrono::milliseconds patience)
{
    if (child <= 0)
        return -1;
    // alive() reaps a child that has already ended, so no signal goes to a process id that may be
    // in use again.
    if (alive())
        kill(child, signal);
    if (Wait(patience) == -1) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        status = -1;
    }
    return *status;
}

// Reading one byte at a time leaves what follows the newline in the pipe for the next call: of
// "owning\nsaved\n" the first call takes "owning". An empty result can mean an empty line, the end
// of the output or nothing in time.
std::string Running::ReadLine(std::chrono::milliseconds patience)
{
    std::string line;
    const auto deadline = Clock::now() + patience;
    char byte;
    while (Clock::now() < deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd readable{output, POLLIN, 0};
        if (poll(&readable, 1, static_cast<int>(left.count())) <= 0 || read(output, &byte, 1) != 1)
            break;
        if (byte == '\n')
            break;
        line += byte;
    }
    return line;
}

std::string BinaryDir()
{
    const char* directory = std::getenv("VORBIX_BINARY_DIR");
    return directory ? directory : ".";
}

bool HasProgram(const std::string& name) { return RunProgram({"sh", "-c", "command -v " + name}).status == 0; }

}  // namespace bridgetest
