#include "ClipActions.h"

#include "clip/HistoryMoves.h"

namespace pick {

namespace {

// The largest clip kept in memory so that its clear can be undone; a larger
// one is not cleared from the picker.
constexpr std::size_t LargestUndoableClip = std::size_t(256) << 20;

}  // namespace

HistorySpan ClipActions::History()
{
    const clip::HistoryRange range = clip::CurrentHistory();
    return {range.clipUnit, range.length};
}

bool ClipActions::Select(int unit, std::string& error) { return clip::SelectUnit(unit, error).has_value(); }

std::optional<int> ClipActions::Keep(int unit, std::string& error) { return clip::KeepUnit(unit, -1, error); }

std::optional<ClearedClip> ClipActions::Clear(int unit, std::string& error)
{
    std::optional<clip::UnitClip> clip = clip::ReadUnit(unit, LargestUndoableClip, error);
    if (!clip)
        return std::nullopt;
    ClearedClip cleared{unit, History(), std::move(clip->bytes), 0};
    if (!clip::ClearUnit(unit, error))
        return std::nullopt;
    cleared.newestAfter = clip::CurrentClipId(cleared.history.first).value_or(0);
    return cleared;
}

namespace {

// Whether the history is as the clear left it and a new copy of the clip
// would move it: nothing new came in, and the clip differs from the newest
// (the device stores a copy of the newest clip without moving anything).
bool HistoryAsClearLeftIt(const ClearedClip& cleared, const HistorySpan& now)
{
    if (now.first != cleared.history.first || now.length != cleared.history.length ||
        clip::CurrentClipId(now.first).value_or(-1) != cleared.newestAfter)
        return false;
    std::string error;
    const std::optional<clip::UnitClip> newest = clip::ReadUnit(now.first, cleared.bytes.size(), error);
    return !newest || newest->bytes != cleared.bytes;
}

}  // namespace

// A kept unit gets its clip back as it was. In the history the clear closed
// the gap, so the clip goes back in as the newest copy (which moves every
// entry up one again) and is then rotated down to its place: each selection
// of its old unit turns the entries from the newest to there by one. When
// the history moved meanwhile, that would put it in the wrong place, so it
// goes to the first free unit above the history instead: nothing is lost.
std::optional<int> ClipActions::Restore(const ClearedClip& cleared, std::string& error)
{
    if (!cleared.history.Holds(cleared.unit)) {
        if (!clip::WriteUnit(cleared.unit, cleared.bytes, error))
            return std::nullopt;
        return cleared.unit;
    }
    const HistorySpan now = History();
    if (!HistoryAsClearLeftIt(cleared, now)) {
        const std::optional<int> free = clip::FirstFreeUnitAbove({now.first, now.length});
        if (!free) {
            error = "no unit above the history is free";
            return std::nullopt;
        }
        if (!clip::WriteUnit(*free, cleared.bytes, error))
            return std::nullopt;
        return free;
    }
    if (!clip::WriteUnit(cleared.history.first, cleared.bytes, error))
        return std::nullopt;
    for (int turn = cleared.history.first; turn < cleared.unit; ++turn)
        if (!clip::SelectUnit(cleared.unit, error))
            return std::nullopt;
    return cleared.unit;
}

}  // namespace pick
