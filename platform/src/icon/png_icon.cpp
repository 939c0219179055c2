// PNG icons of AmigaOS 4, MorphOS and AROS: the file is a PNG whose private
// "icOn" chunk holds the icon's attributes as tags. Rewriting rebuilds that
// one chunk and copies every other byte, a second appended PNG included.
#include "icon/icon_file.h"
#include "platform/codeset.h"
#include "platform/workbench.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace platform::icon {

namespace {

// Reads an icon's attributes out of a PNG and writes changed ones back. ParsePngIcon walks the
// chunks up to the first IEND, applies the icOn attributes to the icon's fields and remembers the
// chunk's byte range beside the file's bytes. WritePngIcon reads that range again, lets
// AttributeWriter merge it with the new fields and splices the result in under a fresh CRC. It
// needs a ParsedIcon that ParsePngIcon produced, since the range only holds for those bytes.
constexpr std::array<std::uint8_t, 8> Signature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::size_t ChunkFrame = 12;  // length, type, CRC

enum : ULONG {
    TagCurrentX = 0x80001001,
    TagCurrentY = 0x80001002,
    TagToolWindow = 0x80001008,
    TagStackSize = 0x80001009,
    TagDefaultTool = 0x8000100A,
    TagToolType = 0x8000100B,
    TagIconType = 0x8000100F,
};

// Decides how a payload is measured: text up to its NUL for these tags, four bytes for the rest. A
// string tag left out here would be read as a number and shift everything after it.
bool IsStringTag(ULONG tag) { return tag == TagToolWindow || tag == TagDefaultTool || tag == TagToolType; }

// One attribute: its tag, and a text for string tags or a number otherwise.
struct Attribute {
    ULONG tag = 0;
    // Its record holds tag and payload as stored, for number tags too, so AttributeWriter can copy
    // tags it has no case for.
    StoredString string;
    LONG value = 0;
};

// Gives nullopt when a payload is cut short; one to three bytes left over at the end are too few
// for a tag and are ignored.
std::optional<std::vector<Attribute>> ReadAttributes(const Bytes& bytes, std::size_t begin, std::size_t end)
{
    std::vector<Attribute> attributes;
    for (std::size_t offset = begin; offset + 4 <= end;) {
        Attribute attribute;
        attribute.tag = ReadBigEndian32(bytes, offset);
        const std::size_t start = offset;
        offset += 4;
        if (IsStringTag(attribute.tag)) {
            const auto* text = reinterpret_cast<const char*>(bytes.data() + offset);
            // The search stops at end, so a text without its NUL yields the full distance, as does
            // a string tag with nothing behind it (0 == 0). For "ED" and its NUL the length is 2,
            // offset moves by 3 and the record is 7 bytes long.
            const std::size_t length = ::strnlen(text, end - offset);
            if (length == end - offset)
                return std::nullopt;  // no terminating NUL
            attribute.string.text = AsUtf8(std::string_view(text, length));
            offset += length + 1;
        } else {
            if (end - offset < 4)
                return std::nullopt;
            attribute.value = static_cast<LONG>(ReadBigEndian32(bytes, offset));
            offset += 4;
        }
        attribute.string.record.assign(bytes.begin() + start, bytes.begin() + offset);
        if (attribute.tag == TagToolType && attributes.size() >= MaxToolTypes)
            return std::nullopt;
        attributes.push_back(std::move(attribute));
    }
    return attributes;
}

// When a tag is repeated the last value wins, except for tool types, which add up in file order.
void ApplyAttribute(ParsedIcon& icon, const Attribute& attribute)
{
    IconFields& fields = icon.fields;
    switch (attribute.tag) {
    case TagCurrentX:
        fields.currentX = attribute.value;
        break;
    case TagCurrentY:
        fields.currentY = attribute.value;
        break;
    case TagStackSize:
        fields.stackSize = attribute.value;
        break;
    case TagIconType:
        fields.type = static_cast<UBYTE>(attribute.value);
        icon.iconTypeGiven = true;
        break;
    case TagDefaultTool:
        icon.defaultTool = attribute.string;
        fields.defaultTool = attribute.string.text;
        break;
    case TagToolWindow:
        icon.toolWindow = attribute.string;
        fields.toolWindow = attribute.string.text;
        break;
    case TagToolType:
        icon.toolTypes.push_back(attribute.string);
        if (!fields.toolTypes)
            fields.toolTypes.emplace();
        fields.toolTypes->push_back(attribute.string.text);
        break;
    default:
        break;
    }
}

// The CRC-32 that PNG uses. The inversions at both ends cancel when an earlier result is passed as
// crc, so data can be summed in pieces; the four bytes "IEND" alone give 0xAE426082.
ULONG Crc32(const std::uint8_t* data, std::size_t length, ULONG crc = 0)
{
    static const auto table = [] {
        std::array<ULONG, 256> entries{};
        for (ULONG n = 0; n < 256; ++n) {
            ULONG c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320UL ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < length; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void AppendValue(Bytes& out, ULONG tag, LONG value)
{
    AppendBigEndian32(out, tag);
    AppendBigEndian32(out, static_cast<ULONG>(value));
}

// Prefers the stored record over encoding the text again, which keeps an unchanged entry's
// original bytes. The record brings its own tag, so stored must be built from attributes of that
// same tag.
void AppendString(Bytes& out, ULONG tag, const std::string& text, StoredRecords& stored)
{
    if (const Bytes* record = stored.take(text)) {
        out.insert(out.end(), record->begin(), record->end());
        return;
    }
    const std::string bytes = IconTextBytes(text);
    AppendBigEndian32(out, tag);
    out.insert(out.end(), bytes.begin(), bytes.end());
    out.push_back(0);
}

// Builds the icOn data: the original tags in their order with the changed
// values, then the attributes the original did not have.
class AttributeWriter {
public:
    AttributeWriter(const ParsedIcon& original, const IconFields& fields)
        : original(original), fields(fields), defaultToolStrings(Singleton(original.defaultTool)),
          toolWindowStrings(Singleton(original.toolWindow)), storedToolTypes(original.toolTypes),
          storedDefaultTool(defaultToolStrings), storedToolWindow(toolWindowStrings)
    {
    }

    Bytes write(const std::vector<Attribute>& attributes)
    {
        for (const Attribute& attribute : attributes)
            rewrite(attribute);
        appendMissing();
        return out;
    }

private:
    static std::vector<StoredString> Singleton(const std::optional<StoredString>& string)
    {
        return string ? std::vector<StoredString>{*string} : std::vector<StoredString>{};
    }

    void rewrite(const Attribute& attribute)
    {
        // Noted before the switch, because string() expects a count of exactly 1 at the first
        // occurrence.
        written.push_back(attribute.tag);
        switch (attribute.tag) {
        case TagToolType:
            return toolTypes();
        case TagDefaultTool:
            return string(TagDefaultTool, fields.defaultTool, storedDefaultTool);
        case TagToolWindow:
            return string(TagToolWindow, fields.toolWindow, storedToolWindow);
        case TagCurrentX:
            return AppendValue(out, TagCurrentX, fields.currentX);
        case TagCurrentY:
            return AppendValue(out, TagCurrentY, fields.currentY);
        case TagStackSize:
            return AppendValue(out, TagStackSize, fields.stackSize);
        case TagIconType:
            return AppendValue(out, TagIconType, fields.type);
        default:
            out.insert(out.end(), attribute.string.record.begin(), attribute.string.record.end());
        }
    }

    // The whole list goes out where the first tool type stood; later ones write nothing. nullopt
    // removes them all, while an empty list still keeps the original's NewIcons image lines.
    void toolTypes()
    {
        if (std::count(written.begin(), written.end(), TagToolType) > 1 || !fields.toolTypes)
            return;  // all of them went in at the first
        for (const std::string& entry : ArrangeNewIconsLines(*fields.toolTypes, original.toolTypes))
            AppendString(out, TagToolType, entry, storedToolTypes);
    }

    // Writes one value however often the tag occurs, and drops the tag when the field is nullopt.
    void string(ULONG tag, const std::optional<std::string>& text, StoredRecords& stored)
    {
        if (text && std::count(written.begin(), written.end(), tag) == 1)
            AppendString(out, tag, *text, stored);
    }

    bool hasWritten(ULONG tag) const { return std::find(written.begin(), written.end(), tag) != written.end(); }

    void appendMissing()
    {
        if (!hasWritten(TagToolType) && fields.toolTypes) {
            written.push_back(TagToolType);
            toolTypes();
        }
        if (!hasWritten(TagDefaultTool) && fields.defaultTool)
            AppendString(out, TagDefaultTool, *fields.defaultTool, storedDefaultTool);
        if (!hasWritten(TagToolWindow) && fields.toolWindow)
            AppendString(out, TagToolWindow, *fields.toolWindow, storedToolWindow);
        if (!hasWritten(TagCurrentX) && fields.currentX != NO_ICON_POSITION)
            AppendValue(out, TagCurrentX, fields.currentX);
        if (!hasWritten(TagCurrentY) && fields.currentY != NO_ICON_POSITION)
            AppendValue(out, TagCurrentY, fields.currentY);
        if (!hasWritten(TagStackSize) && fields.stackSize != 0)
            AppendValue(out, TagStackSize, fields.stackSize);
        // Compared with the parsed type because ParsePngIcon derives one when the file has none; a
        // derived type that was not changed stays out of the file.
        if (!hasWritten(TagIconType) && fields.type != original.fields.type)
            AppendValue(out, TagIconType, fields.type);
    }

    const ParsedIcon& original;
    const IconFields& fields;
    // Declared ahead of the StoredRecords built from them, as members are initialised in
    // declaration order.
    const std::vector<StoredString> defaultToolStrings;
    const std::vector<StoredString> toolWindowStrings;
    StoredRecords storedToolTypes;
    StoredRecords storedDefaultTool;
    StoredRecords storedToolWindow;
    std::vector<ULONG> written;
    Bytes out;
};

}  // namespace

std::optional<ParsedIcon> ParsePngIcon(Bytes bytes)
{
    if (bytes.size() < Signature.size() || !std::equal(Signature.begin(), Signature.end(), bytes.begin()))
        return std::nullopt;
    ParsedIcon icon;
    icon.format = IconFormat::Png;
    // appendMissing() takes this value as unset, so rewriting an icon without a position does not
    // give it one.
    icon.fields.currentX = icon.fields.currentY = NO_ICON_POSITION;
    icon.fields.userData = WB_DISKREVISION;
    bool found = false;
    for (std::size_t offset = Signature.size();;) {
        if (bytes.size() - offset < ChunkFrame)
            return std::nullopt;
        const ULONG length = ReadBigEndian32(bytes, offset);
        // The check above keeps the subtraction from wrapping, and nothing is added to length, so
        // a huge one cannot overflow. With 33 bytes and offset 8, a length of 13 just fits.
        if (length > bytes.size() - offset - ChunkFrame)
            return std::nullopt;
        const std::string_view type(reinterpret_cast<const char*>(bytes.data() + offset + 4), 4);
        if (offset == Signature.size()) {
            if (type != "IHDR" || length < 8)
                return std::nullopt;
            // Sizes too large for a WORD are capped: 40000 becomes 32767.
            icon.fields.width = static_cast<WORD>(std::min<ULONG>(ReadBigEndian32(bytes, offset + 8), 0x7FFF));
            icon.fields.height = static_cast<WORD>(std::min<ULONG>(ReadBigEndian32(bytes, offset + 12), 0x7FFF));
        }
        // Only the first icOn counts; a later one is stepped over here and copied unchanged on
        // writing.
        if (type == "icOn" && !found) {
            auto attributes = ReadAttributes(bytes, offset + 8, offset + 8 + length);
            if (!attributes)
                return std::nullopt;
            for (const Attribute& attribute : *attributes)
                ApplyAttribute(icon, attribute);
            icon.attributeChunk = {offset, offset + ChunkFrame + length};
            found = true;
        }
        if (type == "IEND") {
            // An empty range marks the place before IEND where WritePngIcon inserts a new chunk.
            if (!found)
                icon.attributeChunk = {offset, offset};
            break;
        }
        offset += ChunkFrame + length;
    }
    if (!icon.iconTypeGiven)
        icon.fields.type = icon.fields.defaultTool ? WBPROJECT : WBTOOL;
    icon.bytes = std::move(bytes);
    return icon;
}

Bytes WritePngIcon(const ParsedIcon& original, const IconFields& fields)
{
    const Bytes& bytes = original.bytes;
    const Span chunk = original.attributeChunk;
    std::vector<Attribute> attributes;
    // Leaves out length and type in front and the CRC behind. ParsePngIcon has already read this
    // range successfully, which is why the optional is not tested.
    if (chunk.end > chunk.begin)
        attributes = *ReadAttributes(bytes, chunk.begin + 8, chunk.end - 4);
    const Bytes data = AttributeWriter(original, fields).write(attributes);
    // Unchanged data returns the file as it was. The four-iterator form compares lengths too, so
    // data that is only a prefix counts as changed.
    if (chunk.end > chunk.begin &&
        std::equal(data.begin(), data.end(), bytes.begin() + chunk.begin + 8, bytes.begin() + chunk.end - 4))
        return bytes;
    Bytes out(bytes.begin(), bytes.begin() + chunk.begin);
    AppendBigEndian32(out, static_cast<ULONG>(data.size()));
    // The CRC covers type and data but not the length: for 8 bytes of data it runs over 12.
    const std::size_t typeAt = out.size();
    out.insert(out.end(), {'i', 'c', 'O', 'n'});
    out.insert(out.end(), data.begin(), data.end());
    AppendBigEndian32(out, Crc32(out.data() + typeAt, out.size() - typeAt));
    out.insert(out.end(), bytes.begin() + chunk.end, bytes.end());
    return out;
}

}  // namespace platform::icon
