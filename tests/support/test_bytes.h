// Bytes for tests of IFF streams and clips: big-endian longs, chunks and
// groups built by hand, the text clip every writer produces, and a host
// file read whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace testbytes {

// A four-character identifier, exactly four bytes even if it holds a zero.
inline std::string Id(const char* id) { return std::string(id, 4); }

// The four bytes of value, most significant first.
inline std::string Long(uint32_t value)
{
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// A chunk: identifier, size, data and a pad byte after an odd size.
inline std::string Chunk(const char* id, const std::string& data)
{
    return Id(id) + Long(static_cast<uint32_t>(data.size())) + data + std::string(data.size() & 1, '\0');
}

// A FORM, LIST, CAT or PROP of the given type around its children.
inline std::string Group(const char* id, const char* type, const std::string& children)
{
    return Chunk(id, Id(type) + children);
}

// The text clip of formats and programs alike: FORM FTXT with one CHRS.
inline std::string TextClip(const std::string& text) { return Group("FORM", "FTXT", Chunk("CHRS", text)); }

// The whole file, or nothing when it cannot be read.
inline std::string ReadHostFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace testbytes
