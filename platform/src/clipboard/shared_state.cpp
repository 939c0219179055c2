// The clipboard's shared state file: a counter followed by one fixed-size
// record per unit, read and written in place under an exclusive flock.
#include "clipboard/shared_state.h"

#include "clipboard/unit_moves.h"

#include "dos/host.h"
#include "host/files.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>

namespace platform::clip {
namespace {

constexpr off_t CounterOffset = 0;
constexpr int StartTimeField = 22;
constexpr size_t StatFileLimit = 4096;

// The first four fields of a unit's record, as the file holds them. The start
// times follow all the records, so that a file from before they were kept
// reads them as unknown.
struct StoredRecord {
    LONG clipId;
    LONG writeId;
    int32_t postProcess;
    LONG postId;
};

off_t RecordOffset(ULONG unitNumber) { return static_cast<off_t>(sizeof(LONG) + unitNumber * sizeof(StoredRecord)); }

off_t StartTimeOffset(ULONG unitNumber)
{
    return RecordOffset(UnitCount) + static_cast<off_t>(unitNumber * sizeof(uint64_t));
}

// One byte per unit after the start times: 1 when its clip was moved there.
off_t MovedOffset(ULONG unitNumber) { return StartTimeOffset(UnitCount) + static_cast<off_t>(unitNumber); }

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

LockedState::LockedState(const std::string& sharedDirectory) : sharedDirectory(sharedDirectory)
{
    std::string path = sharedDirectory + "/state";
    file = host::OpenPrivateFile(path, O_RDWR | O_CREAT);
    while (file && flock(file.Get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            file = host::FileDescriptor();
    }
    if (file)
        FinishUnitMoves(*this);
}

UnitRecord LockedState::unit(ULONG unitNumber) const
{
    UnitRecord record;
    if (!file || unitNumber >= UnitCount)
        return record;
    StoredRecord stored;
    ReadAt(file.Get(), &stored, sizeof stored, RecordOffset(unitNumber));
    ReadAt(file.Get(), &record.postStarted, sizeof record.postStarted, StartTimeOffset(unitNumber));
    unsigned char moved = 0;
    ReadAt(file.Get(), &moved, sizeof moved, MovedOffset(unitNumber));
    record.moved = moved != 0;
    record.clipId = stored.clipId;
    record.writeId = stored.writeId;
    record.postProcess = stored.postProcess;
    record.postId = stored.postId;
    return record;
}

void LockedState::setUnit(ULONG unitNumber, const UnitRecord& record)
{
    if (!file || unitNumber >= UnitCount)
        return;
    StoredRecord stored = {record.clipId, record.writeId, record.postProcess, record.postId};
    WriteAt(file.Get(), &stored, sizeof stored, RecordOffset(unitNumber));
    WriteAt(file.Get(), &record.postStarted, sizeof record.postStarted, StartTimeOffset(unitNumber));
    const unsigned char moved = record.moved ? 1 : 0;
    WriteAt(file.Get(), &moved, sizeof moved, MovedOffset(unitNumber));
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

uint64_t ProcessStartTime(int32_t process)
{
    // A /proc file tells no size, so it is read up to a limit.
    host::FileDescriptor file = host::OpenRegularFile("/proc/" + std::to_string(process) + "/stat");
    char buffer[StatFileLimit];
    std::optional<size_t> length = file ? host::ReadAllAt(file.Get(), buffer, sizeof buffer, 0) : std::nullopt;
    if (!length)
        return 0;
    // The command name in parentheses may hold spaces and parentheses; the
    // fields after its last ')' start with field 3.
    std::string text(buffer, *length);
    size_t field = text.rfind(')');
    if (field == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(field + 1));
    std::string value;
    for (int number = 3; number <= StartTimeField && fields >> value; ++number) {
    }
    return fields ? std::strtoull(value.c_str(), nullptr, 10) : 0;
}

bool PosterAlive(const UnitRecord& record)
{
    if (!ProcessAlive(record.postProcess))
        return false;
    return record.postStarted == 0 || ProcessStartTime(record.postProcess) == record.postStarted;
}

}  // namespace platform::clip
