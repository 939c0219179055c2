// The directories Vorbix keeps for itself. Each is checked through a
// descriptor opened without following a link, so what is checked is what
// is used.
#include "host/files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::host {
namespace {

// Creates one directory, private; an existing one counts as made.
HostResult MakeOneDirectory(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST)
        return HostResult::Success();
    return HostResult::FromErrno();
}

FileDescriptor OpenDirectoryNoFollow(const std::string& path)
{
    return FileDescriptor(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The refusal of a directory that others may write into; no errno of the
// host means that, so it has a value of its own.
constexpr int OpenToOthers = -EACCES;

// Checks an open directory: the user's, and then either made private (group
// and others taken off) or, when the user chose it, refused while others may
// write into it.
HostResult CheckPrivate(int directory, DirectoryUse use)
{
    struct stat status;
    if (::fstat(directory, &status) != 0)
        return HostResult::FromErrno();
    if (status.st_uid != ::geteuid())
        return HostResult::Failure(EPERM);
    if (use == DirectoryUse::Chosen)
        return (status.st_mode & 022) != 0 ? HostResult::Failure(OpenToOthers) : HostResult::Success();
    if ((status.st_mode & 077) != 0 && ::fchmod(directory, 0700) != 0)
        return HostResult::FromErrno();
    return HostResult::Success();
}

const char* Reason(int error)
{
    switch (error) {
    case ELOOP:
        return "it is a symbolic link";
    case ENOTDIR:
        return "it is not a directory";
    case EPERM:
        return "it belongs to another user";
    case OpenToOthers:
        return "other users may write into it";
    default:
        return std::strerror(error);
    }
}

}  // namespace

HostResult CreateDirectories(const std::string& path)
{
    if (path.empty())
        return HostResult::Failure(ENOENT);
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        (void)MakeOneDirectory(path.substr(0, slash));
    if (HostResult made = MakeOneDirectory(path); !made)
        return made;
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
        return HostResult::FromErrno();
    return S_ISDIR(status.st_mode) ? HostResult::Success() : HostResult::Failure(ENOTDIR);
}

HostResult ClaimPrivateDirectory(const std::string& path, FileDescriptor* opened, DirectoryUse use)
{
    FileDescriptor directory = OpenDirectoryNoFollow(path);
    if (!directory && errno == ENOENT) {
        if (HostResult made = CreateDirectories(path); !made && made.error != ENOTDIR)
            return made;
        directory = OpenDirectoryNoFollow(path);
    }
    if (!directory) {
        // O_NOFOLLOW with O_DIRECTORY reports a link to a directory as
        // ENOTDIR on some kernels; tell the two apart.
        int error = errno;
        struct stat status;
        if (::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode))
            error = ELOOP;
        return HostResult::Failure(error);
    }
    if (HostResult checked = CheckPrivate(directory.Get(), use); !checked)
        return checked;
    if (opened)
        *opened = std::move(directory);
    return HostResult::Success();
}

std::string RefusalText(const std::string& path, HostResult result)
{
    return path + ": " + Reason(result.error) + "; not used";
}

bool UsePrivateDirectory(const std::string& path, FileDescriptor* opened, DirectoryUse use)
{
    HostResult claimed = ClaimPrivateDirectory(path, opened, use);
    if (claimed)
        return true;
    static std::mutex reportedMutex;
    static std::set<std::string> reported;
    std::string text = RefusalText(path, claimed);
    std::lock_guard guard(reportedMutex);
    if (reported.insert(text).second)
        std::cerr << program_invocation_short_name << ": " << text << '\n';
    errno = claimed.error == OpenToOthers ? EACCES : claimed.error;
    return false;
}

}  // namespace platform::host
