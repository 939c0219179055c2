// The clipboard's shared state file: a counter followed by one fixed-size
// record per unit, read and written in place under an exclusive flock.
#include "clipboard/shared_state.h"

#include "dos/host.h"
#include "host/files.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform::clip {
namespace {

constexpr off_t CounterOffset = 0;

off_t RecordOffset(ULONG unitNumber) { return static_cast<off_t>(sizeof(LONG) + unitNumber * sizeof(UnitRecord)); }

// Reads exactly size bytes at offset; a missing part (a new file) reads as zero.
void ReadAt(int fd, void* data, size_t size, off_t offset)
{
    auto* bytes = static_cast<char*>(data);
    std::optional<size_t> count = host::ReadAllAt(fd, bytes, size, static_cast<uint64_t>(offset));
    std::fill(bytes + (count ? *count : 0), bytes + size, 0);
}

void WriteAt(int fd, const void* data, size_t size, off_t offset)
{
    (void)host::WriteAllAt(fd, data, size, static_cast<uint64_t>(offset));
}

}  // namespace

std::optional<std::string> SharedDirectory()
{
    std::optional<std::string> runtimeDirectory = RuntimeDirectory();
    if (!runtimeDirectory)
        return std::nullopt;
    std::string directory = *runtimeDirectory + "/clipboard";
    if (!host::UsePrivateDirectory(directory))
        return std::nullopt;
    return directory;
}

LockedState::LockedState(const std::string& sharedDirectory)
{
    std::string path = sharedDirectory + "/state";
    file = host::OpenPrivateFile(path, O_RDWR | O_CREAT);
    while (file && flock(file.Get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            file = host::FileDescriptor();
    }
}

UnitRecord LockedState::unit(ULONG unitNumber) const
{
    UnitRecord record;
    if (file && unitNumber < UnitCount)
        ReadAt(file.Get(), &record, sizeof record, RecordOffset(unitNumber));
    return record;
}

void LockedState::setUnit(ULONG unitNumber, const UnitRecord& record)
{
    if (file && unitNumber < UnitCount)
        WriteAt(file.Get(), &record, sizeof record, RecordOffset(unitNumber));
}

LONG LockedState::newId()
{
    LONG counter = 0;
    ReadAt(file.Get(), &counter, sizeof counter, CounterOffset);
    // Ids stay positive: 0 asks for a new clip and -1 marks a finished read.
    counter = counter >= 0x7fffffff || counter < 0 ? 1 : counter + 1;
    WriteAt(file.Get(), &counter, sizeof counter, CounterOffset);
    return counter;
}

bool ProcessAlive(int32_t process) { return process > 0 && (kill(process, 0) == 0 || errno == EPERM); }

}  // namespace platform::clip
