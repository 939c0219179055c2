// The platform's own host file I/O, beside what the tools share through
// platform/hostio.h: positioned reads and writes, files that are never
// reached through a link, files staged under a temporary name, and the
// directories that must be private to the user.
#pragma once

#include "platform/hostio.h"

#include <optional>
#include <string>
#include <vector>

namespace platform::host {

// Writes all length bytes at offset, going on after short writes.
HostResult WriteAllAt(int descriptor, const void* data, std::size_t length, std::uint64_t offset);

// Reads up to length bytes at offset, fewer only at the end of the file;
// nullopt, with errno set, on an error.
std::optional<std::size_t> ReadAllAt(int descriptor, void* data, std::size_t length, std::uint64_t offset);

// Opens a regular file for reading without ever blocking on a FIFO or a
// device; anything else fails (errno ENXIO for a file that is not regular).
// extraFlags add to the open's (O_NOFOLLOW: a link fails with ELOOP).
FileDescriptor OpenRegularFile(const std::string& path, int extraFlags = 0);

// The bytes of a regular file of at most maxSize bytes; nullopt when it is
// missing, unreadable, not a regular file or larger.
std::optional<std::vector<std::uint8_t>> ReadFile(const std::string& path, std::size_t maxSize);

// Opens a file of ours with the open flags given; a link at path is never
// followed (ELOOP) and a file it creates is private (0600).
FileDescriptor OpenPrivateFile(const std::string& path, int flags);

// A file written under a name of its own in a directory and then renamed
// into place. Until then it is removed again when its owner goes.
class StagedFile {
public:
    // Creates name in the open directory (kept open by the caller while the
    // file lives) exclusively, never through a link, mode 0600; nullopt with
    // errno set when it cannot.
    static std::optional<StagedFile> Create(int directory, std::string name);
    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&& other) noexcept;
    ~StagedFile();

    int Descriptor() const { return file.Get(); }
    const std::string& Name() const { return name; }
    // Closes the file and renames it onto target (a path, relative to
    // targetDirectory); afterwards there is nothing left to remove.
    HostResult CommitTo(int targetDirectory, const std::string& target);
    // Closes and removes the file now.
    void Discard();

private:
    StagedFile() = default;

    FileDescriptor file;
    int directory = -1;
    std::string name;
};

// Syncs a directory, so that a rename in it lasts.
HostResult SyncDirectory(int directory);

// Creates a directory and its missing parents, each private to the user
// (0700); an existing one is used as it is.
HostResult CreateDirectories(const std::string& path);

enum class DirectoryUse {
    Own,     // a directory of Vorbix's own: open to others, it is tightened
    Chosen,  // one the user named instead: open to others, it is refused
};

// Makes path a directory of the user's own: created 0700 (with its missing
// parents) when absent, tightened to 0700 when it is the user's and open to
// others (refused when the user chose it and others may write into it). A
// link (ELOOP), anything but a directory (ENOTDIR) or a directory of another
// user (EPERM) is refused. The checked directory is left open in opened when
// one is given.
HostResult ClaimPrivateDirectory(const std::string& path, FileDescriptor* opened = nullptr,
                                 DirectoryUse use = DirectoryUse::Own);

// ClaimPrivateDirectory, with a refusal reported once on standard error,
// naming the path and the reason.
bool UsePrivateDirectory(const std::string& path, FileDescriptor* opened = nullptr,
                         DirectoryUse use = DirectoryUse::Own);

// The text of such a refusal: "<path>: <reason>; not used".
std::string RefusalText(const std::string& path, HostResult result);

}  // namespace platform::host
