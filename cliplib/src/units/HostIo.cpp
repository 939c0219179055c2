#include "HostIo.h"

#include <platform/dos.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace clip {

namespace {

constexpr std::size_t HostPathLength = 4096;

bool IsSeekableFile(int input)
{
    struct stat status {};
    return fstat(input, &status) == 0 && S_ISREG(status.st_mode) && lseek(input, 0, SEEK_CUR) >= 0;
}

}  // namespace

std::string HostDirectoryOf(const char* amigaPath)
{
    BPTR lock = Lock(amigaPath, ACCESS_READ);
    if (!lock)
        return {};
    std::vector<char> path(HostPathLength);
    const bool named = NameFromLock(lock, path.data(), LONG(path.size()));
    UnLock(lock);
    return named ? std::string(path.data()) : std::string();
}

std::int64_t ReadInput(int input, std::span<std::uint8_t> buffer)
{
    return ReadUntilFull(buffer.size(), [&](std::size_t done) {
        ssize_t got;
        while ((got = read(input, buffer.data() + done, buffer.size() - done)) < 0 && errno == EINTR) {
        }
        return std::int64_t(got);
    });
}

bool WriteOutput(int output, std::span<const std::uint8_t> bytes)
{
    const platform::host::HostResult result = platform::host::WriteAll(output, bytes);
    errno = result.error;
    return bool(result);
}

std::string HostError(const std::string& what) { return what + ": " + std::strerror(errno); }

bool InputReplay::Begin(int input, Bytes consumed, TransferReport& report)
{
    input_ = input;
    if (IsSeekableFile(input)) {
        start_ = std::uint64_t(lseek(input, 0, SEEK_CUR)) - consumed.size();
        length_ = consumed.size();
        return true;
    }
    // The spool lies beside the clips, on their file system, which has room
    // for a clip of this size; T: is often memory. A file without a name is
    // never listed as a unit's clip and goes with its descriptor.
    const std::string directory = HostDirectoryOf("CLIPS:");
    spool_ = platform::host::FileDescriptor(
        directory.empty() ? -1 : open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (!spool_) {
        report = {Failure::InputOutput, HostError("cannot make a spool file beside the clips"), {}};
        return false;
    }
    return Record(consumed, report);
}

bool InputReplay::Record(Bytes bytes, TransferReport& report)
{
    length_ += spool_ ? 0 : bytes.size();
    if (!spool_)
        return true;
    if (!WriteOutput(spool_.Get(), bytes)) {
        report = {Failure::InputOutput, HostError("cannot write the spool file beside the clips"), {}};
        return false;
    }
    length_ += bytes.size();
    return true;
}

bool InputReplay::Replay(const std::function<bool(Bytes)>& each, TransferReport& report)
{
    const int source = spool_ ? spool_.Get() : input_;
    std::vector<std::uint8_t> block(TransferBlock);
    for (std::uint64_t done = 0; done < length_;) {
        const std::size_t wanted = std::size_t(std::min<std::uint64_t>(block.size(), length_ - done));
        const ssize_t got = pread(source, block.data(), wanted, off_t(start_ + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            report = {Failure::InputOutput,
                      got < 0 ? HostError("cannot read the input again") : "the input shrank while it was read",
                      {}};
            return false;
        }
        if (!each(Bytes(block.data(), std::size_t(got))))
            return false;
        done += std::uint64_t(got);
    }
    return true;
}

}  // namespace clip
