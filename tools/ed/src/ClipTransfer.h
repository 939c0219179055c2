// Moving the editor's text to and from a clipboard unit as an FTXT clip,
// written and read as every program of the system does it.
#pragma once

#include <optional>
#include <string>

namespace ed {

constexpr long EditorClipUnit = 0;

// Writes the UTF-8 text as the unit's new FTXT clip: CHRS in Latin-1, the
// Amiga's character set, with '?' for a character it lacks, and then the
// exact text in a UTF8 chunk whenever a character was replaced.
bool CopyToClip(long unit, const std::string& text, std::string& error);

// The text of the unit's FTXT clip as UTF-8: the exact text of its UTF8
// chunk when it has one, else its CHRS characters; nullopt and a sentence in
// error when the unit holds no text clip.
std::optional<std::string> PasteFromClip(long unit, std::string& error);

}  // namespace ed
