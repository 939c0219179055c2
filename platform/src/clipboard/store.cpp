// Clip files: reading a clip through a read-ahead buffer, writing one through
// a write-behind buffer into a staging file, and publishing it by rename.
#include "clipboard/store.h"

#include "clipboard/shared_state.h"
#include "dos/host.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::clip {
namespace {

constexpr size_t BufferSize = 256 * 1024;
const char* const HiddenStagingPrefix = ".vorbix-staging.";

std::atomic<bool> storageFailing{false};
std::atomic<unsigned> stagingSequence{0};

std::string ParentOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SameFileSystem(const std::string& a, const std::string& b)
{
    struct stat first, second;
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev;
}

// The process id in a staging file name "<prefix><unit>.<pid>.<sequence>".
int32_t StagingOwner(std::string_view name)
{
    size_t first = name.find('.');
    size_t second = first == std::string_view::npos ? first : name.find('.', first + 1);
    if (second == std::string_view::npos)
        return 0;
    return static_cast<int32_t>(
        std::strtol(std::string(name.substr(first + 1, second - first - 1)).c_str(), nullptr, 10));
}

// Removes staging files that writers which have died left behind.
void SweepStaging(const ClipPlaces& places)
{
    DIR* directory = opendir(places.stagingDirectory.c_str());
    if (!directory)
        return;
    while (dirent* entry = readdir(directory)) {
        std::string_view name = entry->d_name;
        if (places.stagingInClipDirectory) {
            if (!name.starts_with(HiddenStagingPrefix))
                continue;
            name.remove_prefix(std::strlen(HiddenStagingPrefix));
        }
        int32_t owner = StagingOwner(name);
        if (owner > 0 && !ProcessAlive(owner))
            unlinkat(dirfd(directory), entry->d_name, 0);
    }
    closedir(directory);
}

bool WriteFully(int fd, const unsigned char* data, size_t length, uint64_t offset)
{
    return !storageFailing && host::WriteAllAt(fd, data, length, offset);
}

// Reads up to length bytes, fewer only at the end of the file; -1 on error.
int64_t ReadFully(int fd, unsigned char* data, size_t length, uint64_t offset)
{
    std::optional<size_t> count = host::ReadAllAt(fd, data, length, offset);
    return count ? static_cast<int64_t>(*count) : -1;
}

}  // namespace

std::optional<ClipPlaces> ClipPlaces::For(const std::string& clipDirectory)
{
    if (!MakePrivateDirectory(clipDirectory))
        return std::nullopt;
    ClipPlaces places;
    places.clipDirectory = clipDirectory;
    std::string parent = ParentOf(clipDirectory);
    std::string sibling = parent + "/." + BaseNameOf(clipDirectory) + ".staging";
    if (clipDirectory != "/" && MakePrivateDirectory(sibling) && SameFileSystem(sibling, clipDirectory)) {
        places.stagingDirectory = sibling;
    } else {
        places.stagingDirectory = clipDirectory;
        places.stagingInClipDirectory = true;
    }
    SweepStaging(places);
    return places;
}

std::string ClipPlaces::clipPath(ULONG unit) const { return clipDirectory + "/" + std::to_string(unit); }

std::optional<ClipReader> ClipReader::Open(const std::string& path)
{
    ClipReader reader;
    reader.file = FileDescriptor(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!reader.file)
        return errno == ENOENT ? std::optional<ClipReader>(std::move(reader)) : std::nullopt;
    struct stat status;
    if (fstat(reader.file.Get(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    reader.size = static_cast<uint64_t>(status.st_size);
    return reader;
}

int64_t ClipReader::read(void* data, uint64_t length, uint64_t offset)
{
    if (offset >= size)
        return 0;
    length = std::min(length, size - offset);
    if (!data)
        return static_cast<int64_t>(length);
    auto* out = static_cast<unsigned char*>(data);
    if (offset >= bufferStart && offset + length <= bufferStart + bufferFill) {
        std::memcpy(out, buffer.get() + (offset - bufferStart), length);
        return static_cast<int64_t>(length);
    }
    if (length >= BufferSize)
        return ReadFully(file.Get(), out, length, offset);
    if (!buffer)
        buffer = std::make_unique<unsigned char[]>(BufferSize);
    int64_t got = ReadFully(file.Get(), buffer.get(), BufferSize, offset);
    if (got < 0)
        return -1;
    bufferStart = offset;
    bufferFill = static_cast<size_t>(got);
    size_t copied = std::min<size_t>(bufferFill, length);
    std::memcpy(out, buffer.get(), copied);
    return static_cast<int64_t>(copied);
}

ClipWriter::~ClipWriter() { discard(); }

std::optional<ClipWriter> ClipWriter::Begin(const ClipPlaces& places, ULONG unit, LONG id)
{
    ClipWriter writer;
    std::string name = std::to_string(unit) + "." + std::to_string(getpid()) + "." + std::to_string(++stagingSequence);
    if (places.stagingInClipDirectory)
        name = HiddenStagingPrefix + name;
    writer.stagingPath = places.stagingDirectory + "/" + name;
    writer.file = FileDescriptor(open(writer.stagingPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!writer.file)
        return std::nullopt;
    writer.clipId = id;
    return writer;
}

bool ClipWriter::write(const void* data, uint64_t length, uint64_t offset)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (storageFailing)
        failed = true;
    if (length == 0 || failed)
        return !failed;
    end = std::max(end, offset + length);
    if (bufferFill > 0 && offset >= bufferStart && offset + length <= bufferStart + bufferFill) {
        std::memcpy(buffer.get() + (offset - bufferStart), bytes, length);
        return !failed;
    }
    bool follows = bufferFill > 0 && offset == bufferStart + bufferFill;
    if (!follows || bufferFill + length > BufferSize)
        failed |= !flush();
    if (length >= BufferSize) {
        failed |= !WriteFully(file.Get(), bytes, length, offset);
        return !failed;
    }
    if (!buffer)
        buffer = std::make_unique<unsigned char[]>(BufferSize);
    if (bufferFill == 0)
        bufferStart = offset;
    std::memcpy(buffer.get() + bufferFill, bytes, length);
    bufferFill += length;
    return !failed;
}

bool ClipWriter::flush()
{
    if (bufferFill == 0)
        return true;
    bool written = WriteFully(file.Get(), buffer.get(), bufferFill, bufferStart);
    bufferFill = 0;
    return written;
}

bool ClipWriter::publish(const std::string& clipPath)
{
    failed |= !flush();
    if (!failed && end > 0)
        failed = rename(stagingPath.c_str(), clipPath.c_str()) != 0;
    else if (!failed && unlink(clipPath.c_str()) != 0 && errno != ENOENT)
        failed = true;
    if (failed)
        return false;
    if (end > 0)
        stagingPath.clear();
    return true;
}

void ClipWriter::discard()
{
    file = FileDescriptor();
    if (!stagingPath.empty())
        unlink(stagingPath.c_str());
    stagingPath.clear();
}

void SetStorageFailing(bool failing) { storageFailing = failing; }

}  // namespace platform::clip
