// The host directories dos stands on: the user's home, the private runtime
// directory and the executable's directory.
#include "dos/host.h"
#include "dos/internal.h"
#include "host/files.h"
#include "platform/testing/dos.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Turns environment variables, the password database and /proc into absolute host paths for
// configuration, data, cache and runtime files. A variable is taken only when it starts with '/',
// so a relative value never ties a result to the current directory. Apart from
// MakePrivateDirectory and RuntimeDirectory, which create what they are given or find, the
// functions compute a path and leave the disk alone. The executable directory can be overridden,
// and that override is shared state guarded by this mutex.
std::mutex executableMutex;
std::string executableOverride;

// Mode 0700 passes; 0750 fails, since 0750 & 077 leaves 050.
bool IsPrivateDirectoryOfUser(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == geteuid() &&
           (status.st_mode & 077) == 0;
}

std::string HostName()
{
    char name[HOST_NAME_MAX + 1] = {};
    // The zeroed last byte is kept out of the call, so a truncated name still ends.
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return "localhost";
    return name;
}

}  // namespace

std::string HomeDirectory()
{
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return TidyHostPath(home);
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    // A user without an entry gives 0 with found null, hence both tests. The strings of entry live
    // in buffer and die with this call.
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
        return TidyHostPath(found->pw_dir);
    return "/";
}

bool MakePrivateDirectory(const std::string& hostPath)
{
    std::string path = TidyHostPath(hostPath);
    return path.starts_with("/") && host::CreateDirectories(path);
}

std::string XdgDirectory(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    if (value && value[0] == '/')
        return TidyHostPath(value);
    return HomeDirectory() + fallback;
}

std::string ConfigDirectory() { return XdgDirectory("XDG_CONFIG_HOME", "/.config") + "/vorbix"; }

std::string RuntimeDirectoryPath()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && IsPrivateDirectoryOfUser(runtime))
        return TidyHostPath(runtime) + "/vorbix";
    // The host name keeps machines that share one home directory apart.
    return XdgDirectory("XDG_CACHE_HOME", "/.cache") + "/vorbix/runtime-" + HostName();
}

std::optional<std::string> RuntimeDirectory()
{
    std::string path = RuntimeDirectoryPath();
    if (!host::UsePrivateDirectory(path))
        return std::nullopt;
    return path;
}

std::string DataDirectory() { return XdgDirectory("XDG_DATA_HOME", "/.local/share") + "/vorbix"; }

std::string ExecutableDirectory()
{
    {
        std::lock_guard guard(executableMutex);
        if (!executableOverride.empty())
            return executableOverride;
    }
    char buffer[PATH_MAX];
    // readlink adds no terminator, so the string is built from the length.
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return CurrentDirectoryPath();
    return HostParent(std::string(buffer, static_cast<size_t>(length)));
}

}  // namespace platform

void Testing_SetExecutableDirectory(CONST_STRPTR hostDirectory)
{
    std::lock_guard guard(platform::executableMutex);
    platform::executableOverride = hostDirectory ? platform::TidyHostPath(hostDirectory) : std::string();
}
