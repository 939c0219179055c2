// What a unit holds, in a few words: its kind, size, time of the last
// change, the first line of a text, the size of a picture and the formats
// of a desktop copy it keeps. Read from the
// clip's first bytes through the device; size and time from its file.
#pragma once

#include "clip/HistoryMoves.h"
#include "clip/Units.h"

#include <ctime>
#include <optional>
#include <string>

namespace clipcli {

// Damaged: an IFF clip that is not whole, which paste refuses.
enum class ClipKind { Text, Picture, OtherIff, Data, Damaged };

struct ClipSummary {
    int unit = 0;
    ClipKind kind = ClipKind::Data;
    std::string form;  // "FORM FTXT", or empty for data that is not IFF
    std::uint64_t size = 0;
    std::time_t changed = 0;
    clip::ClipId clipId = 0;
    bool inHistory = false;                 // else a kept unit, which the history never moves
    std::string firstLine;                  // text clips
    std::string damage;                     // damaged clips: what is wrong
    int width = 0, height = 0, depth = 0;   // pictures
    std::vector<clip::KeptFormat> formats;  // the formats of a desktop copy the clip keeps
};

// Why a command cannot reach the units: the platform has said why already.
inline constexpr const char* NoClipDirectory = "CLIPS: does not lead to a usable directory";

// The unit's summary, placed in or out of the history; nullopt when it holds
// no clip (error empty) or cannot be read (error set).
std::optional<ClipSummary> SummariseUnit(int unit, const clip::HistoryRange& history, std::string& error);

const char* KindName(ClipKind kind);
// "history" or "kept".
const char* PlaceName(const ClipSummary& summary);
std::string LocalTime(std::time_t time, bool iso);
// The summary on one line, cut to width columns (0: not cut).
std::string SummaryLine(const ClipSummary& summary, std::size_t width);
std::string SummaryJson(const ClipSummary& summary);
// The text cut to at most width characters, "..." marking the cut.
std::string CutToWidth(const std::string& utf8, std::size_t width);

}  // namespace clipcli
