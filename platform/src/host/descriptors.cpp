// Descriptors and the loops around read and write that every host file of
// the platform goes through.
#include "host/files.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::host {
namespace {

// Calls writeFrom(bytes done so far) until length bytes are written.
template <typename Write>
HostResult WriteInFull(std::size_t length, Write writeFrom)
{
    // Counts finished bytes, so a short write resumes behind them. A length of zero succeeds
    // without calling writeFrom.
    std::size_t done = 0;
    while (done < length) {
        ssize_t count = writeFrom(done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return HostResult::FromErrno();
        // A write that makes no progress would otherwise repeat forever.
        if (count == 0)
            return HostResult::Failure(EIO);
        done += static_cast<std::size_t>(count);
    }
    return HostResult::Success();
}

}  // namespace

HostResult HostResult::FromErrno() { return Failure(errno); }

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept
{
    // Without this check, self-assignment would close the descriptor it is meant to keep.
    if (this != &other) {
        (void)Close();
        // Release leaves the source at -1, so just one object closes the descriptor.
        descriptor = other.Release();
    }
    return *this;
}

FileDescriptor::~FileDescriptor() { (void)Close(); }

int FileDescriptor::Release()
{
    int released = descriptor;
    descriptor = -1;
    return released;
}

HostResult FileDescriptor::Close()
{
    // An empty or already closed object succeeds, which lets the destructor run after an explicit
    // Close.
    if (descriptor < 0)
        return HostResult::Success();
    // Linux frees the descriptor even when close fails, so it is never retried.
    int result = ::close(Release());
    // An interrupted close counts as success because the descriptor is gone anyway.
    return result == 0 || errno == EINTR ? HostResult::Success() : HostResult::FromErrno();
}

HostResult WriteAll(int descriptor, std::span<const std::uint8_t> bytes)
{
    return WriteInFull(bytes.size(),
                       [&](std::size_t done) { return ::write(descriptor, bytes.data() + done, bytes.size() - done); });
}

HostResult WriteAllAt(int descriptor, const void* data, std::size_t length, std::uint64_t offset)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return WriteInFull(length, [&](std::size_t done) {
        // If 4 of 10 bytes at offset 100 are written, the next call writes 6 at 104. The
        // descriptor's own file position is not moved.
        return ::pwrite(descriptor, bytes + done, length - done, static_cast<off_t>(offset + done));
    });
}

std::optional<std::size_t> ReadAllAt(int descriptor, void* data, std::size_t length, std::uint64_t offset)
{
    auto* bytes = static_cast<std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < length) {
        ssize_t count = ::pread(descriptor, bytes + done, length - done, static_cast<off_t>(offset + done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::nullopt;
        // Zero means the end of the file, so the caller gets a short count rather than an error.
        if (count == 0)
            break;
        done += static_cast<std::size_t>(count);
    }
    return done;
}

FileDescriptor OpenRegularFile(const std::string& path, int extraFlags)
{
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | extraFlags));
    struct stat status;
    // The type is checked on the open descriptor, not the path, so a file swapped in later cannot
    // change the answer.
    if (!file || ::fstat(file.Get(), &status) != 0)
        return FileDescriptor();
    if (!S_ISREG(status.st_mode)) {
        errno = ENXIO;
        return FileDescriptor();
    }
    // Reads of a regular file never wait anyway; the flag only kept the open
    // from waiting for a FIFO's writer.
    int flags = ::fcntl(file.Get(), F_GETFL);
    if (flags >= 0)
        (void)::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK);
    return file;
}

std::optional<std::vector<std::uint8_t>> ReadFile(const std::string& path, std::size_t maxSize)
{
    FileDescriptor file = OpenRegularFile(path);
    struct stat status;
    // The size limit is tested before the buffer is allocated.
    if (!file || ::fstat(file.Get(), &status) != 0 || status.st_size < 0 ||
        static_cast<std::uint64_t>(status.st_size) > maxSize)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.st_size));
    // Reading stops at the size seen by fstat, so bytes appended meanwhile are left out.
    std::optional<std::size_t> count = ReadAllAt(file.Get(), bytes.data(), bytes.size(), 0);
    if (!count)
        return std::nullopt;
    bytes.resize(*count);  // the file shrank while we read it
    return bytes;
}

FileDescriptor OpenPrivateFile(const std::string& path, int flags)
{
    // The mode matters only when flags contain O_CREAT; an existing file keeps its permissions.
    return FileDescriptor(::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0600));
}

}  // namespace platform::host
