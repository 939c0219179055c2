/*
 * Finds, starts and detects the bridge program, one per display. A lock file in the runtime
 * directory, named after the display, is the shared state: a bridge holds an exclusive flock on it
 * through HoldBridgeLock, and everyone else learns whether one runs by probing that lock.
 * StartBridgeIfNeeded ties the parts together: it checks for a display, probes, looks the program
 * up, spawns it, waits for its first process to end and probes again.
 */
#include "clip/BridgeLauncher.h"
#include "clip/HistoryMoves.h"

#include "HostIo.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace clip {
namespace {

constexpr const char* BridgeProgram = "vorbix-bridge";
constexpr int StartPatienceSteps = 500;  // of 10 ms: five seconds

// An unset variable and an empty one both come back as "", so callers need only test for empty.
std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The displays of the environment a bridge may serve.
std::vector<std::string> Displays()
{
    std::vector<std::string> displays;
    for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY"})
        if (std::string display = Environment(name); !display.empty())
            displays.push_back(display);
    return displays;
}

std::string LockPath(const std::string& display) { return DisplayRuntimePath("vorbix-bridge", display, ".lock"); }

// Opens without O_CREAT, so asking never leaves a lock file behind; a file that is missing or
// cannot be opened counts as no bridge.
bool LockHeld(const std::string& display)
{
    const std::string path = LockPath(display);
    platform::host::FileDescriptor lock(path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!lock)
        return false;
    // A shared lock is refused only while somebody holds the exclusive one. Getting it therefore
    // means no bridge is there, and it goes again when the descriptor is closed.
    if (::flock(lock.Get(), LOCK_SH | LOCK_NB) == 0)
        return false;
    return errno == EWOULDBLOCK;
}

bool IsProgram(const std::string& path)
{
    struct stat status {};
    // The regular file test is needed because X_OK also succeeds for a directory that may be
    // searched.
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string ProgramDirectory()
{
    char path[4096];
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    const std::string program(path, std::size_t(length));
    // "/opt/app/clip" gives "/opt/app", without the slash; callers add it.
    return program.substr(0, program.find_last_of('/'));
}

}  // namespace

// Prefers the program in the same directory; otherwise returns fromHere relative to that
// directory, without checking that anything exists there.
std::string OwnProgram(const char* name, const char* fromHere)
{
    const std::string directory = ProgramDirectory() + "/";
    const std::string beside = directory + name;
    return IsProgram(beside) ? beside : directory + fromHere;
}

namespace {

// The bridge beside the running program, else the first on PATH.
std::string FindBridge()
{
    if (const std::string beside = ProgramDirectory() + "/" + BridgeProgram; IsProgram(beside))
        return beside;
    const std::string path = Environment("PATH");
    // For "/usr/bin:/bin" the parts are 0 to 8 and 9 to 13; start then becomes 14, past the size
    // of 13, and the loop ends.
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find(':', start), path.size());
        const std::string directory = path.substr(start, end - start);
        // Empty and relative entries are passed over, as they would depend on the current
        // directory.
        if (!directory.empty() && directory.front() == '/' && IsProgram(directory + "/" + BridgeProgram))
            return directory + "/" + BridgeProgram;
        start = end + 1;
    }
    return {};
}

// Runs the program with nothing on its standard input, none of our other
// descriptors, and the signals as a new program has them.
pid_t Spawn(const std::string& program)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // Ignored signals stay ignored across an exec, and so does the blocked mask; both are reset so
    // that the child can be ended normally.
    for (int signal : {SIGINT, SIGTERM, SIGPIPE, SIGCHLD, SIGHUP})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Without these flags the mask and the default set given above would not be applied.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> arguments = {const_cast<char*>(program.c_str()), nullptr};
    pid_t child = -1;
    // posix_spawn returns the error number itself; a failure is turned into -1, which
    // StartBridgeIfNeeded tests.
    if (posix_spawn(&child, program.c_str(), &actions, &attributes, arguments.data(), environ) != 0)
        child = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

// The bridge's first process ends once it has taken the display (its
// second one stays) or found another bridge there.
void WaitForStart(pid_t child)
{
    for (int step = 0; step < StartPatienceSteps; ++step) {
        // Returns 0 while the child still runs. Collecting it here also keeps it from staying a
        // zombie, and an error such as ECHILD ends the wait, as there is nothing left to wait for.
        const pid_t ended = ::waitpid(child, nullptr, WNOHANG);
        if (ended == child || (ended < 0 && errno != EINTR))
            return;
        struct timespec pause = {0, 10'000'000};
        nanosleep(&pause, nullptr);
    }
}

}  // namespace

std::string DisplayRuntimePath(const char* program, const std::string& display, const char* suffix)
{
    const std::string directory = HostDirectoryOf("T:");
    if (directory.empty())
        return {};
    // Display ":0" with program "vorbix-bridge" and suffix ".lock" gives "vorbix-bridge-_0.lock".
    // A slash becomes "_" too, so a display given as a path still makes a single file name.
    std::string name = display;
    for (char& character : name)
        if (!std::isalnum(static_cast<unsigned char>(character)) && character != '-' && character != '.')
            character = '_';
    return directory + "/" + program + "-" + name + suffix;
}

bool DisplayPresent() { return !Displays().empty(); }

bool BridgeRunning()
{
    for (const std::string& display : Displays())
        if (LockHeld(display))
            return true;
    return false;
}

bool StartBridgeIfNeeded()
{
    if (!DisplayPresent() || Environment("VORBIX_START_BRIDGE") == "0")
        return false;
    if (BridgeRunning())
        return true;
    const std::string program = FindBridge();
    const pid_t child = program.empty() ? -1 : Spawn(program);
    if (child < 0)
        return false;
    WaitForStart(child);
    // The lock decides, not the child's exit status: a child that ended because another bridge was
    // there first is a success as well.
    return BridgeRunning();
}

// The lock lasts as long as the returned descriptor stays open, so the caller must keep it for the
// whole life of the bridge. On failure the descriptor is empty and error says why.
platform::host::FileDescriptor HoldBridgeLock(const std::string& display, std::string& error, bool* heldByAnother)
{
    const std::string path = LockPath(display);
    if (path.empty()) {
        error = "no runtime directory (T:) for the bridge's lock";
        return {};
    }
    // A file left by an earlier bridge is simply opened again; the flock on it counts, not its
    // existence.
    platform::host::FileDescriptor lock(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!lock) {
        error = HostError("cannot make " + path);
        return {};
    }
    if (::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) {
        // Written only when the lock itself fails, so the caller sets its own starting value. It
        // tells a running bridge from a real error.
        if (heldByAnother)
            *heldByAnother = errno == EWOULDBLOCK;
        error = errno == EWOULDBLOCK ? "another bridge holds " + path : HostError("cannot lock " + path);
        return {};
    }
    return lock;
}

unsigned BridgeClipUnit() { return unsigned(CurrentHistory().clipUnit); }

}  // namespace clip
