// SystemTagList: our shell runner. The line is split with AmigaDOS quoting,
// the command resolved, and a host program started directly with
// posix_spawn, never through a host shell, so nothing in an argument can run
// anything else.
#include "dos/commands.h"
#include "dos/host.h"
#include "dos/internal.h"
#include "platform/exec.h"
#include "platform/testing/dos.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

struct Capture {
    bool active = false;
    LONG exitCode = 0;
    std::vector<Testing_CommandRun> runs;
};

std::mutex captureMutex;
Capture capture;

// Whether runs are being captured; records the run when they are.
bool Captured(const ResolvedCommand& command, const std::string& directory, LONG& exitCode)
{
    std::lock_guard guard(captureMutex);
    if (!capture.active)
        return false;
    capture.runs.push_back({command.arguments, directory, command.kind != CommandKind::Unknown});
    exitCode = capture.exitCode;
    return true;
}

struct ShellStreams {
    BPTR input = ZERO;
    BPTR output = ZERO;
    bool asynchronous = false;
};

ShellStreams StreamsFrom(const TagItem* tags)
{
    ShellStreams streams;
    streams.input = reinterpret_cast<BPTR>(GetTagData(SYS_Input, 0, tags));
    streams.output = reinterpret_cast<BPTR>(GetTagData(SYS_Output, 0, tags));
    streams.asynchronous = GetTagData(SYS_Asynch, FALSE, tags) != FALSE;
    return streams;
}

// An asynchronous command's handles are ours to close once it has started.
void ReleaseStreams(const ShellStreams& streams)
{
    if (!streams.asynchronous)
        return;
    Close(streams.input);
    if (streams.output != streams.input)
        Close(streams.output);
}

class SpawnSetup {
public:
    SpawnSetup(const std::string& directory, const ShellStreams& streams)
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
        if (int input = FileDescriptor(streams.input); input >= 0)
            posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
        if (int output = FileDescriptor(streams.output); output >= 0)
            posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
        // The child starts with no signal blocked and the usual dispositions,
        // whatever this process's threads do with them.
        sigset_t signals;
        sigemptyset(&signals);
        posix_spawnattr_setsigmask(&attributes, &signals);
        sigaddset(&signals, SIGPIPE);
        sigaddset(&signals, SIGINT);
        sigaddset(&signals, SIGQUIT);
        sigaddset(&signals, SIGTERM);
        posix_spawnattr_setsigdefault(&attributes, &signals);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

// The child's wait status, or -1 with errno set.
int ReapChild(pid_t child)
{
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return status;
}

LONG ExitCodeOf(int status)
{
    if (status < 0)
        return FailWithErrno(RETURN_FAIL);
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return RETURN_FAIL;  // ended by a signal
}

// Waits for a command run synchronously through the task's Wait, while a
// thread reaps the child and signals the task: a task that shows windows
// keeps drawing them meanwhile (its wait hook runs the display), and they
// take no input. Without a free signal the task blocks in waitpid.
LONG WaitForChild(pid_t child)
{
    BYTE bit = AllocSignal(-1);
    if (bit < 0)
        return ExitCodeOf(ReapChild(child));
    Task* task = FindTask(nullptr);
    int status = 0;
    int reapError = 0;
    std::thread reaper([&] {
        status = ReapChild(child);
        reapError = errno;
        Signal(task, 1UL << bit);
    });
    Wait(1UL << bit);
    reaper.join();
    FreeSignal(bit);
    errno = reapError;
    return ExitCodeOf(status);
}

LONG RunProgram(const std::vector<std::string>& arguments, const std::string& directory, const ShellStreams& streams)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    int error;
    {
        SpawnSetup setup(directory, streams);
        error = posix_spawn(&child, argv[0], &setup.actions, &setup.attributes, argv.data(), environ);
    }
    ReleaseStreams(streams);
    if (error != 0)
        return FailWith(-1, DosErrorFromErrno(error));
    if (streams.asynchronous) {
        std::thread([child] { ReapChild(child); }).detach();
        return RETURN_OK;
    }
    return WaitForChild(child);
}

AliasTable CurrentAliases()
{
    AliasTable aliases = DefaultAliases();
    ApplyUserFile(AliasFilePath(), [&](std::string_view text) { return ApplyAliasFile(aliases, text); });
    return aliases;
}

// A command line resolved against the assigns, aliases and PATH of now,
// with the tables its context points into.
struct CurrentResolution {
    std::shared_ptr<const AssignTable> assigns = CurrentAssigns();
    AliasTable aliases = CurrentAliases();
    CommandContext context;
    ResolvedCommand command;

    explicit CurrentResolution(const CommandLine& line)
    {
        const char* searchPath = std::getenv("PATH");
        context = {assigns.get(), &aliases, CurrentDirectoryPath(), searchPath ? searchPath : "",
                   ExecutableDirectory()};
        command = ResolveCommand(line.items, context);
    }
    CurrentResolution(const CurrentResolution&) = delete;
    CurrentResolution& operator=(const CurrentResolution&) = delete;
};

LONG RunLine(const CommandLine& line, const ShellStreams& streams)
{
    CurrentResolution resolution(line);
    const CommandContext& context = resolution.context;
    ResolvedCommand& command = resolution.command;
    LONG exitCode = 0;
    bool captured = Captured(command, context.currentDirectory, exitCode);
    switch (command.kind) {
    case CommandKind::Builtin: {
        int output = FileDescriptor(streams.output);
        exitCode = RunBuiltinCommand(command.arguments[0], command.builtinItems, output >= 0 ? output : STDOUT_FILENO);
        ReleaseStreams(streams);
        return exitCode;
    }
    case CommandKind::Unknown:
        if (captured)
            return exitCode;
        ReleaseStreams(streams);
        std::cerr << line.items[0].text << ": Unknown command\n";
        return FailWith(RETURN_FAIL, ERROR_OBJECT_NOT_FOUND);
    case CommandKind::Program:
        if (captured) {
            ReleaseStreams(streams);
            return exitCode;
        }
        return RunProgram(command.arguments, context.currentDirectory, streams);
    }
    return RETURN_FAIL;
}

}  // namespace

}  // namespace platform

using platform::FailWith;

LONG SystemTagList(CONST_STRPTR command, const struct TagItem* tags)
{
    platform::ShellStreams streams = platform::StreamsFrom(tags);
    if (!command) {
        platform::ReleaseStreams(streams);
        return FailWith(-1, ERROR_REQUIRED_ARG_MISSING);
    }
    platform::CommandLine line = platform::SplitCommandLine(command);
    if (line.error) {
        platform::ReleaseStreams(streams);
        std::cerr << "Shell: " << platform::DosErrorText(line.error) << '\n';
        return FailWith(RETURN_FAIL, line.error);
    }
    if (line.items.empty()) {
        platform::ReleaseStreams(streams);
        return RETURN_OK;
    }
    return platform::RunLine(line, streams);
}

BOOL MissingCommandProgram(CONST_STRPTR commandLine, STRPTR program, LONG programSize, STRPTR package, LONG packageSize)
{
    if (!commandLine || !program || !package || programSize <= 0 || packageSize <= 0)
        return FALSE;
    platform::CommandLine line = platform::SplitCommandLine(commandLine);
    if (line.error || line.items.empty())
        return FALSE;
    platform::CurrentResolution resolution(line);
    if (resolution.command.kind != platform::CommandKind::Unknown || resolution.command.arguments.empty())
        return FALSE;
    // Only an alias names a program the line does not spell out itself.
    const std::string& missing = resolution.command.arguments.front();
    const char* bringer = platform::PackageBringing(missing);
    if (!bringer || platform::SameName(missing, line.items.front().text))
        return FALSE;
    std::snprintf(program, static_cast<size_t>(programSize), "%s", missing.c_str());
    std::snprintf(package, static_cast<size_t>(packageSize), "%s", bringer);
    return TRUE;
}

void Testing_CaptureCommands(LONG exitCode)
{
    std::lock_guard guard(platform::captureMutex);
    platform::capture = {true, exitCode, {}};
}

std::vector<Testing_CommandRun> Testing_CapturedCommands()
{
    std::lock_guard guard(platform::captureMutex);
    return platform::capture.runs;
}

void Testing_ResetDos()
{
    {
        std::lock_guard guard(platform::captureMutex);
        platform::capture = {};
    }
    Testing_ResetAssigns();
    Testing_SetExecutableDirectory(nullptr);
    SetProgramName(nullptr);
    CurrentDir(ZERO);
    SetIoErr(0);
}
