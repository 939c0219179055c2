// The clipboard's shared state file: a counter followed by one fixed-size
// record per unit, read and written in place under an exclusive flock.
#include "clipboard/shared_state.h"

#include "dos/host.h"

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
    std::fill(bytes, bytes + size, 0);
    size_t done = 0;
    while (done < size) {
        ssize_t got = pread(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        done += static_cast<size_t>(got);
    }
}

void WriteAt(int fd, const void* data, size_t size, off_t offset)
{
    const auto* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        ssize_t put = pwrite(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return;
        done += static_cast<size_t>(put);
    }
}

}  // namespace

std::string SharedDirectory(const std::string& runtimeDirectory)
{
    std::string directory = runtimeDirectory + "/clipboard";
    MakePrivateDirectory(directory);
    return directory;
}

LockedState::LockedState(const std::string& sharedDirectory)
{
    std::string path = sharedDirectory + "/state";
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            close(fd);
            fd = -1;
            return;
        }
    }
}

LockedState::~LockedState()
{
    if (fd >= 0)
        close(fd);  // releases the lock
}

UnitRecord LockedState::unit(ULONG unitNumber) const
{
    UnitRecord record;
    if (fd >= 0 && unitNumber < UnitCount)
        ReadAt(fd, &record, sizeof record, RecordOffset(unitNumber));
    return record;
}

void LockedState::setUnit(ULONG unitNumber, const UnitRecord& record)
{
    if (fd >= 0 && unitNumber < UnitCount)
        WriteAt(fd, &record, sizeof record, RecordOffset(unitNumber));
}

LONG LockedState::newId()
{
    LONG counter = 0;
    ReadAt(fd, &counter, sizeof counter, CounterOffset);
    // Ids stay positive: 0 asks for a new clip and -1 marks a finished read.
    counter = counter >= 0x7fffffff || counter < 0 ? 1 : counter + 1;
    WriteAt(fd, &counter, sizeof counter, CounterOffset);
    return counter;
}

bool ProcessAlive(int32_t process) { return process > 0 && (kill(process, 0) == 0 || errno == EPERM); }

}  // namespace platform::clip
