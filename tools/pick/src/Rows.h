// The picker's rows: the units that hold a clip, the history newest first,
// then the kept units in their order, each with what its preview needs.
// Only the first bytes of a clip are read here, however large it is.
#pragma once

#include "Preview.h"
#include "clip/Units.h"

#include <ctime>
#include <string>
#include <vector>

namespace pick {

// The units of the history: first (the clipboard's unit, the newest copy)
// up to first + length - 1; length 0 when there is no history.
struct HistorySpan {
    int first = 0;
    int length = 0;
    bool Holds(int unit) const { return unit >= first && unit < first + length; }
};

struct Row {
    int unit = 0;
    bool inHistory = false;
    std::time_t changed = 0;
    std::time_t shownTime = 0;  // the time its age is counted from: see OrderAges
    std::uint64_t size = 0;
    clip::ClipId clipId = 0;
    Preview preview;
};

// How many bytes of each clip the rows read.
constexpr std::size_t StartBytes = 16 * 1024;

// How many bytes of a text clip the filter searches at most: what its
// chunks claim to hold is never what is read.
constexpr std::size_t SearchedBytes = std::size_t(32) << 20;

// The text of the first SearchedBytes of a unit's clip; nullopt when it
// holds no text.
std::optional<std::string> SearchedText(int unit);

// The order the picker lists units in: those of the history from its first
// unit on, then the others from 0 to 255; only units in present appear.
std::vector<int> RowOrder(const HistorySpan& history, const std::vector<bool>& present);

// The units that hold a clip now, in the picker's order, from one listing
// of the clip directory.
std::vector<int> UnitsToList(const HistorySpan& history);

// The rows of every unit that holds a clip now.
std::vector<Row> ReadRows(const HistorySpan& history);

// The row of one unit; nullopt when it holds no clip.
std::optional<Row> ReadRow(int unit, const HistorySpan& history);

// Gives each row the time its age is shown from. A history entry that was
// picked again keeps its old file time although it is now the newest, so a
// history row counts from the newest time of itself and the entries below
// it: the ages down the history never decrease. Kept units show their own.
void OrderAges(std::vector<Row>& rows);

// An age in one short word and number ("12 s", "5 min", "3 h", "2 d"), the
// unit words given in the reader's language.
struct AgeWords {
    std::string seconds, minutes, hours, days;
};
std::string AgeText(std::time_t changed, std::time_t now, const AgeWords& words);

}  // namespace pick
