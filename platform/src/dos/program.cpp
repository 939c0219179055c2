// The program's name and its directory (PROGDIR:, where its icon lives).
#include "dos/host.h"
#include "dos/internal.h"
#include "platform/testing/dos.h"

#include <cstring>

namespace platform {
namespace {

// Guards the three variables below.
std::mutex programMutex;
std::string programName;
std::string programDirectoryPath;
BPTR programDirectory = ZERO;

}  // namespace

std::string ProgramName()
{
    std::lock_guard guard(programMutex);
    return programName;
}

}  // namespace platform

using platform::FailWith;

BPTR GetProgramDir(void)
{
    std::optional<std::string> path = platform::HostPathOf("PROGDIR:");
    std::lock_guard guard(platform::programMutex);
    if (!path)
        return ZERO;
    // The lock follows PROGDIR: when the assign changes; callers never unlock it.
    if (!platform::programDirectory || *path != platform::programDirectoryPath) {
        // The new lock is taken before the old one is released: if it fails, the old lock and its
        // path stay stored, and the next call tries again.
        BPTR lock = Lock(path->c_str(), ACCESS_READ);
        if (!lock)
            return ZERO;
        UnLock(platform::programDirectory);
        platform::programDirectory = lock;
        platform::programDirectoryPath = *path;
    }
    return platform::programDirectory;
}

BOOL GetProgramName(STRPTR buffer, LONG length)
{
    std::string name = platform::ProgramName();
    if (!buffer || length <= 0)
        return FailWith(FALSE, ERROR_LINE_TOO_LONG);
    // Leaves room for the terminator: "Editor" with length 4 copies "Edi" and then fails as too
    // long, with the shortened name still in the buffer.
    size_t copied = std::min(name.size(), static_cast<size_t>(length - 1));
    std::memcpy(buffer, name.data(), copied);
    buffer[copied] = '\0';
    // An empty name means none was set; the buffer holds an empty string by then.
    if (name.empty())
        return FailWith(FALSE, ERROR_OBJECT_WRONG_TYPE);
    if (copied < name.size())
        return FailWith(FALSE, ERROR_LINE_TOO_LONG);
    return TRUE;
}

BOOL SetProgramName(CONST_STRPTR name)
{
    std::lock_guard guard(platform::programMutex);
    // Null clears the name, which GetProgramName then reports as a failure.
    platform::programName = name ? name : "";
    return TRUE;
}

// Keeps what follows the last '/' or ':', so "/usr/bin/Editor" is stored as "Editor".
void SetupProgramFromArgument(CONST_STRPTR argument0) { SetProgramName(argument0 ? FilePart(argument0) : ""); }
