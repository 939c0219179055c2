// Reading FORM CTLG: FVER, LANG, CSET and STRS chunks, any others passed
// over; strings converted from the catalog's code set to UTF-8.
#include "locale/catalog_file.h"

#include "platform/codeset.h"

#include <cstring>

namespace platform {

namespace {

// Parses a catalog held in memory into its language, version and strings. ParseCatalog checks the
// FORM header and walks the chunks, handing STRS to ReadStrings and FVER to ParseCatalogVersion.
// The low-level readers check no bounds, so their callers compare lengths with the remaining bytes
// first.
ULONG BigEndian32(const Bytes& bytes, std::size_t offset)
{
    return ULONG(bytes[offset]) << 24 | ULONG(bytes[offset + 1]) << 16 | ULONG(bytes[offset + 2]) << 8 |
           ULONG(bytes[offset + 3]);
}

bool IdAt(const Bytes& bytes, std::size_t offset, const char* id)
{
    return std::memcmp(bytes.data() + offset, id, 4) == 0;
}

// The text of a chunk or entry: its bytes up to the first NUL.
std::string_view TextAt(const Bytes& bytes, std::size_t offset, std::size_t length)
{
    const auto* text = reinterpret_cast<const char*>(bytes.data() + offset);
    return std::string_view(text, ::strnlen(text, length));
}

// STRS: entries of id, length and the string, each padded to 4 bytes.
bool ReadStrings(const Bytes& bytes, std::size_t begin, std::size_t end, std::unordered_map<LONG, std::string>& strings)
{
    for (std::size_t offset = begin; end - offset >= 8;) {
        const auto id = static_cast<LONG>(BigEndian32(bytes, offset));
        const ULONG length = BigEndian32(bytes, offset + 4);
        // Subtracting from what remains avoids the overflow that adding a huge length to the
        // offset could cause.
        if (length > end - offset - 8)
            return false;
        // With a repeated id, emplace keeps the first string.
        strings.emplace(id, std::string(TextAt(bytes, offset + 8, length)));
        // Rounds up to a multiple of 4 in 64 bits, so a length of 5 advances by 8 + 8 bytes.
        const std::uint64_t next = offset + 8 + ((std::uint64_t(length) + 3) & ~std::uint64_t(3));
        // Clamped to end, since the last entry may lack its padding; an offset past end would wrap
        // the unsigned subtraction in the loop condition.
        offset = next < end ? static_cast<std::size_t>(next) : end;
    }
    return true;
}

}  // namespace

// From "$VER: foo.catalog 3.7" it skips the tag, blanks and name, then reads 3 and 7. Without the
// tag it starts at the beginning, and missing digits leave 0.
void ParseCatalogVersion(std::string_view text, UWORD& version, UWORD& revision)
{
    version = revision = 0;
    std::size_t at = text.find("$VER:");
    at = at == std::string_view::npos ? 0 : at + 5;
    auto skip = [&](bool blanks) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t') == blanks)
            ++at;
    };
    skip(true);
    skip(false);  // the name
    skip(true);
    auto number = [&](UWORD& value) {
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
            value = static_cast<UWORD>(value * 10 + (text[at] - '0'));
    };
    number(version);
    if (at < text.size() && text[at] == '.') {
        ++at;
        number(revision);
    }
}

std::optional<CatalogContents> ParseCatalog(const Bytes& bytes)
{
    if (bytes.size() < 12 || !IdAt(bytes, 0, "FORM") || !IdAt(bytes, 8, "CTLG"))
        return std::nullopt;
    // The size counts from byte 8 and includes the 4 byte type, so a 100 byte file allows 4 to 92.
    const ULONG formSize = BigEndian32(bytes, 4);
    if (formSize < 4 || formSize > bytes.size() - 8)
        return std::nullopt;
    const std::size_t end = 8 + formSize;
    CatalogContents contents;
    std::unordered_map<LONG, std::string> raw;
    std::string language;
    for (std::size_t offset = 12; end - offset >= 8;) {
        const ULONG length = BigEndian32(bytes, offset + 4);
        if (length > end - offset - 8)
            return std::nullopt;
        const std::size_t data = offset + 8;
        if (IdAt(bytes, offset, "FVER"))
            ParseCatalogVersion(TextAt(bytes, data, length), contents.version, contents.revision);
        else if (IdAt(bytes, offset, "LANG"))
            language = TextAt(bytes, data, length);
        else if (IdAt(bytes, offset, "CSET") && length >= 4)
            contents.codeSet = BigEndian32(bytes, data);
        else if (IdAt(bytes, offset, "STRS") && !ReadStrings(bytes, data, data + length, raw))
            return std::nullopt;
        // Chunks start at even offsets: a length of 5 takes 6 bytes.
        offset = data + length + (length & 1);
        if (offset > end)
            break;  // a last odd chunk without its pad byte
    }
    // Converted after the loop because CSET may follow the chunks whose text it governs.
    contents.language = CatalogTextToUtf8(language, contents.codeSet);
    for (auto& [id, text] : raw)
        contents.strings.emplace(id, CatalogTextToUtf8(text, contents.codeSet));
    return contents;
}

}  // namespace platform
