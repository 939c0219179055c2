// The bytes of one transfer, held once: a memory file that chunks are
// appended to as they arrive and that is then mapped, so the same bytes
// serve as a file descriptor (for the unit transfers, which read it twice)
// and as a span (for the X server), without a copy in between.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <sys/types.h>

namespace bridge {

class MemoryFile {
public:
    // An empty file that never grows beyond limit bytes (a write past it
    // fails with EPERM); null (with a sentence in error) when the system
    // refuses.
    static std::unique_ptr<MemoryFile> Create(std::string& error, std::uint64_t limit = UINT64_MAX);
    // A file holding the bytes, mapped.
    static std::unique_ptr<MemoryFile> Holding(std::span<const std::uint8_t> bytes, std::string& error);
    // A part of a regular file that does not change (a clip's file), mapped
    // for reading and sent from the file itself; its own descriptor.
    static std::unique_ptr<MemoryFile> Region(int file, std::uint64_t offset, std::uint64_t length, std::string& error);
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // Adds bytes at the end (where writes through the descriptor also go);
    // false when the system refuses.
    bool Append(std::span<const std::uint8_t> bytes);
    // Maps what was written (by Append or through the descriptor), after the
    // last write; false when it cannot.
    bool Map();
    // Drops the bytes from size on (the mapping stays valid for the rest).
    void Shorten(std::uint64_t size);

    // Sends up to most bytes from offset on into the pipe: moved by
    // reference, without a copy, where the system allows, else written from
    // the mapping. The bytes sent, -1 with errno set (EAGAIN: the pipe is full).
    // The bytes must not change while a pipe may still hold them.
    ssize_t SendTo(int pipe, std::uint64_t offset, std::size_t most) const;

    int Descriptor() const { return descriptor; }
    // The descriptor, positioned at the start for a reader.
    int Rewound() const;
    std::uint64_t Size() const { return size; }
    // The mapped bytes (empty before Map).
    std::span<const std::uint8_t> Data() const { return {mapping, mapped}; }
    std::span<std::uint8_t> MutableData() { return {mapping, mapped}; }

private:
    explicit MemoryFile(int descriptor) : descriptor(descriptor) {}

    int descriptor;
    std::uint64_t size = 0;
    std::uint8_t* mapping = nullptr;
    std::size_t mapped = 0;
    std::size_t mappedLength = 0;  // what munmap needs, also after Shorten
    std::size_t mapStart = 0;      // the mapping begins this far before the bytes (a region's page)
    std::uint64_t fileOffset = 0;  // where the bytes begin in the file (a region's offset)
};

}  // namespace bridge
