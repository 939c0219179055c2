// Latin-1 and UTF-8: the one place where text is checked and converted
// between them. Most text is ASCII, so every loop first passes a run of it
// eight bytes at a time, and only the bytes after it are decoded one by one.
#include "platform/codeset.h"

#include <cstring>

namespace platform {

namespace {

constexpr std::uint8_t Replacement = '?';
constexpr std::uint64_t HighBits = 0x8080808080808080u;

// Length of the UTF-8 sequence that starts with lead, 0 for a byte that
// cannot start one.
std::size_t SequenceLength(std::uint8_t lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// The UTF-8 sequence at bytes (available of them): its length and code
// point, 0 when none begins there.
inline std::size_t Decode(const std::uint8_t* bytes, std::size_t available, char32_t& code)
{
    const std::uint8_t lead = bytes[0];
    const std::size_t length = SequenceLength(lead);
    if (length == 1) {
        code = lead;
        return 1;
    }
    if (length == 0 || available < length)
        return 0;
    char32_t value = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((bytes[i] & 0xC0) != 0x80)
            return 0;
        value = value << 6 | (bytes[i] & 0x3F);
    }
    static constexpr char32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < Smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    code = value;
    return length;
}

// The length of the valid three- or four-byte sequence at bytes (available
// of them), which always encodes a character beyond U+00FF; 0 for anything
// else. The encoder's common case, checked without decoding the code point.
inline std::size_t ValidBeyondLatin1(const std::uint8_t* bytes, std::size_t available)
{
    const std::uint8_t lead = bytes[0];
    const auto continues = [&](std::size_t at) { return (bytes[at] & 0xC0) == 0x80; };
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (available < 3 || !continues(1) || !continues(2))
            return 0;
        // E0 would be overlong below A0, ED a surrogate above 9F.
        const bool second = lead == 0xE0 ? bytes[1] >= 0xA0 : lead == 0xED ? bytes[1] <= 0x9F : true;
        return second ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (available < 4 || !continues(1) || !continues(2) || !continues(3))
            return 0;
        // F0 would be overlong below 90, F4 beyond U+10FFFF above 8F.
        const bool second = lead == 0xF0 ? bytes[1] >= 0x90 : lead == 0xF4 ? bytes[1] <= 0x8F : true;
        return second ? 4 : 0;
    }
    return 0;
}

// Copies the run of ASCII at from to out (which may lie at or before from),
// eight bytes at a time while it can: where the run ended.
inline const std::uint8_t* CopyAscii(const std::uint8_t* from, const std::uint8_t* end, std::uint8_t*& out)
{
    for (std::uint64_t word; end - from >= 8; from += 8, out += 8) {
        std::memcpy(&word, from, 8);
        if (word & HighBits)
            break;
        std::memcpy(out, &word, 8);
    }
    while (from < end && *from < 0x80)
        *out++ = *from++;
    return from;
}

std::span<const std::uint8_t> AsBytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::size_t AsciiPrefixLength(std::span<const std::uint8_t> bytes)
{
    std::size_t end = 0;
    // Four words at a time, whose high bits are looked at together (the
    // compiler makes one vector test of them), then word by word.
    for (std::uint64_t words[4]; end + sizeof words <= bytes.size(); end += sizeof words) {
        std::memcpy(words, bytes.data() + end, sizeof words);
        if ((words[0] | words[1] | words[2] | words[3]) & HighBits)
            break;
    }
    for (std::uint64_t word; end + 8 <= bytes.size(); end += 8) {
        std::memcpy(&word, bytes.data() + end, 8);
        if (word & HighBits)
            break;
    }
    while (end < bytes.size() && bytes[end] < 0x80)
        ++end;
    return end;
}

std::size_t DecodeUtf8(std::span<const std::uint8_t> bytes, char32_t& code)
{
    return Decode(bytes.data(), bytes.size(), code);
}

void AppendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

bool IsValidUtf8(std::span<const std::uint8_t> text)
{
    char32_t code = 0;
    for (std::size_t i = 0; i < text.size();) {
        i += AsciiPrefixLength(text.subspan(i));
        if (i == text.size())
            break;
        const std::size_t length = Decode(text.data() + i, text.size() - i, code);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

bool IsValidUtf8(std::string_view text) { return IsValidUtf8(AsBytes(text)); }

void AppendLatin1AsUtf8(std::span<const std::uint8_t> latin1, std::string& out)
{
    for (std::size_t i = 0; i < latin1.size(); ++i) {
        const std::size_t run = AsciiPrefixLength(latin1.subspan(i));
        out.append(reinterpret_cast<const char*>(latin1.data()) + i, run);
        if ((i += run) == latin1.size())
            break;
        out.push_back(char(0xC0 | latin1[i] >> 6));
        out.push_back(char(0x80 | (latin1[i] & 0x3F)));
    }
}

std::string Latin1ToUtf8(std::string_view text)
{
    std::string result;
    result.reserve(text.size() + text.size() / 4);
    AppendLatin1AsUtf8(AsBytes(text), result);
    return result;
}

std::optional<std::string> Utf8ToLatin1(std::string_view text)
{
    std::string result(text.size(), '\0');
    Latin1Encoder encoder(C1Controls::Keep);
    result.resize(encoder.Feed(AsBytes(text), reinterpret_cast<std::uint8_t*>(result.data())));
    encoder.Finish();
    if (!encoder.Valid() || encoder.Replaced())
        return std::nullopt;
    return result;
}

std::size_t Utf8ToLatin1InPlace(std::span<std::uint8_t> text)
{
    if (!IsValidUtf8(text))
        return text.size();
    Latin1Encoder encoder(C1Controls::Keep);
    return encoder.Feed(text, text.data());
}

std::string AsUtf8(std::string_view text) { return IsValidUtf8(text) ? std::string(text) : Latin1ToUtf8(text); }

std::string CatalogTextToUtf8(std::string_view text, unsigned long codeSet)
{
    if (codeSet == CodeSetDefault || codeSet == CodeSetLatin1)
        return Latin1ToUtf8(text);
    return AsUtf8(text);
}

std::uint8_t Latin1Encoder::Latin1Of(char32_t code)
{
    if (code <= 0xFF && (code >= 0xA0 || code < 0x80 || controls_ == C1Controls::Keep))
        return std::uint8_t(code);
    replaced_ = true;
    return Replacement;
}

// Completes the sequence the last block left open with the first bytes of
// this one: the count of bytes taken.
std::size_t Latin1Encoder::CompletePending(std::span<const std::uint8_t> bytes, std::uint8_t*& out)
{
    const std::size_t wanted = SequenceLength(pending_[0]);
    const std::size_t taken = std::min(wanted - pendingLength_, bytes.size());
    std::memcpy(pending_.data() + pendingLength_, bytes.data(), taken);
    pendingLength_ += taken;
    if (pendingLength_ < wanted)
        return taken;
    char32_t code = 0;
    valid_ = Decode(pending_.data(), pendingLength_, code) != 0;
    pendingLength_ = 0;
    if (valid_)
        *out++ = Latin1Of(code);
    return taken;
}

std::size_t Latin1Encoder::Feed(std::span<const std::uint8_t> bytes, std::uint8_t* out)
{
    std::uint8_t* const start = out;
    const std::uint8_t* from = bytes.data();
    const std::uint8_t* const end = from + bytes.size();
    if (valid_ && pendingLength_ > 0)
        from += CompletePending(bytes, out);
    // The state is kept in locals: the stores through out may alias the members.
    const bool keepControls = controls_ == C1Controls::Keep;
    bool replaced = false;
    bool valid = valid_;
    while (valid && from < end) {
        if (*from < 0x80) {
            from = CopyAscii(from, end, out);
            continue;
        }
        const std::size_t available = std::size_t(end - from);
        if (*from >= 0xC2 && *from <= 0xDF && available >= 2 && (from[1] & 0xC0) == 0x80) {
            // Two bytes, always valid from C2 on: U+0080 to U+07FF.
            const char32_t code = char32_t(*from & 0x1F) << 6 | (from[1] & 0x3F);
            const bool kept = code <= 0xFF && (code >= 0xA0 || keepControls);
            replaced |= !kept;
            *out++ = kept ? std::uint8_t(code) : Replacement;
            from += 2;
            continue;
        }
        if (const std::size_t length = ValidBeyondLatin1(from, available)) {
            // Three or four bytes: a character Latin-1 lacks, its code point not needed.
            *out++ = Replacement;
            replaced = true;
            from += length;
            continue;
        }
        if (SequenceLength(*from) > available) {
            // Cut by the end of the block: the next one completes it.
            std::memcpy(pending_.data(), from, available);
            pendingLength_ = available;
            from = end;
        } else {
            valid = false;
        }
    }
    valid_ = valid;
    replaced_ = replaced_ || replaced;
    return valid ? std::size_t(out - start) : 0;
}

void Latin1Encoder::Finish()
{
    if (pendingLength_ > 0)
        valid_ = false;
    pendingLength_ = 0;
}

}  // namespace platform
