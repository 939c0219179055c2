// Files made under a temporary name and renamed into place, and the atomic
// replacement of a whole file built on them.
#include "host/files.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::host {
namespace {

constexpr int TemporaryNameAttempts = 64;

std::string DirectoryOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name no file is likely to have yet: ".<base>.<random>".
std::string TemporaryNameFor(const std::string& base)
{
    static std::atomic<unsigned> sequence{0};
    unsigned random = 0;
    if (getrandom(&random, sizeof random, GRND_NONBLOCK) != sizeof random)
        random = static_cast<unsigned>(getpid()) * 2654435761u;
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x%04x", random, ++sequence & 0xffffu);
    return "." + base + suffix;
}

// The path the file should be replaced at: for Follow, the file a link names.
std::string ReplacedPath(const std::string& path, LinkAtTarget links)
{
    if (links == LinkAtTarget::Follow) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) != nullptr)
            return resolved;
    }
    return path;
}

// The permission bits of the regular file at name, or 0600 for a new file.
mode_t PermissionsOf(int directory, const std::string& name)
{
    struct stat status;
    if (::fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode))
        return status.st_mode & 07777;
    return 0600;
}

}  // namespace

std::optional<StagedFile> StagedFile::Create(int directory, std::string name)
{
    StagedFile staged;
    staged.file =
        FileDescriptor(::openat(directory, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!staged.file)
        return std::nullopt;
    staged.directory = directory;
    staged.name = std::move(name);
    return staged;
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : file(std::move(other.file)), directory(other.directory), name(std::move(other.name))
{
    other.name.clear();
}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept
{
    if (this != &other) {
        Discard();
        file = std::move(other.file);
        directory = other.directory;
        name = std::move(other.name);
        other.name.clear();
    }
    return *this;
}

StagedFile::~StagedFile() { Discard(); }

HostResult StagedFile::CommitTo(int targetDirectory, const std::string& target)
{
    if (HostResult closed = file.Close(); !closed)
        return closed;
    if (::renameat(directory, name.c_str(), targetDirectory, target.c_str()) != 0)
        return HostResult::FromErrno();
    name.clear();
    return HostResult::Success();
}

void StagedFile::Discard()
{
    (void)file.Close();
    if (!name.empty())
        ::unlinkat(directory, name.c_str(), 0);
    name.clear();
}

HostResult SyncDirectory(int directory)
{
    // Some file systems cannot sync a directory; their renames last anyway.
    if (::fsync(directory) != 0 && errno != EINVAL)
        return HostResult::FromErrno();
    return HostResult::Success();
}

HostResult ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes, LinkAtTarget links)
{
    // A link planted after this check is still only replaced by the rename,
    // never written through.
    struct stat status;
    if (links == LinkAtTarget::Refuse && ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode))
        return HostResult::Failure(ELOOP);
    std::string target = ReplacedPath(path, links);
    std::string base = BaseNameOf(target);
    FileDescriptor directory(::open(DirectoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory)
        return HostResult::FromErrno();
    std::optional<StagedFile> staged;
    for (int attempt = 0; !staged && attempt < TemporaryNameAttempts; ++attempt) {
        staged = StagedFile::Create(directory.Get(), TemporaryNameFor(base));
        if (!staged && errno != EEXIST)
            return HostResult::FromErrno();
    }
    if (!staged)
        return HostResult::Failure(EEXIST);
    if (HostResult written = WriteAll(staged->Descriptor(), bytes); !written)
        return written;
    if (::fchmod(staged->Descriptor(), PermissionsOf(directory.Get(), base)) != 0 || ::fsync(staged->Descriptor()) != 0)
        return HostResult::FromErrno();
    if (HostResult committed = staged->CommitTo(directory.Get(), base); !committed)
        return committed;
    return SyncDirectory(directory.Get());
}

}  // namespace platform::host
