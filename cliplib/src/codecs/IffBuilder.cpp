/*
 * Assembles a FORM in one growing byte vector. A size is unknown while data is still being
 * appended, so each header starts with a zero size that is patched later: EndChunk patches the
 * chunk's, Finish the FORM's. Only one open chunk is remembered, so chunks cannot nest.
 */
#include "IffBuilder.h"

namespace clip {

void AppendBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    out.insert(out.end(),
               {std::uint8_t(value >> 24), std::uint8_t(value >> 16), std::uint8_t(value >> 8), std::uint8_t(value)});
}

void AppendBigEndian16(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.insert(out.end(), {std::uint8_t(value >> 8), std::uint8_t(value)});
}

void AppendId(std::vector<std::uint8_t>& out, std::string_view id)
{
    // Takes exactly four characters, so the ID must hold at least four, trailing spaces included.
    out.insert(out.end(), id.begin(), id.begin() + 4);
}

void StoreBigEndian32(std::span<std::uint8_t> at, std::uint32_t value)
{
    at[0] = std::uint8_t(value >> 24);
    at[1] = std::uint8_t(value >> 16);
    at[2] = std::uint8_t(value >> 8);
    at[3] = std::uint8_t(value);
}

FormBuilder::FormBuilder(std::string_view type)
{
    AppendId(bytes_, "FORM");
    AppendBigEndian32(bytes_, 0);
    AppendId(bytes_, type);
}

void FormBuilder::AddChunk(std::string_view id, std::span<const std::uint8_t> data)
{
    BeginChunk(id);
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    EndChunk();
}

void FormBuilder::BeginChunk(std::string_view id)
{
    AppendId(bytes_, id);
    AppendBigEndian32(bytes_, 0);
    openChunk_ = bytes_.size();
}

void FormBuilder::EndChunk()
{
    const std::size_t size = bytes_.size() - openChunk_;
    StoreBigEndian32(std::span(bytes_).subspan(openChunk_ - 4, 4), std::uint32_t(size));
    // The pad byte follows the size patch: 3 data bytes give a size of 3 but occupy 4.
    if (size & 1)
        bytes_.push_back(0);
}

std::vector<std::uint8_t> FormBuilder::Finish()
{
    // The ID and the size field itself are not counted. The bytes are moved out, so this ends the
    // builder's use.
    StoreBigEndian32(std::span(bytes_).subspan(4, 4), std::uint32_t(bytes_.size() - 8));
    return std::move(bytes_);
}

}  // namespace clip
