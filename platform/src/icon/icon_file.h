// The bytes of ".info" files: taking an icon apart into the fields a
// DiskObject shows, and writing it again with changed fields while every
// byte that was not changed stays as it was (images, drawer data, NewIcons
// images in the tool types, the IFF and PNG images of newer icons).
#pragma once

#include "icon/file_bytes.h"
#include "platform/types.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform::icon {

// Icon files are small; anything larger is refused unread, and so is a
// tool-type array longer than any real icon's (NewIcons images included).
inline constexpr std::size_t MaxIconFileSize = 4 * 1024 * 1024;
inline constexpr std::size_t MaxToolTypes = 32768;

// What a DiskObject shows of an icon. Texts are UTF-8; absent strings and
// an absent tool-type array are nullopt.
struct IconFields {
    UWORD version = 1;
    UBYTE type = 0;
    WORD width = 0;
    WORD height = 0;
    UWORD gadgetFlags = 0;
    ULONG userData = 0;
    LONG currentX = 0;
    LONG currentY = 0;
    LONG stackSize = 0;
    bool hasDrawerData = false;
    std::optional<std::string> defaultTool;
    std::optional<std::vector<std::string>> toolTypes;
    std::optional<std::string> toolWindow;
};

// One string of the file: its text and the bytes that held it (a string
// record of a classic icon, a tag entry of a PNG icon). Writing the same
// text again reuses those bytes, so an unchanged string stays byte for byte.
struct StoredString {
    std::string text;
    Bytes record;
};

enum class IconFormat { Classic, Png };

// A region of the file: [begin, end).
struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
};

struct ParsedIcon {
    IconFormat format = IconFormat::Classic;
    Bytes bytes;
    IconFields fields;
    std::vector<StoredString> toolTypes;
    std::optional<StoredString> defaultTool;
    std::optional<StoredString> toolWindow;
    // Classic: where each string part lies; an absent part is empty at the
    // place it would take.
    Span defaultToolSpan;
    Span toolTypesSpan;
    Span toolWindowSpan;
    // PNG: the icOn chunk (header to CRC), or empty before the first IEND
    // when the icon has none; iconTypeGiven tells whether it names the type.
    Span attributeChunk;
    bool iconTypeGiven = false;
};

// The icon in bytes, or nullopt when they are not a complete, sound icon.
std::optional<ParsedIcon> ParseIcon(Bytes bytes);
std::optional<ParsedIcon> ParseClassicIcon(Bytes bytes);
std::optional<ParsedIcon> ParsePngIcon(Bytes bytes);

// The icon's bytes with fields written over the original's.
Bytes WriteIcon(const ParsedIcon& original, const IconFields& fields);
Bytes WriteClassicIcon(const ParsedIcon& original, const IconFields& fields);
Bytes WritePngIcon(const ParsedIcon& original, const IconFields& fields);

// A classic icon of that kind with our own image, no strings, and drawer
// data for the kinds that open a window; nullopt for an unknown kind.
std::optional<Bytes> BuildDefaultIcon(UBYTE type);

// The tool types to write. A list that keeps its NewIcons marker (the
// "*** DON'T EDIT ..." line) is written as it is, in its own order. When the
// written list has lost the marker (a program wrote settings over the first
// entries), the original icon's image lines (the " " entry, the marker and
// the IM1=/IM2= lines after it) are put back last and stray image lines
// dropped.
std::vector<std::string> ArrangeNewIconsLines(const std::vector<std::string>& written,
                                              const std::vector<StoredString>& original);

// The original strings by text, to reuse their bytes when a text is written
// again. Equal texts may have been stored differently (an empty entry with
// one NUL or two, Latin-1 or UTF-8 bytes): the n-th time a text is written
// it takes the n-th original record of that text, and the first once they
// are used up.
class StoredRecords {
public:
    explicit StoredRecords(const std::vector<StoredString>& strings);
    const Bytes* take(const std::string& text);

private:
    struct Records {
        std::vector<const Bytes*> records;
        std::size_t taken = 0;
    };
    std::unordered_map<std::string_view, Records> byText;
};

// The bytes that hold a text in an icon: Latin-1, as the Amiga writes it,
// when Latin-1 has every character of the text, else its UTF-8.
std::string IconTextBytes(const std::string& text);

// Big-endian numbers in icon and IFF files.
inline ULONG ReadBigEndian32(const Bytes& bytes, std::size_t offset)
{
    return ULONG(bytes[offset]) << 24 | ULONG(bytes[offset + 1]) << 16 | ULONG(bytes[offset + 2]) << 8 |
           ULONG(bytes[offset + 3]);
}
inline UWORD ReadBigEndian16(const Bytes& bytes, std::size_t offset)
{
    return static_cast<UWORD>(bytes[offset] << 8 | bytes[offset + 1]);
}
inline void PutBigEndian32(Bytes& bytes, std::size_t offset, ULONG value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}
inline void PutBigEndian16(Bytes& bytes, std::size_t offset, UWORD value)
{
    bytes[offset] = static_cast<std::uint8_t>(value >> 8);
    bytes[offset + 1] = static_cast<std::uint8_t>(value);
}
inline void AppendBigEndian32(Bytes& bytes, ULONG value)
{
    bytes.resize(bytes.size() + 4);
    PutBigEndian32(bytes, bytes.size() - 4, value);
}

}  // namespace platform::icon
