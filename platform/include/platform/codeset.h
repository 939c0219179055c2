// UTF-8 and ISO-8859-1 (Latin-1), checked and converted for every text that
// crosses between them: catalogs and icons other systems wrote, the CHRS
// chunks of text clips and the desktop's STRING selections. Runs of ASCII,
// the same in both, pass eight bytes at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// IANA MIBenum numbers of the code sets a catalog names (0 = the Amiga
// default, Latin-1).
inline constexpr unsigned long CodeSetDefault = 0;
inline constexpr unsigned long CodeSetLatin1 = 4;
inline constexpr unsigned long CodeSetUtf8 = 106;

// The count of ASCII bytes the bytes begin with.
std::size_t AsciiPrefixLength(std::span<const std::uint8_t> bytes);

// The UTF-8 sequence the bytes begin with: its length, with its code point in
// code, or 0 when none begins there. Overlong forms, surrogates, code points
// above U+10FFFF and a sequence cut short by the end are no valid UTF-8.
std::size_t DecodeUtf8(std::span<const std::uint8_t> bytes, char32_t& code);
void AppendUtf8(std::string& out, char32_t code);

bool IsValidUtf8(std::span<const std::uint8_t> text);
bool IsValidUtf8(std::string_view text);

void AppendLatin1AsUtf8(std::span<const std::uint8_t> latin1, std::string& out);
std::string Latin1ToUtf8(std::string_view text);

// UTF-8 text as Latin-1, or nullopt when it holds a character Latin-1 lacks
// (or is no valid UTF-8).
std::optional<std::string> Utf8ToLatin1(std::string_view text);

// UTF-8 text rewritten as Latin-1 where it stands, characters beyond U+00FF
// as '?': the length of the result. Text that is no valid UTF-8 stays as it is.
std::size_t Utf8ToLatin1InPlace(std::span<std::uint8_t> text);

// Text of an unknown 8-bit origin as UTF-8: kept when it already is valid
// UTF-8, else read as Latin-1.
std::string AsUtf8(std::string_view text);

// Text of a catalog in the code set it declares, as UTF-8.
std::string CatalogTextToUtf8(std::string_view text, unsigned long codeSet);

// The code points U+0080 to U+009F are the C1 controls. Where text is
// commands and characters (FTXT, where 0x9B starts a command) they become
// '?'; where it is plain characters (a STRING selection) they keep their byte.
enum class C1Controls { Replace, Keep };

// UTF-8 to Latin-1 a block at a time, so that a text of any length is
// converted in pieces; characters Latin-1 lacks become '?'.
class Latin1Encoder {
public:
    explicit Latin1Encoder(C1Controls controls = C1Controls::Replace) : controls_(controls) {}

    // Writes the Latin-1 form of the next bytes to out, which has room for
    // bytes.size() bytes and may be bytes.data() itself: the count written.
    // A sequence cut between two blocks is completed by the next one. Once
    // the text has shown that it is not UTF-8, nothing more is written.
    std::size_t Feed(std::span<const std::uint8_t> bytes, std::uint8_t* out);
    // The text ends here: a sequence left open makes it invalid.
    void Finish();

    // False when the text is not UTF-8.
    bool Valid() const { return valid_; }
    // True when a character became '?'.
    bool Replaced() const { return replaced_; }
    // True while a sequence cut at the end of the last block waits for its rest.
    bool Pending() const { return pendingLength_ > 0; }

private:
    std::uint8_t Latin1Of(char32_t code);
    std::size_t CompletePending(std::span<const std::uint8_t> bytes, std::uint8_t*& out);

    C1Controls controls_;
    bool valid_ = true;
    bool replaced_ = false;
    std::array<std::uint8_t, 4> pending_{};
    std::size_t pendingLength_ = 0;
};

}  // namespace platform
