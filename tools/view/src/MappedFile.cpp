/*
 * Gives read access to a file's bytes, through a private read-only mapping for a regular file and
 * through an owned buffer for anything else, such as a pipe. Open picks one of the two, and an
 * empty regular file gets neither. The mapping belongs to one object at a time: moving hands it
 * over and the destructor unmaps it. Release lets the system take back pages that have been read.
 */
#include "MappedFile.h"

#include "FileBytes.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace view {

std::optional<MappedFile> MappedFile::Open(const std::string& path, std::string& error)
{
    // Not blocking: opening a pipe for reading would wait for a writer
    // before we could even see that it is one.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        error = "cannot open '" + path + "': " + std::strerror(errno);
        return std::nullopt;
    }
    struct stat status {};
    const bool regular = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    MappedFile file;
    if (!regular) {
        ::close(descriptor);
        auto bytes = ReadWholeFile(path, error);
        if (!bytes)
            return std::nullopt;
        file.read_ = std::move(*bytes);
        return file;
    }
    // Checked before mapping. The message spells out the limit, so it must change together with
    // MaximumFileBytes.
    if (std::uintmax_t(status.st_size) > MaximumFileBytes) {
        ::close(descriptor);
        error = "'" + path + "' is too large to show (over 256 MiB)";
        return std::nullopt;
    }
    // mmap refuses a length of zero, so an empty file keeps a null mapping_ and size 0.
    if (status.st_size > 0) {
        void* mapping = mmap(nullptr, std::size_t(status.st_size), PROT_READ, MAP_PRIVATE, descriptor, 0);
        if (mapping == MAP_FAILED) {
            // The message is built before close, which may change errno.
            error = "cannot read '" + path + "': " + std::strerror(errno);
            ::close(descriptor);
            return std::nullopt;
        }
        // The mapping stays valid after the descriptor is closed.
        file.mapping_ = static_cast<const std::uint8_t*>(mapping);
        file.size_ = std::size_t(status.st_size);
    }
    ::close(descriptor);
    return file;
}

// The source is left with a null mapping_, so its destructor does not unmap what the new object
// now owns.
MappedFile::MappedFile(MappedFile&& other) noexcept
    : mapping_(std::exchange(other.mapping_, nullptr)), size_(std::exchange(other.size_, 0)),
      read_(std::move(other.read_))
{
}

MappedFile::~MappedFile()
{
    if (mapping_)
        munmap(const_cast<std::uint8_t*>(mapping_), size_);
}

void MappedFile::Release(Bytes part) const
{
    // Only the pages of the mapping: those of memory we own would be lost.
    if (!mapping_ || part.empty() || part.data() < mapping_ || part.data() + part.size() > mapping_ + size_)
        return;
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    // The start is rounded up and the end down, so bytes next to the part keep their pages. With
    // 4096-byte pages, a part from 5000 to 15000 gives up only 8192 to 12288.
    const std::uintptr_t start = (std::uintptr_t(part.data()) + page - 1) / page * page;
    const std::uintptr_t end = (std::uintptr_t(part.data()) + part.size()) / page * page;
    // A part within one page can leave start beyond end, and the unsigned difference would wrap to
    // a huge length. Released pages are read from the file again when next touched.
    if (start < end)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
}

}  // namespace view
