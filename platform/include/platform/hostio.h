// Host file I/O shared by the platform and the tools: an owner for a file
// descriptor, complete writes, and the atomic replacement of a file.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace platform::host {

// What a host call came to: success, or the errno it failed with.
struct [[nodiscard]] HostResult {
    int error = 0;

    explicit operator bool() const { return error == 0; }
    static HostResult Success() { return {}; }
    static HostResult Failure(int error) { return {error != 0 ? error : EIO}; }
    // A failure carrying the current errno.
    static HostResult FromErrno();
};

// An open host file descriptor, closed with its owner.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor) : descriptor(descriptor) {}
    FileDescriptor(FileDescriptor&& other) noexcept : descriptor(other.Release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    int Get() const { return descriptor; }
    explicit operator bool() const { return descriptor >= 0; }
    // Gives the descriptor up without closing it.
    int Release();
    // Closes now, reporting whether the data reached the file system.
    HostResult Close();

private:
    int descriptor = -1;
};

// Writes all of bytes at the descriptor's position, going on after short
// writes and interruptions.
HostResult WriteAll(int descriptor, std::span<const std::uint8_t> bytes);

enum class LinkAtTarget {
    Replace,  // a link at the path is replaced by the new file
    Follow,   // the file a link at the path names is replaced
    Refuse,   // a link at the path fails the call (ELOOP); nothing is written
};

// Replaces the file at path with bytes: a temporary file in the same
// directory, created exclusively and never through a link, is written,
// synced and renamed over path, and the directory is synced. The file keeps
// the permission bits of the one it replaces; a new file is private (0600).
// On any failure the temporary file is removed and path is untouched.
HostResult ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes,
                       LinkAtTarget links = LinkAtTarget::Replace);

}  // namespace platform::host
