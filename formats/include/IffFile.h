// A bounds-checked walk over an IFF file held in memory: every FORM it
// contains (also inside LIST and CAT groups) with its data chunks. Damage
// (a chunk running past the end, a bad chunk ID) ends the walk and is
// reported, the chunks read so far stay usable.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace view {

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint32_t MakeId(std::string_view text)
{
    return std::uint32_t(std::uint8_t(text[0])) << 24 | std::uint32_t(std::uint8_t(text[1])) << 16 |
           std::uint32_t(std::uint8_t(text[2])) << 8 | std::uint32_t(std::uint8_t(text[3]));
}

std::string IdText(std::uint32_t id);
std::uint32_t ReadBigEndian32(Bytes bytes, std::size_t offset);
std::uint16_t ReadBigEndian16(Bytes bytes, std::size_t offset);

struct IffChunk {
    std::uint32_t id = 0;
    Bytes data;            // what the file holds of the chunk, at most its declared size
    bool complete = true;  // false when the file ends before the declared size
};

struct IffForm {
    std::uint32_t type = 0;
    std::vector<IffChunk> chunks;

    // The first chunk with this ID, if any.
    const IffChunk* Find(std::uint32_t id) const;
};

struct IffFile {
    std::vector<IffForm> forms;  // in file order, nested FORMs after their parents' chunks
    std::string damage;          // empty when the structure is sound
};

// True when the bytes begin with one of the group IDs FORM, LIST or CAT.
bool LooksLikeIff(Bytes bytes);

// Walks the file; nullopt when it is not IFF at all.
std::optional<IffFile> ReadIff(Bytes bytes);

}  // namespace view
