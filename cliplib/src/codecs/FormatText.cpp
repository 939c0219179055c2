// Texts from a copy's formats. HTML goes through libxml2's HTML parser, which
// copes with the fragments and tag soup that programs put on the clipboard;
// charsets other than UTF-8 and Latin-1 go through iconv.
#include "FormatText.h"

#include <platform/codeset.h>

#include <iconv.h>
#include <libxml/HTMLparser.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <memory>

namespace clip {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// bytes above 127 would be where char is signed.
std::string Lower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower;
}

namespace {

// The quote is in the set so that charset="utf-8" compares like charset=utf-8. The result is a
// view into the argument and must not outlive it.
std::string_view Trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n\"");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n\"") - first + 1);
}

// The charset parameter of a text/plain type, lower case; empty when none.
std::string CharsetOf(std::string_view type)
{
    const std::string lower = Lower(type);
    const auto at = lower.find("charset=");
    if (at == std::string::npos)
        return {};
    // Skips the 8 characters of "charset=" and cuts at the next parameter: text/plain;
    // charset="UTF-8"; format=flowed gives utf-8. The value points into the local lower-case copy,
    // so it is returned as a string of its own.
    std::string_view value = std::string_view(lower).substr(at + 8);
    value = value.substr(0, value.find(';'));
    return std::string(Trimmed(value));
}

// Expects lower case, as CharsetOf gives it.
bool IsUtf8Charset(std::string_view charset) { return charset == "utf-8" || charset == "utf8"; }

bool IsLatin1Charset(std::string_view charset)
{
    return charset == "iso-8859-1" || charset == "latin1" || charset == "iso_8859-1";
}

// "text/plain" is 10 characters long; what follows must be a parameter or nothing, so
// text/plainfoo is not taken for plain text.
bool IsTextPlain(std::string_view type)
{
    const std::string lower = Lower(type);
    return lower.starts_with("text/plain") && (lower.size() == 10 || lower[10] == ';' || lower[10] == ' ');
}

std::string_view AsText(Bytes bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

// The bytes in the charset as UTF-8 through iconv; nullopt when iconv does
// not know it or the bytes are not in it.
std::optional<std::string> ConvertedByIconv(std::string_view charset, Bytes bytes)
{
    const iconv_t converter = iconv_open("UTF-8", std::string(charset).c_str());
    if (converter == iconv_t(-1))
        return std::nullopt;
    std::string out;
    std::array<char, 4096> block;
    char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
    std::size_t inLeft = bytes.size();
    bool sound = true;
    while (sound) {
        char* next = block.data();
        std::size_t outLeft = block.size();
        // iconv moves in and inLeft past what it has converted, so the next turn goes on from
        // there. An empty input has nothing to point at and is passed as null.
        const std::size_t done = iconv(converter, inLeft ? &in : nullptr, &inLeft, &next, &outLeft);
        out.append(block.data(), std::size_t(next - block.data()));
        if (done != std::size_t(-1) && inLeft == 0)
            break;
        // E2BIG only means that the block is full, and the loop runs again with an empty one. Any
        // other error, such as an invalid or cut-off sequence, gives up the whole conversion.
        sound = done != std::size_t(-1) || errno == E2BIG;
    }
    iconv_close(converter);
    if (!sound)
        return std::nullopt;
    return out;
}

}  // namespace

// A lower rank wins in Select. Only the MIME names are compared without regard to case; the X
// names must match exactly. A text/plain without a charset (2) goes before one that names a
// charset other than UTF-8 (3).
std::optional<int> TextAliasRank(std::string_view type)
{
    if (type == "UTF8_STRING")
        return 0;
    if (IsTextPlain(type)) {
        const std::string charset = CharsetOf(type);
        if (IsUtf8Charset(charset))
            return 1;
        return charset.empty() ? 2 : 3;
    }
    if (type == "STRING")
        return 4;
    if (type == "TEXT")
        return 5;
    if (type == "COMPOUND_TEXT")
        return 6;
    return std::nullopt;
}

// A name that says UTF-8 is believed without a look at the bytes, so a caller that needs valid
// UTF-8 still has to check them. Only the names that leave the encoding open are decided by the
// content.
bool TextAliasIsUtf8(std::string_view type, Bytes bytes)
{
    const std::string charset = IsTextPlain(type) ? CharsetOf(type) : std::string();
    if (type == "UTF8_STRING" || IsUtf8Charset(charset))
        return true;
    const bool unnamed = type == "TEXT" || type == "COMPOUND_TEXT" || (IsTextPlain(type) && charset.empty());
    return unnamed && platform::IsValidUtf8(bytes);
}

std::string Utf8FromTextAlias(std::string_view type, Bytes bytes)
{
    const std::string_view text = AsText(bytes);
    const std::string charset = IsTextPlain(type) ? CharsetOf(type) : std::string();
    if (type == "UTF8_STRING" || IsUtf8Charset(charset))
        return std::string(text);
    if (type == "STRING" || IsLatin1Charset(charset))
        return platform::Latin1ToUtf8(text);
    // When iconv does not know the charset or the bytes do not fit it, the text falls through to
    // AsUtf8 below instead of being lost.
    if (!charset.empty() && charset != "us-ascii")
        if (std::optional<std::string> converted = ConvertedByIconv(charset, bytes))
            return *converted;
    return platform::AsUtf8(text);
}

namespace {

// The names must be given in lower case, which is how libxml2's HTML parser stores element names.
bool IsElement(const xmlNode* node, std::initializer_list<std::string_view> names)
{
    const std::string_view name = reinterpret_cast<const char*>(node->name);
    return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return n == name; });
}

// The visible text of a document: runs of whitespace become one space, a
// block element stands on lines of its own.
class HtmlText {
public:
    // Walks the siblings in the loop and goes down through Element, which calls back for the
    // children, so recursion is as deep as the nesting of the elements and not as long as the
    // document.
    void Walk(const xmlNode* node, bool preformatted)
    {
        for (; node; node = node->next) {
            if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE)
                Add(reinterpret_cast<const char*>(node->content), preformatted);
            else if (node->type == XML_ELEMENT_NODE)
                Element(node, preformatted);
        }
    }

    std::string Finish() { return std::string(Trimmed(text_)); }

private:
    void Element(const xmlNode* node, bool preformatted)
    {
        // Leaves out the element with everything inside it, since its children are never walked.
        if (IsElement(node, {"script", "style", "head", "title", "template", "noscript"}))
            return;
        if (IsElement(node, {"br"})) {
            text_ += '\n';
            space_ = false;
            return;
        }
        const bool block = IsElement(
            node, {"p",  "div", "h1",    "h2",     "h3",         "h4",      "h5",      "h6",     "li",     "ul",
                   "ol", "tr",  "table", "pre",    "blockquote", "section", "article", "header", "footer", "dl",
                   "dt", "dd",  "hr",    "figure", "figcaption", "nav",     "aside",   "main",   "address"});
        // Cells of a row are parted by tabs. The first cell gets none even when white space
        // precedes it in the markup, because Separate adds nothing at the start of a line.
        if (IsElement(node, {"td", "th"}) && node->prev)
            Separate('\t');
        // Ends the line before and after the block. Nested blocks leave no empty lines, as
        // Separate does nothing after a line end: <div><p>a</p></div> gives a single line end
        // after the a.
        if (block)
            LineEnd();
        Walk(node->children, preformatted || IsElement(node, {"pre", "textarea"}));
        if (block)
            LineEnd();
    }

    void Add(const char* content, bool preformatted)
    {
        for (const char* c = content; c && *c; ++c) {
            const bool white = *c == ' ' || *c == '\t' || *c == '\n' || *c == '\r' || *c == '\f';
            if (preformatted) {
                text_ += *c;
                space_ = false;
            } else if (white) {
                // White space is only noted here and written once something visible follows, so
                // none is left at the end of a line; at the start of the text, a line or a cell it
                // is dropped.
                space_ = !text_.empty() && text_.back() != '\n' && text_.back() != '\t';
            } else {
                if (space_)
                    text_ += ' ';
                space_ = false;
                text_ += *c;
            }
        }
    }

    // Drops a space still owed, as the separator takes its place.
    void Separate(char separator)
    {
        if (!text_.empty() && text_.back() != '\n')
            text_ += separator;
        space_ = false;
    }

    void LineEnd() { Separate('\n'); }

    std::string text_;
    // True while a space is owed. It lasts from one text node to the next, so "one <b> two</b>"
    // gets one space between the words.
    bool space_ = false;
};

// The marks of UTF-16, little and big endian, and of UTF-8.
bool HasByteOrderMark(Bytes bytes)
{
    return (bytes.size() >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) ||
           (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF);
}

}  // namespace

std::string TextFromHtml(Bytes html)
{
    if (html.empty())
        return {};
    // Without a byte order mark the parser would read bytes it cannot place
    // as Latin-1; what programs put on the clipboard is UTF-8 nearly always.
    const char* encoding = !HasByteOrderMark(html) && platform::IsValidUtf8(html) ? "UTF-8" : nullptr;
    const int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;
    // htmlReadMemory takes the length as an int, so a longer document is cut at INT32_MAX bytes.
    // The pointer frees the tree on every way out.
    const std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> document(
        htmlReadMemory(reinterpret_cast<const char*>(html.data()), int(std::min<std::size_t>(html.size(), INT32_MAX)),
                       nullptr, encoding, options),
        xmlFreeDoc);
    if (!document)
        return {};
    HtmlText text;
    // A document without a root element gives null, for which Walk does nothing and the text stays
    // empty.
    text.Walk(xmlDocGetRootElement(document.get()), false);
    return text.Finish();
}

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = char(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

std::string PercentDecoded(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A percent sign counts only with two hex digits after it; otherwise it is copied as it
        // stands. In "a%20b" the digits 2 and 0 make byte 0x20, and i skips both.
        const int high = text[i] == '%' && i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(text[i + 2]) : -1;
        if (low >= 0) {
            out += char(high << 4 | low);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// A file URI's path (file:///p or file://host/p); other URIs as they are.
std::string EntryOf(std::string_view uri)
{
    if (!Lower(uri.substr(0, 7)).starts_with("file://"))
        return std::string(uri);
    const std::string_view rest = uri.substr(7);
    const auto slash = rest.find('/');
    return slash == std::string_view::npos ? std::string(uri) : PercentDecoded(rest.substr(slash));
}

}  // namespace

std::string PathsFromUriList(Bytes list, bool gnomeCopiedFiles)
{
    std::string_view rest = AsText(list);
    std::string paths;
    bool first = true;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        // The last line may lack its line end; then end is npos, line is all that was left, and an
        // empty rest stops the loop.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // The action word counts only on the very first line, so a later entry that reads "copy"
        // is kept as an entry.
        const bool action = gnomeCopiedFiles && first && (line == "copy" || line == "cut");
        first = false;
        // Lines that start with # are comments in a text/uri-list.
        if (line.empty() || line.front() == '#' || action || line.find('\0') != std::string_view::npos)
            continue;
        if (!paths.empty())
            paths += '\n';
        paths += EntryOf(line);
    }
    return paths;
}

// An empty text counts as blank too.
bool IsBlank(std::string_view text) { return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos; }

std::string SizeText(std::uint64_t bytes)
{
    char text[32];
    if (bytes < 1024)
        std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
    else if (bytes < 1024 * 1024)
        std::snprintf(text, sizeof text, "%llu KB", static_cast<unsigned long long>((bytes + 512) / 1024));
    else
        std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / (1024.0 * 1024.0));
    return text;
}

}  // namespace clip
