// Building IFF files in memory: chunk headers in big-endian order, the pad
// byte after an odd chunk, and the FORM size filled in at the end.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace clip {

void AppendBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t value);
void AppendBigEndian16(std::vector<std::uint8_t>& out, std::uint16_t value);
void AppendId(std::vector<std::uint8_t>& out, std::string_view id);
void StoreBigEndian32(std::span<std::uint8_t> at, std::uint32_t value);

// A FORM of the given type; chunks are appended in order.
class FormBuilder {
public:
    explicit FormBuilder(std::string_view type);

    void AddChunk(std::string_view id, std::span<const std::uint8_t> data);
    // Opens a chunk whose data the caller appends to Data(); EndChunk sets its size and pads it.
    void BeginChunk(std::string_view id);
    void EndChunk();
    std::vector<std::uint8_t>& Data() { return bytes_; }

    // The finished FORM.
    std::vector<std::uint8_t> Finish();

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t openChunk_ = 0;
};

}  // namespace clip
