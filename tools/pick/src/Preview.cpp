/*
 * Turns a clip's bytes into what a row can show. PreviewOf may get only the beginning of a clip
 * and sorts it into text, picture or other IFF data, taking a first line, a size or a form name
 * from it. ThumbnailOf does the heavier work of decoding a picture.
 */
#include "Preview.h"

#include "IffFile.h"
#include "Ilbm.h"

#include <algorithm>

namespace pick {

namespace {

bool IsBlank(std::string_view line)
{
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

// Cuts at most MaximumLineBytes, before a UTF-8 continuation byte never.
std::string CutLine(std::string_view line)
{
    if (line.size() <= MaximumLineBytes)
        return std::string(line);
    std::size_t cut = MaximumLineBytes;
    // Steps back to the start of a character the limit would split: with a limit of 10 and a
    // character in bytes 9 and 10, the cut moves to 9 and the character is left out whole.
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(line.substr(0, cut));
}

void DescribePicture(clip::Bytes start, Preview& preview)
{
    // Set before parsing, so a picture whose header cannot be read is still listed as one, just
    // without a size.
    preview.kind = ClipKind::Picture;
    const auto file = view::ReadIff(start);
    if (!file || file->forms.empty())
        return;
    const view::IlbmChunks chunks = view::CollectIlbmChunks(file->forms.front());
    // The depth is the byte at offset 8, so the header needs at least 9 bytes.
    if (chunks.header && chunks.header->size() >= 9) {
        preview.width = view::ReadBigEndian16(*chunks.header, 0);
        preview.height = view::ReadBigEndian16(*chunks.header, 2);
        preview.depth = (*chunks.header)[8];
    }
}

}  // namespace

// Takes the first line that is not blank, or the last blank one if there is no other. Control
// characters become spaces, while bytes from 0x80 up stay, which keeps UTF-8 intact: an empty line
// followed by "ab", a tab and "c" gives "ab c".
std::string FirstLine(std::string_view text)
{
    std::string_view line;
    for (std::size_t begin = 0; begin < text.size();) {
        const std::size_t end = std::min(text.find('\n', begin), text.size());
        line = text.substr(begin, end - begin);
        if (!IsBlank(line))
            break;
        begin = end + 1;
    }
    std::string shown = CutLine(line);
    for (char& character : shown)
        if (static_cast<unsigned char>(character) < 0x20 || character == 0x7F)
            character = ' ';
    return shown;
}

Preview PreviewOf(clip::Bytes start, bool complete)
{
    Preview preview;
    preview.complete = complete;
    std::string error;
    std::string damage;
    // Only a complete clip is checked against its stated length, since a mere beginning would
    // naturally fall short of it.
    preview.damaged = complete && view::LooksLikeIff(start) && !clip::WholeIffLength(start, damage);
    if (clip::IsTextClip(start)) {
        preview.kind = ClipKind::Text;
        const std::optional<std::string> text = clip::Utf8FromTextClip(start, error);
        // Text that cannot be converted marks the clip as damaged and is shown as empty.
        preview.damaged = preview.damaged || !text;
        preview.text = text.value_or("");
        preview.firstLine = FirstLine(preview.text);
        const clip::ClipDescription description = clip::DescribeClip(start);
        if (description.nature == clip::ClipNature::Files)
            preview.summary = std::string(description.sign) + " " + description.line;
        preview.mark = description.mark;
    } else if (clip::IsPictureClip(start)) {
        // Reads bytes 0 to 3 and 8 to 11, hence the minimum of 12; the result is a pair such as
        // "FORM 8SVX".
        DescribePicture(start, preview);
    } else if (start.size() >= 12 && view::LooksLikeIff(start)) {
        preview.form =
            view::IdText(view::ReadBigEndian32(start, 0)) + " " + view::IdText(view::ReadBigEndian32(start, 8));
    }
    return preview;
}

bool NeedsExactText(const Preview& preview)
{
    return preview.kind == ClipKind::Text && !preview.complete && preview.firstLine.find('?') != std::string::npos;
}

std::optional<view::Picture> ThumbnailOf(clip::Bytes clip, int largestSide, std::string& error)
{
    const auto file = view::ReadIff(clip);
    if (file)
        for (const view::IffForm& form : file->forms)
            if (view::IsPictureForm(form))
                return view::DecodeIlbmReduced(view::CollectIlbmChunks(form), largestSide, error);
    error = "the clip holds no picture";
    return std::nullopt;
}

}  // namespace pick
