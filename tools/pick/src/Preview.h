// What a row of the picker shows of a clip, worked out from the clip's
// first bytes: the first line of a text, the size of a picture. Free of
// widgets and of units, so that it is tested on byte buffers.
#pragma once

#include "Picture.h"
#include "clip/Conversions.h"
#include "clip/Formats.h"

#include <optional>
#include <string>
#include <string_view>

namespace pick {

enum class ClipKind { Text, Picture, Other };

struct Preview {
    ClipKind kind = ClipKind::Other;
    std::string text;                      // the text of the bytes read, as UTF-8 (texts only)
    bool complete = false;                 // the bytes were the whole clip, so text is all of it
    std::string firstLine;                 // texts: the first line that holds more than blanks
    int width = 0, height = 0, depth = 0;  // pictures
    std::string form;                      // other IFF clips: "FORM 8SVX"; empty for data
    std::string summary;                   // a copy of files: the file sign and "3 files: a, b, ..."
    std::string mark;                      // a small mark before the line: HTML's; else empty
    bool damaged = false;                  // not a whole, well-formed IFF file, or a text without text
};

// The preview of a clip from its first bytes; complete tells whether they
// are the whole clip.
Preview PreviewOf(clip::Bytes start, bool complete);

// True while the first line may stand in for characters that only the
// clip's UTF8 chunk holds exactly: a text read in part whose Latin-1 line
// shows a '?'.
bool NeedsExactText(const Preview& preview);

// The first line of the text that holds more than blanks, controls shown
// as blanks, at most MaximumLineBytes long and never cut inside a character.
constexpr std::size_t MaximumLineBytes = 400;
std::string FirstLine(std::string_view text);

// The picture of an ILBM clip decoded at reduced size, its larger side at
// most largestSide; nullopt and a sentence in error when it does not decode.
std::optional<view::Picture> ThumbnailOf(clip::Bytes clip, int largestSide, std::string& error);

}  // namespace pick
