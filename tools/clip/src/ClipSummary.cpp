#include "ClipSummary.h"

#include "IffFile.h"
#include "Ilbm.h"
#include "clip/Conversions.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <sys/stat.h>

namespace clipcli {

namespace {

// Enough of a clip for its first line and its picture header.
constexpr std::size_t SummaryBytes = 16 * 1024;
// The most of a first line a summary shows, whether or not it is cut to a width later.
constexpr std::size_t FirstLineCharacters = 300;

// The length of the UTF-8 sequence at the start of text and its code point;
// 0 when the bytes there are not UTF-8.
int DecodeUtf8(std::string_view text, std::uint32_t& codePoint)
{
    static const std::uint32_t lowest[] = {0, 0, 0x80, 0x800, 0x10000};
    const auto lead = static_cast<unsigned char>(text[0]);
    const int length = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    if (length == 0 || text.size() < std::size_t(length))
        return 0;
    codePoint = length == 1 ? lead : lead & (0x7F >> length);
    for (int index = 1; index < length; ++index) {
        const auto next = static_cast<unsigned char>(text[std::size_t(index)]);
        if ((next & 0xC0) != 0x80)
            return 0;
        codePoint = codePoint << 6 | (next & 0x3F);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    return codePoint >= lowest[length] && codePoint <= 0x10FFFF && !surrogate ? length : 0;
}

// Control characters (C0, DEL and C1, whose U+009B a terminal takes for CSI)
// and the marks and overrides of bidirectional text, which can make the rest
// of the line (a file name, say) read backwards.
bool SteersTheTerminal(std::uint32_t codePoint)
{
    const bool control = codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
    const bool bidirectional = codePoint == 0x061C || codePoint == 0x200E || codePoint == 0x200F ||
                               (codePoint >= 0x202A && codePoint <= 0x202E) ||
                               (codePoint >= 0x2066 && codePoint <= 0x2069);
    return control || bidirectional;
}

// The first line, at most FirstLineCharacters of it, as valid UTF-8 that
// cannot steer a terminal: bytes that are not UTF-8 become U+FFFD, the
// characters that steer a terminal a space.
std::string FirstLineOf(const std::string& text)
{
    const std::string_view line = std::string_view(text).substr(0, text.find('\n'));
    std::string printable;
    for (std::size_t at = 0; at < line.size();) {
        std::uint32_t codePoint = 0;
        const int length = DecodeUtf8(line.substr(at), codePoint);
        if (length == 0)
            printable += "\xEF\xBF\xBD";
        else if (SteersTheTerminal(codePoint))
            printable += ' ';
        else
            printable += line.substr(at, std::size_t(length));
        at += std::size_t(std::max(length, 1));
    }
    return CutToWidth(printable, FirstLineCharacters);
}

void DescribeContent(const clip::UnitClip& clip, ClipSummary& summary)
{
    const clip::Bytes bytes = clip.bytes;
    if (bytes.size() >= 12 && view::LooksLikeIff(bytes))
        summary.form =
            view::IdText(view::ReadBigEndian32(bytes, 0)) + " " + view::IdText(view::ReadBigEndian32(bytes, 8));
    std::string error;
    if (clip::IsTextClip(bytes)) {
        summary.kind = ClipKind::Text;
        summary.firstLine = FirstLineOf(clip::Utf8FromTextClip(bytes, error).value_or(""));
    } else if (clip::IsPictureClip(bytes)) {
        summary.kind = ClipKind::Picture;
        const auto file = view::ReadIff(bytes);
        const auto chunks =
            file && !file->forms.empty() ? view::CollectIlbmChunks(file->forms.front()) : view::IlbmChunks{};
        if (chunks.header && chunks.header->size() >= 9) {
            summary.width = view::ReadBigEndian16(*chunks.header, 0);
            summary.height = view::ReadBigEndian16(*chunks.header, 2);
            summary.depth = (*chunks.header)[8];
        }
    } else {
        summary.kind = summary.form.empty() ? ClipKind::Data : ClipKind::OtherIff;
    }
}

// A clip cut short or otherwise not whole reads as what it began as, but
// paste refuses it: it is shown as damaged.
void CheckWhole(int unit, ClipSummary& summary)
{
    if (summary.kind == ClipKind::Data)
        return;
    summary.damage = clip::ClipDamage(unit);
    if (!summary.damage.empty())
        summary.kind = ClipKind::Damaged;
}

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (const char character : text) {
        const auto byte = static_cast<unsigned char>(character);
        if (character == '"' || character == '\\') {
            out += '\\';
            out += character;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += character;
        }
    }
    return out + "\"";
}

std::string Details(const ClipSummary& summary)
{
    switch (summary.kind) {
    case ClipKind::Text:
        return summary.firstLine;
    case ClipKind::Picture:
        return std::to_string(summary.width) + "x" + std::to_string(summary.height) + "x" +
               std::to_string(summary.depth);
    case ClipKind::OtherIff:
        return summary.form;
    case ClipKind::Damaged:
        return summary.damage;
    case ClipKind::Data:
        break;
    }
    return {};
}

}  // namespace

std::optional<ClipSummary> SummariseUnit(int unit, const clip::HistoryRange& history, std::string& error)
{
    error.clear();
    const std::string directory = clip::ClipDirectory();
    if (directory.empty()) {
        error = NoClipDirectory;
        return std::nullopt;
    }
    const std::string path = directory + "/" + std::to_string(unit);
    // lstat: a link at the unit's name tells nothing of the file it names.
    struct stat status {};
    const bool inHistory = clip::InHistory(history, unit);
    // A unit of the history has no file for a moment while the history moves
    // its clips, so the clip is read first, under the clipboard's lock, which
    // waits for a move under way, and its file looked at after; a file gone in
    // between was taken by a move begun since, and reading again sees where
    // that move left the unit. Units outside it never lose their file to a
    // move: one without a file holds no clip.
    if (!inHistory && lstat(path.c_str(), &status) != 0)
        return std::nullopt;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::optional<clip::UnitClip> clip = clip::ReadUnitStart(unit, SummaryBytes, error);
        if (!clip || clip->bytes.empty())
            return std::nullopt;
        if (lstat(path.c_str(), &status) != 0)
            continue;
        ClipSummary summary;
        summary.unit = unit;
        summary.size = std::uint64_t(status.st_size);
        summary.changed = status.st_mtime;
        summary.clipId = clip->clipId;
        summary.inHistory = inHistory;
        DescribeContent(*clip, summary);
        summary.formats = clip::KeptFormatsOfUnit(unit, error).value_or(std::vector<clip::KeptFormat>{});
        error.clear();
        CheckWhole(unit, summary);
        return summary;
    }
    return std::nullopt;
}

const char* KindName(ClipKind kind)
{
    switch (kind) {
    case ClipKind::Text:
        return "text";
    case ClipKind::Picture:
        return "picture";
    case ClipKind::OtherIff:
        return "iff";
    case ClipKind::Damaged:
        return "damaged";
    case ClipKind::Data:
        break;
    }
    return "data";
}

const char* PlaceName(const ClipSummary& summary) { return summary.inHistory ? "history" : "kept"; }

std::string LocalTime(std::time_t time, bool iso)
{
    std::tm local{};
    localtime_r(&time, &local);
    char text[40];
    std::strftime(text, sizeof text, iso ? "%Y-%m-%dT%H:%M:%S%z" : "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::string CutToWidth(const std::string& utf8, std::size_t width)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80)
            continue;
        if (++characters > width) {
            std::size_t cut = i;
            for (int dropped = 0; dropped < 3 && cut > 0;) {
                --cut;
                if ((static_cast<unsigned char>(utf8[cut]) & 0xC0) != 0x80)
                    ++dropped;
            }
            return utf8.substr(0, cut) + (width >= 3 ? "..." : "");
        }
    }
    return utf8;
}

std::string SummaryLine(const ClipSummary& summary, std::size_t width)
{
    char start[112];
    std::snprintf(start, sizeof start, "%3d  %-7s  %-7s %10llu  %s  ", summary.unit, PlaceName(summary),
                  KindName(summary.kind), static_cast<unsigned long long>(summary.size),
                  LocalTime(summary.changed, false).c_str());
    const std::string line = start + Details(summary);
    return width ? CutToWidth(line, width) : line;
}

std::string SummaryJson(const ClipSummary& summary)
{
    std::string json = "{\"unit\": " + std::to_string(summary.unit) + ", \"place\": \"" + PlaceName(summary) +
                       "\", \"type\": \"" + KindName(summary.kind) + "\", \"form\": " + JsonString(summary.form) +
                       ", \"size\": " + std::to_string(summary.size) + ", \"changed\": \"" +
                       LocalTime(summary.changed, true) + "\"";
    if (summary.kind == ClipKind::Text)
        json += ", \"firstLine\": " + JsonString(summary.firstLine);
    if (summary.kind == ClipKind::Damaged)
        json += ", \"damage\": " + JsonString(summary.damage);
    if (summary.kind == ClipKind::Picture)
        json += ", \"width\": " + std::to_string(summary.width) + ", \"height\": " + std::to_string(summary.height) +
                ", \"depth\": " + std::to_string(summary.depth);
    if (!summary.formats.empty()) {
        json += ", \"formats\": [";
        for (const clip::KeptFormat& format : summary.formats)
            json += (&format == &summary.formats.front() ? "" : ", ") + JsonString(format.type);
        json += "]";
    }
    return json + "}";
}

}  // namespace clipcli
