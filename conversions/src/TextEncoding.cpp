/*
 * Checks UTF-8 while turning it into ISO-8859-1, and does the plain reverse. Feed copies ASCII
 * runs whole and hands other bytes to Start, which opens a sequence, or Continue, which adds to it
 * and passes a finished code point to Emit. The open sequence lives in members, so it survives
 * from one Feed to the next; Finish must follow the last block to catch one left open. After a bad
 * byte valid_ stays false and Feed appends nothing more.
 */
#include "TextEncoding.h"

#include <cstring>

namespace clip {

namespace {

constexpr std::uint8_t Replacement = '?';
constexpr std::uint32_t LastCodePoint = 0x10FFFF;

bool IsSurrogate(std::uint32_t codePoint) { return codePoint >= 0xD800 && codePoint <= 0xDFFF; }

// The end of the run of ASCII bytes that starts at from, eight bytes at a time
// where it can: most text is ASCII, and it passes unchanged both ways.
std::size_t AsciiRunEnd(std::span<const std::uint8_t> bytes, std::size_t from)
{
    constexpr std::uint64_t HighBits = 0x8080808080808080u;
    std::size_t end = from;
    // memcpy reads the word at any alignment. A word with a high bit set is left to the byte loop,
    // which finds the exact end, as it does for the last seven bytes or fewer.
    for (std::uint64_t word; end + 8 <= bytes.size(); end += 8) {
        std::memcpy(&word, bytes.data() + end, 8);
        if (word & HighBits)
            break;
    }
    while (end < bytes.size() && bytes[end] < 0x80)
        ++end;
    return end;
}

}  // namespace

std::size_t AsciiPrefixLength(std::span<const std::uint8_t> bytes) { return AsciiRunEnd(bytes, 0); }

void Latin1Encoder::Feed(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out)
{
    for (std::size_t i = 0; i < bytes.size() && valid_; ++i) {
        if (missing_ == 0) {
            const std::size_t end = AsciiRunEnd(bytes, i);
            out.insert(out.end(), bytes.begin() + long(i), bytes.begin() + long(end));
            if ((i = end) == bytes.size())
                break;
        }
        if (missing_ > 0)
            Continue(bytes[i], out);
        else
            Start(bytes[i]);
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
    // 0xC0 and 0xC1 could only encode values below 0x80, and 0xF5 upwards only values above
    // LastCodePoint, so neither may start a sequence.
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
    // For 0xC3 0xA9, Start leaves 0x03; shifted by six and joined with 0x29 this gives 0xE9.
    codePoint_ = codePoint_ << 6 | (byte & 0x3F);
    if (--missing_ > 0)
        return;
    // An overlong form such as 0xE0 0x80 0x80 gives 0, below its lowest_ of 0x800.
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
    for (std::size_t i = 0; i < latin1.size(); ++i) {
        const std::size_t end = AsciiRunEnd(latin1, i);
        out.append(reinterpret_cast<const char*>(latin1.data()) + i, end - i);
        if ((i = end) == latin1.size())
            break;
        // Two bytes suffice up to 0xFF: 0xE9 becomes 0xC3 0xA9.
        out.push_back(char(0xC0 | latin1[i] >> 6));
        out.push_back(char(0x80 | (latin1[i] & 0x3F)));
    }
}

}  // namespace clip
