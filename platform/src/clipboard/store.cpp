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
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::clip {
namespace {

// Serves three ends: the size of the read and write buffers, the length from which a request
// bypasses them, and the largest block sameAs compares.
constexpr size_t BufferSize = 256 * 1024;
constexpr size_t FirstComparedBlock = 4096;
const char* const StagingSubdirectory = ".vorbix-staging";

std::atomic<bool> storageFailing{false};
std::atomic<unsigned> stagingSequence{0};

// A failed stat also answers false, so ClipPlaces::For then takes the staging directory inside the
// clip directory.
bool SameFileSystem(int directory, const std::string& path)
{
    struct stat first, second;
    return fstat(directory, &first) == 0 && stat(path.c_str(), &second) == 0 && first.st_dev == second.st_dev;
}

// The process id in a staging file name "<unit>.<pid>.<sequence>".
int32_t StagingOwner(std::string_view name)
{
    // For "3.4711.12" the dots are at 1 and 6, so the four characters from index 2 give 4711. A
    // name with fewer than two dots, or without a number between them, gives 0, which the sweep
    // skips; "." and ".." are passed over this way.
    size_t first = name.find('.');
    size_t second = first == std::string_view::npos ? first : name.find('.', first + 1);
    if (second == std::string_view::npos)
        return 0;
    return static_cast<int32_t>(
        std::strtol(std::string(name.substr(first + 1, second - first - 1)).c_str(), nullptr, 10));
}

// Removes staging files that writers which have died left behind.
void SweepStaging(int stagingDirectory)
{
    // A descriptor of its own, so that reading the entries moves no offset
    // the places share.
    int own = openat(stagingDirectory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* directory = own >= 0 ? fdopendir(own) : nullptr;
    if (!directory) {
        // fdopendir takes over the descriptor only when it succeeds; after a failure it must be
        // closed here, otherwise closedir does it.
        if (own >= 0)
            close(own);
        return;
    }
    while (dirent* entry = readdir(directory)) {
        int32_t owner = StagingOwner(entry->d_name);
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

std::optional<ClipPlaces> ClipPlaces::For(const std::string& clipDirectory, const std::string& sharedDirectory)
{
    if (!MakePrivateDirectory(clipDirectory))
        return std::nullopt;
    ClipPlaces places;
    places.clipDirectory = clipDirectory;
    places.stagingDirectory = DataDirectory() + "/staging";
    FileDescriptor staging;
    if (!host::UsePrivateDirectory(places.stagingDirectory, &staging))
        return std::nullopt;
    // The rename that publishes a clip cannot cross file systems. The fallback replaces both the
    // path and the open descriptor, so the sweep and all later staging files use the same
    // directory.
    if (!SameFileSystem(staging.Get(), clipDirectory)) {
        places.stagingDirectory = clipDirectory + "/" + StagingSubdirectory;
        places.stagingInClipDirectory = true;
        if (!host::UsePrivateDirectory(places.stagingDirectory, &staging))
            return std::nullopt;
    }
    {
        // The lock comes before the sweep because taking it settles an unfinished move. That
        // move's incoming clip may be a dead writer's staging file, and sweeping it first would
        // leave the move nothing to complete with.
        LockedState shared(sharedDirectory);
        if (!shared.usable())
            return std::nullopt;
        SweepStaging(staging.Get());
    }
    places.staging = std::make_shared<const FileDescriptor>(std::move(staging));
    return places;
}

std::string ClipPlaces::clipPath(ULONG unit) const { return clipDirectory + "/" + std::to_string(unit); }

std::string ClipPlaces::stagingName(ULONG unit) const
{
    // The atomic increment gives two threads staging the same unit different names. StagingOwner
    // relies on the process id standing between the two dots.
    return std::to_string(unit) + "." + std::to_string(getpid()) + "." + std::to_string(++stagingSequence);
}

std::optional<ClipReader> ClipReader::Open(const std::string& path)
{
    ClipReader reader;
    // A link at a unit's name is never followed: it would read whatever
    // file its maker chose as the unit's clip.
    reader.file = host::OpenRegularFile(path, O_NOFOLLOW);
    // The reader returned for a missing file has size 0, so read answers 0 before it touches the
    // empty descriptor. Other failures, such as a link refused by O_NOFOLLOW, give nullopt.
    if (!reader.file)
        return errno == ENOENT ? std::optional<ClipReader>(std::move(reader)) : std::nullopt;
    struct stat status;
    if (fstat(reader.file.Get(), &status) != 0)
        return std::nullopt;
    reader.size = static_cast<uint64_t>(status.st_size);
    return reader;
}

int64_t ClipReader::read(void* data, uint64_t length, uint64_t offset)
{
    // This check also keeps size - offset below from wrapping round.
    if (offset >= size)
        return 0;
    length = std::min(length, size - offset);
    if (!data)
        return static_cast<int64_t>(length);
    auto* out = static_cast<unsigned char*>(data);
    // Only a range wholly in the buffer is served from it. In a clip of 600000 bytes, a read at 0
    // buffers 262144; 100 bytes at 262100 would end at 262200, so the buffer is refilled from
    // 262100.
    if (offset >= bufferStart && offset + length <= bufferStart + bufferFill) {
        std::memcpy(out, buffer.get() + (offset - bufferStart), length);
        return static_cast<int64_t>(length);
    }
    if (length >= BufferSize)
        return ReadFully(file.Get(), out, length, offset);
    // Never larger than the clip, and left uninitialised: a small clip costs
    // no clearing of a whole buffer.
    const size_t capacity = static_cast<size_t>(std::min<uint64_t>(BufferSize, size));
    // One allocation serves every refill, because size, and with it capacity, stays fixed after
    // Open.
    if (!buffer)
        buffer = std::make_unique_for_overwrite<unsigned char[]>(capacity);
    int64_t got = ReadFully(file.Get(), buffer.get(), capacity, offset);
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
    std::string name = places.stagingName(unit);
    writer.stagingDirectory = places.staging;
    // The path must be built before name is moved into the staged file below.
    writer.stagingPath = places.stagingDirectory + "/" + name;
    writer.staged = host::StagedFile::Create(places.staging->Get(), std::move(name));
    if (!writer.staged)
        return std::nullopt;
    writer.clipId = id;
    return writer;
}

bool ClipWriter::write(const void* data, uint64_t length, uint64_t offset)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    // A failure sticks for the life of the writer: even an empty write reports it, and publish
    // then leaves the unit alone.
    if (storageFailing)
        failed = true;
    if (length == 0 || failed)
        return !failed;
    if (bufferFill > 0 && offset >= bufferStart && offset + length <= bufferStart + bufferFill) {
        std::memcpy(buffer.get() + (offset - bufferStart), bytes, length);
        return !failed;
    }
    // With bytes 0 to 149 buffered, a write at 150 is appended and 10 bytes at 20 overwrite in
    // place. Ten bytes at 145 straddle the end, so the buffer is flushed first and the newer bytes
    // reach the file after the older ones.
    bool follows = bufferFill > 0 && offset == bufferStart + bufferFill;
    if (!follows || bufferFill + length > BufferSize)
        failed |= !flush();
    // The buffer is always empty here, since a block this long cannot fit behind buffered bytes.
    // Nothing older can later be flushed over it.
    if (length >= BufferSize) {
        failed |= !WriteFully(staged->Descriptor(), bytes, length, offset);
        return !failed;
    }
    if (!buffer)
        buffer = std::make_unique_for_overwrite<unsigned char[]>(BufferSize);
    if (bufferFill == 0)
        bufferStart = offset;
    // This fits: either the sum was checked above, or the buffer is empty and length is below
    // BufferSize.
    std::memcpy(buffer.get() + bufferFill, bytes, length);
    bufferFill += length;
    return !failed;
}

bool ClipWriter::flush()
{
    if (bufferFill == 0)
        return true;
    bool written = WriteFully(staged->Descriptor(), buffer.get(), bufferFill, bufferStart);
    // The bytes are dropped even when writing them failed; callers must keep the result in failed,
    // or the loss would go unnoticed.
    bufferFill = 0;
    return written;
}

int64_t ClipWriter::read(void* data, uint64_t length, uint64_t offset)
{
    // Buffered bytes are not in the file yet, so they must be written before it is read.
    failed |= !flush();
    if (failed)
        return -1;
    return ReadFully(staged->Descriptor(), static_cast<unsigned char*>(data), static_cast<size_t>(length), offset);
}

bool ClipWriter::cut(uint64_t length)
{
    // Flushing comes first, as buffered bytes beyond length would otherwise lengthen the file
    // again after the cut. A length past the end extends the file with zeros.
    failed |= !flush() || ftruncate(staged->Descriptor(), static_cast<off_t>(length)) != 0;
    return !failed;
}

bool ClipWriter::finish()
{
    failed |= !flush();
    return !failed;
}

bool ClipWriter::publish(const std::string& clipPath)
{
    // When finish fails, failed is already set and the commit is not tried.
    if (finish())
        failed = !staged->CommitTo(AT_FDCWD, clipPath);
    return !failed;
}

std::string ClipWriter::stagedPath() const { return stagingPath; }

bool ClipWriter::sameAs(const std::string& clipPath) const
{
    // Only the staging file is compared, not the buffer, so finish must have run before. A clip
    // file that cannot be opened counts as different.
    FileDescriptor other = host::OpenRegularFile(clipPath);
    struct stat mine, theirs;
    if (!other || fstat(staged->Descriptor(), &mine) != 0 || fstat(other.Get(), &theirs) != 0 ||
        mine.st_size != theirs.st_size)
        return false;
    // Clips of one size mostly differ near their start: the first block
    // compared is small, and each next one twice as large.
    const size_t largest = static_cast<size_t>(std::min<uint64_t>(BufferSize, static_cast<uint64_t>(mine.st_size)));
    auto first = std::make_unique_for_overwrite<unsigned char[]>(largest);
    auto second = std::make_unique_for_overwrite<unsigned char[]>(largest);
    size_t block = std::min<size_t>(FirstComparedBlock, largest);
    // A clip of 10000 bytes is compared as 4096 and then the remaining 5904. Two empty clips skip
    // the loop and are equal. A read of 0 bytes before the expected end returns false, which also
    // keeps the loop from running forever.
    for (uint64_t offset = 0; offset < static_cast<uint64_t>(mine.st_size); block = std::min(block * 2, largest)) {
        int64_t got = ReadFully(staged->Descriptor(), first.get(), block, offset);
        if (got <= 0 || ReadFully(other.Get(), second.get(), static_cast<size_t>(got), offset) != got ||
            std::memcmp(first.get(), second.get(), static_cast<size_t>(got)) != 0)
            return false;
        offset += static_cast<uint64_t>(got);
    }
    return true;
}

void ClipWriter::discard() { staged.reset(); }

// The flag holds for all writers in the process. Clearing it does not revive a writer that has
// already failed.
void SetStorageFailing(bool failing) { storageFailing = failing; }

}  // namespace platform::clip
