/*
 * Keeps bytes in a file descriptor that can also be read as mapped memory and sent to a pipe. A
 * file is either made in memory, filled by Append and then mapped, or is a read-only window on
 * part of an existing file. Map comes before SendTo, since the mapped length bounds what is sent.
 * Each object owns its descriptor and mapping and releases both when destroyed.
 */
#include "MemoryFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/mman.h>
#include <unistd.h>

namespace bridge {

std::unique_ptr<MemoryFile> MemoryFile::Create(std::string& error, std::uint64_t limit)
{
    // A limit off_t cannot exceed counts as none: such a file starts empty and grows as it is
    // written.
    const bool limited = limit < std::uint64_t(std::numeric_limits<off_t>::max());
    const int descriptor = memfd_create("vorbix-bridge", MFD_CLOEXEC | (limited ? MFD_ALLOW_SEALING : 0));
    // A limited file is as long as its limit at first, without pages behind
    // it, and sealed against growing; Map cuts it to what was written.
    if (descriptor < 0 ||
        (limited && (ftruncate(descriptor, off_t(limit)) != 0 || fcntl(descriptor, F_ADD_SEALS, F_SEAL_GROW) != 0))) {
        error = std::string("cannot make a memory file: ") + std::strerror(errno);
        if (descriptor >= 0)
            close(descriptor);
        return nullptr;
    }
    return std::unique_ptr<MemoryFile>(new MemoryFile(descriptor));
}

std::unique_ptr<MemoryFile> MemoryFile::Holding(std::span<const std::uint8_t> bytes, std::string& error)
{
    std::unique_ptr<MemoryFile> file = Create(error);
    // Empty content succeeds too, with no mapping made.
    if (file && (!file->Append(bytes) || !file->Map())) {
        error = std::string("cannot fill a memory file: ") + std::strerror(errno);
        return nullptr;
    }
    return file;
}

std::unique_ptr<MemoryFile> MemoryFile::Region(int file, std::uint64_t offset, std::uint64_t length, std::string& error)
{
    // The duplicate lets the destructor close its own descriptor while the caller's stays open.
    const int descriptor = fcntl(file, F_DUPFD_CLOEXEC, 0);
    if (descriptor < 0) {
        error = std::string("cannot share the clip's file: ") + std::strerror(errno);
        return nullptr;
    }
    std::unique_ptr<MemoryFile> region(new MemoryFile(descriptor));
    region->size = length;
    region->fileOffset = offset;
    if (length == 0)
        return region;
    const auto page = std::uint64_t(sysconf(_SC_PAGESIZE));
    // mmap takes only page-aligned offsets. With 4096-byte pages, offset 5000 and length 100, the
    // mapping starts at 4096, mapStart is 904 and 1004 bytes are mapped.
    const std::uint64_t start = offset - offset % page;
    void* address =
        mmap(nullptr, std::size_t(offset - start + length), PROT_READ, MAP_SHARED, descriptor, off_t(start));
    if (address == MAP_FAILED) {
        error = std::string("cannot map the clip's file: ") + std::strerror(errno);
        return nullptr;
    }
    region->mapStart = std::size_t(offset - start);
    region->mapping = static_cast<std::uint8_t*>(address) + region->mapStart;
    region->mapped = std::size_t(length);
    region->mappedLength = region->mapStart + region->mapped;
    return region;
}

MemoryFile::~MemoryFile()
{
    // munmap needs the page-aligned address mmap gave, so the lead-in before a region is
    // subtracted again.
    if (mapping)
        munmap(mapping - mapStart, mappedLength);
    close(descriptor);
}

bool MemoryFile::Append(std::span<const std::uint8_t> bytes)
{
    // write may take only part of the bytes; the loop goes on from there, and size counts what
    // went in even when a later write fails.
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t put = write(descriptor, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += std::size_t(put);
        size += std::uint64_t(put);
    }
    return true;
}

bool MemoryFile::Map()
{
    if (mapping)
        return true;
    // The write position tells how much was written, as a limited file's length is its limit.
    // Calling Rewound before the first Map would put it at 0 and cut the file to nothing.
    const off_t written = lseek(descriptor, 0, SEEK_CUR);
    if (written < 0 || ftruncate(descriptor, written) != 0)
        return false;
    size = std::uint64_t(written);
    if (size == 0)
        return true;
    void* address = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
    if (address == MAP_FAILED)
        return false;
    mapping = static_cast<std::uint8_t*>(address);
    mapped = mappedLength = std::size_t(size);
    return true;
}

ssize_t MemoryFile::SendTo(int pipe, std::uint64_t offset, std::size_t most) const
{
    // Clamped to what is left: with 1000 bytes mapped, offset 900 and most 500 give 100, and an
    // offset past the end gives 0.
    most = std::min<std::size_t>(most, mapped - std::min<std::size_t>(mapped, std::size_t(offset)));
    // splice reads from this offset of its own and leaves the descriptor's position alone, so
    // several transfers can share one file.
    loff_t from = loff_t(fileOffset + offset);
    const ssize_t moved = splice(descriptor, &from, pipe, nullptr, most, SPLICE_F_NONBLOCK);
    if (moved >= 0 || errno != EINVAL)
        return moved;
    // Not a pipe (or a file system without splice): a plain write.
    return write(pipe, mapping + offset, most);
}

int MemoryFile::Rewound() const
{
    // The position belongs to the open file, so duplicates of the descriptor move with it. The
    // descriptor returned stays owned by this object.
    lseek(descriptor, 0, SEEK_SET);
    return descriptor;
}

void MemoryFile::Shorten(std::uint64_t newSize)
{
    if (newSize >= size)
        return;
    size = newSize;
    // mappedLength keeps its old value because the destructor must still unmap the whole range;
    // mapped shrinks so that SendTo stays off pages beyond the new end.
    mapped = std::min<std::size_t>(mapped, std::size_t(newSize));
    [[maybe_unused]] const int cut = ftruncate(descriptor, off_t(newSize));
}

}  // namespace bridge
