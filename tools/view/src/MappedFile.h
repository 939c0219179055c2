// A file's bytes for the viewer, mapped into memory so that opening even a
// big one costs nothing until its bytes are used.
#pragma once

#include "IffFile.h"

#include <optional>
#include <string>
#include <vector>

namespace view {

class MappedFile {
public:
    // Maps a regular file; anything else (a pipe, a device) is read whole.
    // nullopt and a sentence in error when it cannot be read.
    static std::optional<MappedFile> Open(const std::string& path, std::string& error);

    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&&) = delete;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    Bytes Contents() const { return mapping_ ? Bytes(mapping_, size_) : Bytes(read_); }

    // Lets the system drop the pages wholly inside part from memory once
    // they have been used; they are read from the file again when needed.
    void Release(Bytes part) const;

private:
    MappedFile() = default;

    const std::uint8_t* mapping_ = nullptr;
    std::size_t size_ = 0;
    std::vector<std::uint8_t> read_;
};

}  // namespace view
