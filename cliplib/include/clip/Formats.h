// The formats a desktop program offers for one copy, kept in one clip: the
// clip's own FORM FTXT (text) or FORM ILBM (picture) made from the best of
// them, and every other format riding in the same FORM in a chunk of its own,
// in the owner's order:
//     MIME <size> <type name in ASCII> 0x00 <the format's bytes> [pad byte]
// Readers that do not know MIME chunks skip them, as IFF readers do.
#pragma once

#include "clip/Conversions.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace clip {

// One format a program offered: its X11 target or MIME type name and its bytes.
struct FormatView {
    std::string_view type;
    Bytes bytes;
};

// The selection's own machinery, never data: TARGETS, TIMESTAMP, MULTIPLE,
// SAVE_TARGETS, DELETE and INSERT_*, and the targets that name the owner's
// own X resources or whereabouts (PIXMAP, CLIENT_WINDOW, PROCESS, ...).
bool IsSelectionMachinery(std::string_view type);

// The names of a plain text that the clip's own text gives back exactly:
// STRING, TEXT, COMPOUND_TEXT, UTF8_STRING and text/plain with or without a
// charset. They are never kept as chunks.
bool IsTextAlias(std::string_view type);

// Of the types a program offers, in its order, the ones worth fetching: no
// machinery; of the text aliases only the one the clip's text is best made
// from; of a picture in several encodings (BMP, TIFF, ICO beside PNG, JPEG,
// WebP) only the first of PNG, JPEG, WebP. The views point into offered.
std::vector<std::string_view> TypesToFetch(std::span<const std::string_view> offered);

// Receives the clip's bytes in order; false stops the writing as failed.
using ClipSink = std::function<bool(Bytes)>;

// The clip of one copy, planned from its formats before a byte is written:
// its own FORM's chunks are made (the text or the picture), the kept formats
// are chosen, and the size is known. The kept formats' bytes are not copied:
// the formats given must outlive the clip, which writes them out from there.
class FormatsClip {
public:
    // nullopt and a sentence in error when no format was given.
    static std::optional<FormatsClip> Make(std::span<const FormatView> formats, const PictureLimits& limits,
                                           std::string& error);

    // "FTXT" or "ILBM".
    std::string_view FormType() const { return formType_; }
    // The types kept in MIME chunks, in the owner's order.
    std::vector<std::string_view> KeptTypes() const;
    // The whole clip's length in bytes.
    std::uint64_t Size() const;
    // Something the person should know although the clip was made, e.g. a
    // picture that did not decode; empty when none.
    const std::string& Warning() const { return warning_; }

    // Writes the whole clip through the sink; false when the sink refused.
    bool Write(const ClipSink& sink) const;
    // Writes the whole clip to a host file descriptor; false and a sentence in error.
    bool WriteTo(int fd, std::string& error) const;

private:
    std::uint64_t StreamedTextLength() const;
    bool WriteStreamedText(const ClipSink& sink) const;

    std::string formType_;
    std::vector<std::uint8_t> ownChunks_;  // the FORM's own chunks (CHRS/UTF8 or BMHD/CMAP/BODY)
    // A text whose alias came as UTF-8 is written from the caller's bytes:
    // CHRS encoded a block at a time, the UTF8 chunk the bytes themselves.
    std::span<const std::uint8_t> streamedText_;
    std::uint64_t chrsLength_ = 0;
    bool textIsUtf8_ = false;  // else CHRS holds the bytes as they are
    bool exactChunk_ = false;  // a UTF8 chunk follows CHRS
    std::vector<FormatView> kept_;
    std::string warning_;
};

// The whole clip for the formats in memory; nullopt and a sentence in error
// when no format was given.
std::optional<std::vector<std::uint8_t>> ClipFromFormats(std::span<const FormatView> formats,
                                                         const PictureLimits& limits, std::string& error);

// One kept format of a clip: its type, and where its bytes lie in the clip.
struct KeptFormat {
    std::string type;
    std::uint64_t offset = 0;  // of the first byte of the format's own bytes
    std::uint64_t size = 0;
};

// The kept formats of a clip in the order they were offered; empty for a
// clip without any (and for anything that is not a FORM).
std::vector<KeptFormat> KeptFormats(std::span<const std::uint8_t> clip);

// The same, read from the start of a clip file through pread: only the chunk
// headers and type names are read. nullopt and a sentence when a read fails.
std::optional<std::vector<KeptFormat>> KeptFormatsOfFile(int fd, std::string& error);

// The bytes of the kept format of that type (the first, should it be there
// twice) as a view into the clip; nullopt when the clip keeps none.
std::optional<std::span<const std::uint8_t>> KeptFormatBytes(std::span<const std::uint8_t> clip, std::string_view type);

// What a clip is, for a one-line summary in a list of clips.
enum class ClipNature { Text, Html, Files, Picture, Other };

struct ClipDescription {
    ClipNature nature = ClipNature::Other;
    // Files: "3 files: report.pdf, photo.png, ..."; texts (HTML too): the
    // first line that holds more than blanks, controls as blanks, at most
    // 400 bytes; pictures: "640×480 picture"; other IFF: "FORM 8SVX".
    std::string line;
    std::string_view sign;  // shown before the line: the file sign for files, else empty
    std::string_view mark;  // a small mark beside it: "ʜᴛᴍʟ" for a text that came as HTML, else empty
};

// The file sign and the HTML mark, as DescribeClip gives them.
constexpr std::string_view FileSign = "\xF0\x9F\x97\x8E";                          // U+1F5CE DOCUMENT
constexpr std::string_view HtmlMark = "\xCA\x9C\xE1\xB4\x9B\xE1\xB4\x8D\xCA\x9F";  // HTML in small capitals

// The description of a clip from its first bytes (the whole clip when it is
// short): files and HTML are told by the formats it keeps; the names of
// files come from the kept list when the bytes hold it, else from the text.
ClipDescription DescribeClip(std::span<const std::uint8_t> start);

}  // namespace clip
