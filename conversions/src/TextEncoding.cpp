#include "TextEncoding.h"

namespace clip {

namespace {

constexpr std::uint8_t Replacement = '?';
constexpr std::uint32_t LastCodePoint = 0x10FFFF;

bool IsSurrogate(std::uint32_t codePoint) { return codePoint >= 0xD800 && codePoint <= 0xDFFF; }

}  // namespace

void Latin1Encoder::Feed(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out)
{
    for (std::size_t i = 0; i < bytes.size() && valid_; ++i) {
        const std::uint8_t byte = bytes[i];
        if (missing_ > 0)
            Continue(byte, out);
        else if (byte < 0x80)
            out.push_back(byte);
        else
            Start(byte);
    }
}

void Latin1Encoder::Finish()
{
    if (missing_ > 0)
        valid_ = false;
    missing_ = 0;
}

void Latin1Encoder::Start(std::uint8_t byte)
{
    if (byte >= 0xC2 && byte <= 0xDF) {
        codePoint_ = byte & 0x1F;
        missing_ = 1;
        lowest_ = 0x80;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        codePoint_ = byte & 0x0F;
        missing_ = 2;
        lowest_ = 0x800;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        codePoint_ = byte & 0x07;
        missing_ = 3;
        lowest_ = 0x10000;
    } else {
        valid_ = false;
    }
}

void Latin1Encoder::Continue(std::uint8_t byte, std::vector<std::uint8_t>& out)
{
    if ((byte & 0xC0) != 0x80) {
        valid_ = false;
        return;
    }
    codePoint_ = codePoint_ << 6 | (byte & 0x3F);
    if (--missing_ > 0)
        return;
    if (codePoint_ < lowest_ || codePoint_ > LastCodePoint || IsSurrogate(codePoint_)) {
        valid_ = false;
        return;
    }
    Emit(codePoint_, out);
}

// In FTXT the bytes 0x80 to 0x9F are control characters, so only 0xA0 to
// 0xFF keep their ISO-8859-1 byte.
void Latin1Encoder::Emit(std::uint32_t codePoint, std::vector<std::uint8_t>& out)
{
    if (codePoint >= 0xA0 && codePoint <= 0xFF) {
        out.push_back(std::uint8_t(codePoint));
        return;
    }
    out.push_back(Replacement);
    replaced_ = true;
}

void AppendLatin1AsUtf8(std::span<const std::uint8_t> latin1, std::string& out)
{
    for (const std::uint8_t byte : latin1) {
        if (byte < 0x80) {
            out.push_back(char(byte));
        } else {
            out.push_back(char(0xC0 | byte >> 6));
            out.push_back(char(0x80 | (byte & 0x3F)));
        }
    }
}

}  // namespace clip
