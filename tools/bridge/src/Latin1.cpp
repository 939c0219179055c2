/*
 * Turns UTF-8 text into ISO-8859-1 within its own buffer, and ISO-8859-1 back into a new UTF-8
 * string. The first direction reads the text twice with the same sequence reader: one pass only
 * checks, the next rewrites, so text refused halfway has not been touched.
 */
#include "Latin1.h"

namespace bridge {
namespace {

// The length of the UTF-8 sequence starting at text[at] and its code point;
// 0 when no valid sequence starts there.
std::size_t Sequence(std::string_view text, std::size_t at, char32_t& codePoint)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80         ? 1
                               : (lead >> 5) == 6  ? 2
                               : (lead >> 4) == 14 ? 3
                               : (lead >> 3) == 30 ? 4
                                                   : 0;
    if (length == 0 || at + length > text.size())
        return 0;
    // The mask keeps the lead byte's payload bits: for C3 A9 it is 0x1f, leaving 3, and the loop
    // makes (3 << 6) | 0x29 = 0xE9.
    codePoint = length == 1 ? lead : lead & (0x7f >> length);
    for (std::size_t index = 1; index < length; ++index) {
        const auto next = static_cast<unsigned char>(text[at + index]);
        if ((next >> 6) != 2)
            return 0;
        codePoint = (codePoint << 6) | (next & 0x3f);
    }
    // Indexed by length, this refuses overlong forms: C0 80 decodes to 0, below the 0x80 a
    // two-byte sequence must reach.
    constexpr char32_t Lowest[] = {0, 0, 0x80, 0x800, 0x10000};
    return codePoint >= Lowest[length] && codePoint <= 0x10ffff ? length : 0;
}

}  // namespace

std::size_t Latin1InPlace(std::span<std::uint8_t> text)
{
    const std::string_view utf8(reinterpret_cast<const char*>(text.data()), text.size());
    char32_t codePoint = 0;
    for (std::size_t at = 0, length = 0; at < utf8.size(); at += length)
        if ((length = Sequence(utf8, at, codePoint)) == 0)
            return text.size();
    // Each character becomes one byte, never ahead of where it is read.
    std::size_t written = 0;
    for (std::size_t at = 0; at < utf8.size(); ++written) {
        at += Sequence(utf8, at, codePoint);
        text[written] = codePoint <= 0xff ? std::uint8_t(codePoint) : std::uint8_t('?');
    }
    // Bytes after this length are leftovers of the longer UTF-8 text.
    return written;
}

std::string Utf8FromLatin1(std::string_view latin1)
{
    std::string utf8;
    utf8.reserve(latin1.size());
    for (const char byte : latin1) {
        const auto value = static_cast<unsigned char>(byte);
        if (value < 0x80) {
            utf8 += byte;
        } else {
            // A value from 0x80 up needs two bytes: E9 becomes C3 A9.
            utf8 += static_cast<char>(0xc0 | (value >> 6));
            utf8 += static_cast<char>(0x80 | (value & 0x3f));
        }
    }
    return utf8;
}

}  // namespace bridge
