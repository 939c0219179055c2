// Classic icons: the DiskObject header, drawer data, planar images and string
// records of the ".info" format, read into fields and written back with only
// the changed parts rebuilt.
#include "icon/icon_file.h"
#include "platform/codeset.h"

#include <cstring>

namespace platform::icon {

namespace {

// Offsets of the header fields in the file.
enum : std::size_t {
    // Offsets count from the start of the file. The fields that were pointers in memory
    // (GadgetRenderAt, SelectRenderAt, DrawerDataAt and the three for strings) are only tested for
    // zero here: a nonzero value means that the part follows the header.
    MagicAt = 0x00,
    VersionAt = 0x02,
    WidthAt = 0x0C,
    HeightAt = 0x0E,
    GadgetFlagsAt = 0x10,
    GadgetRenderAt = 0x16,
    SelectRenderAt = 0x1A,
    UserDataAt = 0x2C,
    TypeAt = 0x30,
    DefaultToolAt = 0x32,
    ToolTypesAt = 0x36,
    CurrentXAt = 0x3A,
    CurrentYAt = 0x3E,
    DrawerDataAt = 0x42,
    ToolWindowAt = 0x46,
    StackSizeAt = 0x4A,
    HeaderSize = 0x4E,
    DrawerDataSize = 56,
    ImageHeaderSize = 20,
};

constexpr UWORD DiskMagic = 0xE310;

// Walks the parts of the file in their order, refusing to step past its end.
class Reader {
public:
    // Keeps a reference, so the vector must outlive the reader and keep its size. It must hold at
    // least HeaderSize bytes, because reading starts there.
    explicit Reader(const Bytes& bytes) : bytes(bytes) {}

    std::size_t position() const { return offset; }
    bool skip(std::uint64_t count)
    {
        // Compares with what is left instead of adding to offset, so a huge count from the file
        // cannot wrap around. The subtraction holds because offset never passes the end.
        if (count > bytes.size() - offset)
            return false;
        offset += static_cast<std::size_t>(count);
        return true;
    }
    bool has(std::uint64_t count) const { return count <= bytes.size() - offset; }

    // An image: its 20-byte header, then depth planes of height rows.
    bool skipImage()
    {
        if (!has(ImageHeaderSize))
            return false;
        // The sizes are signed in the file. A negative one has to be refused before the arithmetic
        // below, where it would become a huge unsigned number.
        const auto width = static_cast<WORD>(ReadBigEndian16(bytes, offset + 4));
        const auto height = static_cast<WORD>(ReadBigEndian16(bytes, offset + 6));
        const auto depth = static_cast<WORD>(ReadBigEndian16(bytes, offset + 8));
        if (width < 0 || height < 0 || depth < 0)
            return false;
        // Rows are padded to whole 16-bit words: a width of 40 gives 55 / 16 = 3 words, or 6
        // bytes. With 22 rows and 2 planes the image takes 20 + 6 * 22 * 2 = 284 bytes. The
        // product is 64 bits wide because three large sizes would overflow 32.
        const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) + 15) / 16 * 2;
        return skip(ImageHeaderSize + rowBytes * height * depth);
    }

    // A string record: its length (with the NUL) and its bytes. The text
    // ends at the first NUL inside.
    std::optional<StoredString> string()
    {
        if (!has(4))
            return std::nullopt;
        // Remembered before skipping, since the stored record includes the length word as well as
        // the text.
        const std::size_t begin = offset;
        const ULONG length = ReadBigEndian32(bytes, offset);
        if (!skip(4) || !skip(length))
            return std::nullopt;
        const char* text = reinterpret_cast<const char*>(bytes.data() + begin + 4);
        // Bounded by length because the bytes need not contain a NUL. A record of length 5 holding
        // "ab", NUL, "c", NUL gives the text "ab", yet all 9 bytes are kept for writing back.
        const std::size_t textLength = ::strnlen(text, length);
        return StoredString{AsUtf8(std::string_view(text, textLength)),
                            Bytes(bytes.begin() + begin, bytes.begin() + offset)};
    }

    // The tool-type block: (entries + 1) * 4, then each entry's record.
    std::optional<std::vector<StoredString>> toolTypes()
    {
        if (!has(4))
            return std::nullopt;
        const ULONG count = ReadBigEndian32(bytes, offset);
        // A count of 16 means three entries, and 4 means an array that is there but empty.
        // Anything below 4 would make the subtraction below wrap.
        if (count < 4 || count % 4 != 0 || !skip(4))
            return std::nullopt;
        const ULONG entries = count / 4 - 1;
        if (entries > MaxToolTypes || !has(std::uint64_t(entries) * 4))
            return std::nullopt;  // every record takes at least its length
        std::vector<StoredString> strings;
        // The entry count comes from the file, so it may size an allocation only after the limits
        // above have been checked.
        strings.reserve(entries);
        for (ULONG i = 0; i < entries; ++i) {
            auto entry = string();
            if (!entry)
                return std::nullopt;
            strings.push_back(std::move(*entry));
        }
        return strings;
    }

private:
    const Bytes& bytes;
    std::size_t offset = HeaderSize;
};

// Reads at fixed offsets without checks, so the caller must have made sure of HeaderSize bytes.
// The strings stay unset here; ParseClassicIcon fills them in once the reader has found them.
IconFields HeaderFields(const Bytes& bytes)
{
    IconFields fields;
    fields.version = ReadBigEndian16(bytes, VersionAt);
    fields.type = bytes[TypeAt];
    fields.width = static_cast<WORD>(ReadBigEndian16(bytes, WidthAt));
    fields.height = static_cast<WORD>(ReadBigEndian16(bytes, HeightAt));
    fields.gadgetFlags = ReadBigEndian16(bytes, GadgetFlagsAt);
    fields.userData = ReadBigEndian32(bytes, UserDataAt);
    fields.currentX = static_cast<LONG>(ReadBigEndian32(bytes, CurrentXAt));
    fields.currentY = static_cast<LONG>(ReadBigEndian32(bytes, CurrentYAt));
    fields.stackSize = static_cast<LONG>(ReadBigEndian32(bytes, StackSizeAt));
    fields.hasDrawerData = ReadBigEndian32(bytes, DrawerDataAt) != 0;
    return fields;
}

bool Present(const Bytes& bytes, std::size_t flagAt) { return ReadBigEndian32(bytes, flagAt) != 0; }

// Reads the string parts that follow the images; false when one is cut off.
bool ReadStrings(Reader& reader, ParsedIcon& icon)
{
    const Bytes& bytes = icon.bytes;
    // The parts lie in the order default tool, tool types, tool window, and each span starts where
    // the one before ends. WriteClassicIcon replaces everything from defaultToolSpan.begin to
    // toolWindowSpan.end, so the spans must leave no gap.
    icon.defaultToolSpan.begin = reader.position();
    if (Present(bytes, DefaultToolAt) && !(icon.defaultTool = reader.string()))
        return false;
    icon.defaultToolSpan.end = icon.toolTypesSpan.begin = reader.position();
    if (Present(bytes, ToolTypesAt)) {
        auto toolTypes = reader.toolTypes();
        if (!toolTypes)
            return false;
        icon.toolTypes = std::move(*toolTypes);
    }
    icon.toolTypesSpan.end = icon.toolWindowSpan.begin = reader.position();
    if (Present(bytes, ToolWindowAt) && !(icon.toolWindow = reader.string()))
        return false;
    icon.toolWindowSpan.end = reader.position();
    return true;
}

// The length is taken after conversion, because it counts stored bytes and the NUL: "ab" becomes
// 00 00 00 03 61 62 00.
void AppendNewRecord(Bytes& out, const std::string& text)
{
    const std::string bytes = IconTextBytes(text);
    AppendBigEndian32(out, static_cast<ULONG>(bytes.size() + 1));
    out.insert(out.end(), bytes.begin(), bytes.end());
    out.push_back(0);
}

void AppendStringRecord(Bytes& out, const std::string& text, const std::optional<StoredString>& original)
{
    // Equal text means the old record is copied whole, with its encoding and whatever followed its
    // first NUL.
    if (original && original->text == text) {
        out.insert(out.end(), original->record.begin(), original->record.end());
        return;
    }
    AppendNewRecord(out, text);
}

// The opening word mirrors Reader::toolTypes: three entries write 16, an empty list writes 4. The
// count must be that of the entries written below, so any rearranging has to happen before the
// call.
void AppendToolTypes(Bytes& out, const std::vector<std::string>& entries, const std::vector<StoredString>& original)
{
    StoredRecords stored(original);
    AppendBigEndian32(out, static_cast<ULONG>((entries.size() + 1) * 4));
    for (const std::string& entry : entries) {
        if (const Bytes* record = stored.take(entry)) {
            out.insert(out.end(), record->begin(), record->end());
        } else {
            AppendNewRecord(out, entry);
        }
    }
}

// A pointer flag: the original value while the part stays, 1 for a part
// that is new, 0 for one that is gone.
void PutPresence(Bytes& header, std::size_t flagAt, bool present)
{
    if (!present)
        PutBigEndian32(header, flagAt, 0);
    else if (ReadBigEndian32(header, flagAt) == 0)
        PutBigEndian32(header, flagAt, 1);
}

Bytes Header(const ParsedIcon& original, const IconFields& fields)
{
    // Starting from the original header keeps what is not set below, such as the magic, the image
    // flags and the drawer data flag. The version in fields is not written either; the original's
    // stays.
    Bytes header(original.bytes.begin(), original.bytes.begin() + HeaderSize);
    PutBigEndian16(header, WidthAt, static_cast<UWORD>(fields.width));
    PutBigEndian16(header, HeightAt, static_cast<UWORD>(fields.height));
    PutBigEndian16(header, GadgetFlagsAt, fields.gadgetFlags);
    PutBigEndian32(header, UserDataAt, fields.userData);
    header[TypeAt] = fields.type;
    PutBigEndian32(header, CurrentXAt, static_cast<ULONG>(fields.currentX));
    PutBigEndian32(header, CurrentYAt, static_cast<ULONG>(fields.currentY));
    PutBigEndian32(header, StackSizeAt, static_cast<ULONG>(fields.stackSize));
    PutPresence(header, DefaultToolAt, fields.defaultTool.has_value());
    PutPresence(header, ToolTypesAt, fields.toolTypes.has_value());
    PutPresence(header, ToolWindowAt, fields.toolWindow.has_value());
    return header;
}

void AppendOriginal(Bytes& out, const Bytes& bytes, std::size_t begin, std::size_t end)
{
    out.insert(out.end(), bytes.begin() + begin, bytes.begin() + end);
}

}  // namespace

std::optional<ParsedIcon> ParseClassicIcon(Bytes bytes)
{
    // The size test comes first: it is what allows the header reads here and in HeaderFields.
    if (bytes.size() < HeaderSize || ReadBigEndian16(bytes, MagicAt) != DiskMagic)
        return std::nullopt;
    ParsedIcon icon;
    icon.format = IconFormat::Classic;
    // The bytes must be in their final place before the reader is made, since it refers to
    // icon.bytes.
    icon.bytes = std::move(bytes);
    icon.fields = HeaderFields(icon.bytes);
    Reader reader(icon.bytes);
    // The file has no table of parts, so each one is found only by stepping over those before it:
    // drawer data, first image, second image, then strings.
    if (icon.fields.hasDrawerData && !reader.skip(DrawerDataSize))
        return std::nullopt;
    if (Present(icon.bytes, GadgetRenderAt) && !reader.skipImage())
        return std::nullopt;
    if (Present(icon.bytes, SelectRenderAt) && !reader.skipImage())
        return std::nullopt;
    if (!ReadStrings(reader, icon))
        return std::nullopt;
    if (icon.defaultTool)
        icon.fields.defaultTool = icon.defaultTool->text;
    // Tests the flag and not the vector, so that an empty array stays distinct from an absent one
    // and gets its count word back when written.
    if (Present(icon.bytes, ToolTypesAt)) {
        icon.fields.toolTypes.emplace();
        for (const StoredString& entry : icon.toolTypes)
            icon.fields.toolTypes->push_back(entry.text);
    }
    if (icon.toolWindow)
        icon.fields.toolWindow = icon.toolWindow->text;
    return icon;
}

// The result is the patched header, the untouched drawer data and images, the string parts, then
// the untouched rest. The original must come from ParseClassicIcon, whose spans mark the cuts.
Bytes WriteClassicIcon(const ParsedIcon& original, const IconFields& fields)
{
    const Bytes& bytes = original.bytes;
    Bytes out = Header(original, fields);
    AppendOriginal(out, bytes, HeaderSize, original.defaultToolSpan.begin);
    if (fields.defaultTool)
        AppendStringRecord(out, *fields.defaultTool, original.defaultTool);
    if (fields.toolTypes)
        AppendToolTypes(out, ArrangeNewIconsLines(*fields.toolTypes, original.toolTypes), original.toolTypes);
    if (fields.toolWindow)
        AppendStringRecord(out, *fields.toolWindow, original.toolWindow);
    // Whatever follows the strings is carried over unread, for example the 6 bytes that
    // BuildDefaultIcon puts at the end of a drawer icon.
    AppendOriginal(out, bytes, original.toolWindowSpan.end, bytes.size());
    return out;
}

std::optional<ParsedIcon> ParseIcon(Bytes bytes)
{
    // Bytes without the classic magic, including fewer than two, are left to the PNG parser to
    // accept or refuse.
    if (bytes.size() >= 2 && ReadBigEndian16(bytes, MagicAt) == DiskMagic)
        return ParseClassicIcon(std::move(bytes));
    return ParsePngIcon(std::move(bytes));
}

Bytes WriteIcon(const ParsedIcon& original, const IconFields& fields)
{
    return original.format == IconFormat::Png ? WritePngIcon(original, fields) : WriteClassicIcon(original, fields);
}

std::string IconTextBytes(const std::string& text) { return Utf8ToLatin1(text).value_or(text); }

// Holds views of the texts and pointers to the records, so the vector must outlive this object and
// stay unchanged.
StoredRecords::StoredRecords(const std::vector<StoredString>& strings)
{
    for (const StoredString& stored : strings)
        byText[stored.text].records.push_back(&stored.record);
}

const Bytes* StoredRecords::take(const std::string& text)
{
    const auto found = byText.find(text);
    if (found == byText.end())
        return nullptr;
    Records& entry = found->second;
    // With records A and B for one text, successive calls give A, B, A, A. There is always a
    // front, because the constructor adds a record whenever it creates an entry.
    return entry.taken < entry.records.size() ? entry.records[entry.taken++] : entry.records.front();
}

}  // namespace platform::icon
