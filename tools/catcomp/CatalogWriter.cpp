// FORM CTLG as the usual catalog compilers lay it out: FVER, LANG and extra
// chunks, CSET, then STRS with each string padded to four bytes.
#include "CatalogWriter.h"

#include <algorithm>
#include <cctype>

namespace catcomp {

namespace {

// Most significant byte first, whatever the host's byte order: 0x01020304 is written as 01 02 03
// 04.
void Append32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// The id must have at least four characters. The size written is that of the data alone: 5 bytes
// of data are stored with size 5 and followed by a pad byte, which keeps the next chunk on an even
// offset.
void AppendChunk(std::vector<uint8_t>& out, const std::string& id, const std::vector<uint8_t>& data)
{
    out.insert(out.end(), id.begin(), id.begin() + 4);
    Append32(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() % 2)
        out.push_back(0);
}

// The closing NUL is part of the data and so counts in the chunk size.
std::vector<uint8_t> TextData(const std::string& text)
{
    std::vector<uint8_t> data(text.begin(), text.end());
    data.push_back(0);
    return data;
}

// Changes just A to Z and leaves other bytes alone, whatever the locale.
std::string LowerAscii(std::string text)
{
    for (char& character : text)
        if (character >= 'A' && character <= 'Z')
            character = static_cast<char>(character - 'A' + 'a');
    return text;
}

// Each string: id, length (one more when the length is a multiple of four,
// so that a NUL always follows), the bytes, NULs up to a multiple of four.
std::vector<uint8_t> StringTable(const std::vector<std::pair<int32_t, std::string>>& strings)
{
    std::vector<uint8_t> table;
    for (const auto& [id, text] : strings) {
        const uint32_t length = static_cast<uint32_t>(text.size() + (text.size() % 4 == 0 ? 1 : 0));
        Append32(table, static_cast<uint32_t>(id));
        Append32(table, length);
        table.insert(table.end(), text.begin(), text.end());
        // "abc" has length 3 and gets one NUL, 4 bytes in all; "abcd" has length 5 and gets four
        // NULs, 8 bytes in all.
        table.resize(table.size() + ((length + 3) & ~3u) - text.size(), 0);
    }
    return table;
}

// Reports warnings only, so none of this stops a catalog. Lengths are counted in bytes after the
// escapes are resolved; a negative minimum, or a maximum of 0 or less, means no limit.
void CheckMessage(const Message& message, const std::string& text, int line, std::vector<Diagnostic>& diagnostics)
{
    if (Conversions(text) != Conversions(message.text))
        diagnostics.push_back(
            {line, false, message.identifier + ": the conversions (%...) differ from the built-in text's"});
    const int length = static_cast<int>(text.size());
    if (message.minLength >= 0 && length < message.minLength)
        diagnostics.push_back({line, false, message.identifier + " is shorter than its minimum length"});
    if (message.maxLength > 0 && length > message.maxLength)
        diagnostics.push_back({line, false, message.identifier + " is longer than its maximum length"});
}

}  // namespace

// With today as "1.2.2000", "$VER: x.ct 1.0 ($TODAY)" becomes "$VER: x.catalog 1.0 (1.2.2000)".
// Only the first match of each is replaced, and ".ct" needs the blank after it.
std::string CatalogVersion(std::string version, const std::string& today)
{
    if (const auto at = version.find("$TODAY"); at != std::string::npos)
        version.replace(at, 6, today);
    if (const auto at = version.find(".ct "); at != std::string::npos)
        version.replace(at, 4, ".catalog ");
    return version;
}

CompiledCatalog CompileCatalog(const Description& description, const Translation& translation, const std::string& today)
{
    CompiledCatalog result;
    // The description's own diagnostics are not copied, so ok doesn't reflect them.
    result.diagnostics = translation.diagnostics;
    std::vector<std::pair<int32_t, std::string>> strings;
    for (const auto& [identifier, text] : translation.texts) {
        const int line = translation.lines.at(identifier);
        const Message* message = description.Find(identifier);
        if (!message) {
            result.diagnostics.push_back({line, false, identifier + " is not in the description"});
            continue;
        }
        CheckMessage(*message, text, line, result.diagnostics);
        // An empty translation is checked but not stored, and it doesn't count as missing below.
        if (!text.empty())
            strings.emplace_back(message->id, text);
    }
    for (const Message& message : description.messages)
        if (!translation.texts.count(message.identifier))
            result.diagnostics.push_back({0, false, message.identifier + " has no translation"});
    // The map yields texts by identifier; the table is written in ascending order of id.
    std::sort(strings.begin(), strings.end());

    std::vector<uint8_t> body = {'C', 'T', 'L', 'G'};
    AppendChunk(body, "FVER", TextData(CatalogVersion(translation.version, today)));
    AppendChunk(body, "LANG", TextData(LowerAscii(translation.language)));
    for (const auto& [id, text] : translation.chunks)
        AppendChunk(body, id, TextData(text));
    std::vector<uint8_t> codeSet;
    Append32(codeSet, translation.codeSet);
    // The code set takes the first 4 bytes; the other 28 are zero.
    codeSet.resize(32, 0);
    AppendChunk(body, "CSET", codeSet);
    AppendChunk(body, "STRS", StringTable(strings));

    result.bytes = {'F', 'O', 'R', 'M'};
    // The size covers "CTLG" and the chunks, but not "FORM" and the size itself, so it is 8 less
    // than the whole output.
    Append32(result.bytes, static_cast<uint32_t>(body.size()));
    result.bytes.insert(result.bytes.end(), body.begin(), body.end());
    // Warnings leave ok true. The bytes are filled in either way, so a caller has to look at ok
    // before using them.
    result.ok = std::none_of(result.diagnostics.begin(), result.diagnostics.end(),
                             [](const Diagnostic& diagnostic) { return diagnostic.error; });
    return result;
}

}  // namespace catcomp
