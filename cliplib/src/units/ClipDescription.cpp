// A clip in one line for the lists that show many: the names of copied
// files, the first line of a text (marked when it came as HTML), the size
// of a picture.
#include "FormatText.h"
#include "IffFile.h"
#include "Ilbm.h"

#include "clip/Formats.h"

#include <algorithm>

namespace clip {

namespace {

constexpr std::size_t LongestLine = 400;
constexpr std::size_t MostNamesShown = 8;

// The first line that holds more than blanks, controls as blanks, cut
// before LongestLine bytes and never inside a character.
std::string FirstLine(std::string_view text)
{
    std::string_view line;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        line = text.substr(0, end);
        if (!IsBlank(line))
            break;
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    std::size_t cut = std::min(line.size(), LongestLine);
    while (cut < line.size() && cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
        --cut;
    std::string shown(line.substr(0, cut));
    std::replace_if(
        shown.begin(), shown.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, ' ');
    return shown;
}

// The last part of a path, a folder's too ("/home/me/dir/" gives "dir").
std::string_view NameOf(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// "3 files: a, b, c"; nullopt unless every line is a path.
std::optional<std::string> FilesLine(std::string_view paths)
{
    std::vector<std::string_view> names;
    while (!paths.empty()) {
        const std::size_t end = std::min(paths.find('\n'), paths.size());
        const std::string_view path = paths.substr(0, end);
        paths.remove_prefix(std::min(end + 1, paths.size()));
        if (path.empty())
            continue;
        if (path.front() != '/')
            return std::nullopt;
        names.push_back(NameOf(path));
    }
    if (names.empty())
        return std::nullopt;
    std::string line = std::to_string(names.size()) + (names.size() == 1 ? " file: " : " files: ");
    for (std::size_t i = 0; i < names.size() && i < MostNamesShown; ++i)
        line += std::string(i ? ", " : "") + std::string(names[i]);
    if (names.size() > MostNamesShown)
        line += ", ...";
    return FirstLine(line);
}

// The paths of copied files: from a kept list the bytes hold whole, else
// the clip's text.
std::optional<std::string> CopiedFiles(Bytes start, const std::vector<KeptFormat>& kept, const std::string& text)
{
    for (const KeptFormat& format : kept) {
        const bool gnome = format.type == "x-special/gnome-copied-files";
        if (format.type != "text/uri-list" && !gnome)
            continue;
        if (format.offset + format.size <= start.size())
            return FilesLine(
                PathsFromUriList(start.subspan(std::size_t(format.offset), std::size_t(format.size)), gnome));
        return FilesLine(text);
    }
    return std::nullopt;
}

bool Keeps(const std::vector<KeptFormat>& kept, std::string_view prefix)
{
    return std::any_of(kept.begin(), kept.end(),
                       [&](const KeptFormat& format) { return Lower(format.type).starts_with(prefix); });
}

ClipDescription DescribeText(Bytes start)
{
    std::string error;
    const std::string text = Utf8FromTextClip(start, error).value_or("");
    const std::vector<KeptFormat> kept = KeptFormats(start);
    if (std::optional<std::string> files = CopiedFiles(start, kept, text))
        return {ClipNature::Files, std::move(*files), FileSign, {}};
    if (Keeps(kept, "text/html"))
        return {ClipNature::Html, FirstLine(text), {}, HtmlMark};
    return {ClipNature::Text, FirstLine(text), {}, {}};
}

ClipDescription DescribePicture(Bytes start)
{
    ClipDescription description{ClipNature::Picture, "picture", {}, {}};
    const auto file = view::ReadIff(start);
    const view::IlbmChunks chunks =
        file && !file->forms.empty() ? view::CollectIlbmChunks(file->forms.front()) : view::IlbmChunks{};
    if (chunks.header && chunks.header->size() >= 4)
        description.line = std::to_string(view::ReadBigEndian16(*chunks.header, 0)) + "\xC3\x97" +
                           std::to_string(view::ReadBigEndian16(*chunks.header, 2)) + " picture";
    return description;
}

}  // namespace

ClipDescription DescribeClip(std::span<const std::uint8_t> start)
{
    if (IsTextClip(start))
        return DescribeText(start);
    if (IsPictureClip(start))
        return DescribePicture(start);
    ClipDescription other;
    if (start.size() >= 12 && view::LooksLikeIff(start))
        other.line =
            view::IdText(view::ReadBigEndian32(start, 0)) + " " + view::IdText(view::ReadBigEndian32(start, 8));
    return other;
}

}  // namespace clip
