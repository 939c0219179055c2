/*
 * Moves text between UTF-8 strings and numbered clipboard units. Copying encodes the string as a
 * text clip and writes it to the unit. Pasting reads the unit's bytes, parses them as IFF and
 * prefers the exact UTF8 chunk over the CHRS characters. Both directions check the unit's range
 * first and report a failure through the return value and a sentence in error that names the unit.
 */
#include "ClipTransfer.h"

#include "IffFile.h"
#include "Text.h"
#include "clip/Units.h"

#include <cstdint>
#include <vector>

namespace ed {

namespace {

// The largest clip a FORM's 32-bit size can describe.
constexpr std::size_t LargestClip = 0xFFFFFFFFu;

std::string UnitText(long unit) { return "clipboard unit " + std::to_string(unit); }

}  // namespace

bool CopyToClip(long unit, const std::string& text, std::string& error)
{
    // Checked while unit is still a long: the cast to int below could turn a bad number into a
    // good one, as 4294967296 becomes 0 where long has 64 bits.
    if (unit < 0 || unit > clip::HighestUnit) {
        error = "cannot open " + UnitText(unit);
        return false;
    }
    std::string problem;
    if (!clip::WriteUnit(int(unit), clip::TextClipFromUtf8(text), problem)) {
        error = "cannot write the text to " + UnitText(unit) + ": " + problem;
        return false;
    }
    return true;
}

std::optional<std::string> PasteFromClip(long unit, std::string& error)
{
    std::string problem;
    // A unit out of range skips the read and leaves problem empty, so the message then ends after
    // the unit number, without a colon.
    const std::optional<clip::UnitClip> read =
        unit >= 0 && unit <= clip::HighestUnit ? clip::ReadUnit(int(unit), LargestClip, problem) : std::nullopt;
    if (!read) {
        error = "cannot read " + UnitText(unit) + (problem.empty() ? "" : ": " + problem);
        return std::nullopt;
    }
    const std::optional<view::IffFile> file = view::ReadIff(read->bytes);
    if (!file || !view::HasFtxt(*file)) {
        error = UnitText(unit) + " holds no text";
        return std::nullopt;
    }
    // The exact text when the clip keeps one beside its ISO-8859-1 characters.
    if (view::HasUtf8Text(*file))
        return clip::Utf8FromTextClip(read->bytes, error);
    std::vector<std::uint8_t> joined;
    return view::ChrsText(view::FtxtCharacters(*file, joined));
}

}  // namespace ed
