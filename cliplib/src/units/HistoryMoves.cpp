// The history calls over the clipboard device's moves: the checks that give
// a person a clear sentence are made here first; the device makes them again
// under its lock, where the move happens.
#include "clip/HistoryMoves.h"

#include "HostIo.h"
#include "UnitHandle.h"

#include <platform/clipboard.h>
#include <platform/dos.h>

#include <sys/stat.h>
#include <vector>

namespace clip {

namespace {

std::string UnitName(int unit) { return "unit " + std::to_string(unit); }

bool ValidUnit(int unit, std::string& error)
{
    // Checked before any cast to ULONG, where a negative number would turn into a huge unit.
    if (unit >= 0 && unit <= HighestUnit)
        return true;
    error = "not a unit number from 0 to 255: " + std::to_string(unit);
    return false;
}

// Whether the unit has a file; a unit without one holds no clip.
bool HasFile(int unit)
{
    const std::string directory = ClipDirectory();
    struct stat status;
    return !directory.empty() && lstat((directory + "/" + std::to_string(unit)).c_str(), &status) == 0;
}

// Stricter than HasFile: an empty file has a size of 0 and holds no clip, though HasFile still
// takes its unit as used.
bool HoldsClip(int unit)
{
    const std::string directory = ClipDirectory();
    struct stat status;
    return !directory.empty() && lstat((directory + "/" + std::to_string(unit)).c_str(), &status) == 0 &&
           status.st_size > 0;
}

std::string RangeText(const HistoryRange& range)
{
    // Unit 0 with length 20 reads "units 0-19"; a length of 1 reads "unit 0".
    return range.length == 1
               ? UnitName(range.clipUnit)
               : "units " + std::to_string(range.clipUnit) + "-" + std::to_string(range.clipUnit + range.length - 1);
}

// Inclusive. For an empty range it lies one below clipUnit, which is why InHistory tests the
// length first.
int LastUnit(const HistoryRange& range) { return range.clipUnit + range.length - 1; }

// Writes the clip of one unit into another as a new clip, block by block.
std::optional<ClipId> CopyUnit(int from, int to, std::string& error)
{
    UnitHandle source(from);
    UnitHandle target(to);
    if (!source.IsOpen() || !target.IsOpen()) {
        error = "cannot open the units";
        return std::nullopt;
    }
    std::vector<std::uint8_t> block(TransferBlock);
    // A read may bring less than a block; the offset moves on by what came, and only a count of 0
    // ends the loop.
    for (std::uint64_t offset = 0;;) {
        const std::int64_t got = source.ReadAt(offset, block.data(), block.size());
        if (got < 0) {
            error = "cannot read the clip of " + UnitName(from);
            return std::nullopt;
        }
        if (got == 0)
            break;
        if (!target.Append(block.data(), std::size_t(got))) {
            error = "cannot write the clip";
            return std::nullopt;
        }
        offset += std::uint64_t(got);
    }
    // Nothing was appended, so the source was empty. Returning before Update keeps an empty clip
    // from being stored in the target.
    if (target.WrittenEnd() == 0) {
        error = UnitName(from) + " holds no clip";
        return std::nullopt;
    }
    // The appended blocks become the unit's clip only with this call, so the error returns above
    // leave before anything is stored.
    std::optional<ClipId> id = target.Update();
    if (!id)
        error = "cannot store the clip (the clipboard device refused the update)";
    return id;
}

}  // namespace

// For callers that need only the range; the sentence about a bad setting is dropped.
HistoryRange CurrentHistory()
{
    std::string problem;
    return CurrentHistory(problem);
}

HistoryRange CurrentHistory(std::string& problem)
{
    ClipHistory setting{};
    GetClipHistory(&setting);
    // Cleared first, so that an empty problem afterwards means a usable setting, whatever the
    // caller passed in.
    problem.clear();
    // An unreadable icon goes before a refused range, since the numbers then do not come from a
    // good setting. For a refused one, CLIPUNIT=250 with HISTORY=20 would reach unit 269; the
    // sentence offers 256 - 250 = 6 as the longest history.
    if (setting.ch_IconError != 0)
        problem =
            std::string("PROGDIR:vorbix-bridge.info, the settings icon, does not read as an icon: ") +
            (setting.ch_IconError == ERROR_OBJECT_WRONG_TYPE ? "it is damaged, or was edited as text"
                                                             : "dos error " + std::to_string(setting.ch_IconError)) +
            "; no history is kept until it is mended. vorbix-bridge keeps it aside as "
            "vorbix-bridge.info.bad and writes the defaults (CLIPUNIT=0 HISTORY=20) when it starts; "
            "vorbix-bridge --set KEY=VALUE changes them";
    else if (setting.ch_Refused)
        problem = "CLIPUNIT=" + std::to_string(setting.ch_Unit) + " with HISTORY=" + std::to_string(setting.ch_Asked) +
                  " reaches past unit 255, so no history is kept; make HISTORY at most " +
                  std::to_string(HighestUnit + 1 - int(setting.ch_Unit)) + " in PROGDIR:vorbix-bridge.info";
    return {int(setting.ch_Unit), int(setting.ch_Length)};
}

bool InHistory(const HistoryRange& range, int unit)
{
    // A length of 0 means no history, so then not even clipUnit itself belongs to it.
    return range.length > 0 && unit >= range.clipUnit && unit <= LastUnit(range);
}

std::optional<int> FirstFreeUnitAbove(const HistoryRange& range)
{
    // Starts at the first unit after the range, 20 for units 0-19. A range that ends at the
    // highest unit leaves nothing to search and gives nullopt.
    for (int unit = range.clipUnit + range.length; unit <= HighestUnit; ++unit)
        if (!HasFile(unit))
            return unit;
    return std::nullopt;
}

HeldClips CountHeldClips(const HistoryRange& range)
{
    HeldClips held;
    // Goes through the whole unit range, and each unit with a clip adds to just one of the two
    // counts.
    for (int unit = 0; unit <= HighestUnit; ++unit)
        if (HoldsClip(unit))
            ++(InHistory(range, unit) ? held.history : held.kept);
    return held;
}

// Makes the unit's clip the current one, in clipUnit, and returns its id there. The clip already
// in clipUnit stays as it is, one from within the history is rotated to the front, and one from
// outside is copied.
std::optional<ClipId> SelectUnit(int unit, std::string& error)
{
    if (!ValidUnit(unit, error))
        return std::nullopt;
    const HistoryRange range = CurrentHistory();
    if (!HoldsClip(unit)) {
        error = UnitName(unit) + " holds no clip";
        return std::nullopt;
    }
    if (unit == range.clipUnit) {
        std::optional<ClipId> id = CurrentClipId(unit);
        if (!id)
            error = "cannot open the unit";
        return id;
    }
    // Copied rather than moved, so a kept clip stays in its own unit and can be selected again.
    // With no history, this is the way for any unit but clipUnit.
    if (!InHistory(range, unit))
        return CopyUnit(unit, range.clipUnit, error);
    if (!RotateClipUnits(ULONG(range.clipUnit), ULONG(unit))) {
        error = "cannot move the clips of the history";
        return std::nullopt;
    }
    // The id is read from clipUnit, not from unit, because the rotation has brought the clip
    // there.
    std::optional<ClipId> id = CurrentClipId(range.clipUnit);
    if (!id)
        error = "cannot open the unit";
    return id;
}

// A negative target asks for the first free unit above the history. Returns the unit the clip went
// to, which the caller needs in that case.
std::optional<int> KeepUnit(int unit, int target, std::string& error)
{
    // A negative target skips the range check, as it is a request and not a unit number.
    if (!ValidUnit(unit, error) || (target >= 0 && !ValidUnit(target, error)))
        return std::nullopt;
    const HistoryRange range = CurrentHistory();
    if (!InHistory(range, unit)) {
        error = UnitName(unit) + " is not in the history" +
                (range.length > 0 ? " (" + RangeText(range) + ")" : std::string()) + "; its clip stays where it is";
        return std::nullopt;
    }
    if (!HasFile(unit)) {
        error = UnitName(unit) + " holds no clip";
        return std::nullopt;
    }
    // Either way the target ends up outside the history and without a file, so no clip is
    // overwritten.
    if (target < 0) {
        const std::optional<int> free = FirstFreeUnitAbove(range);
        if (!free) {
            error = "no unit above the history is free; clear one or name one with -u";
            return std::nullopt;
        }
        target = *free;
    } else if (InHistory(range, target)) {
        error = UnitName(target) + " is in the history (" + RangeText(range) + "); keep the clip in a unit above it";
        return std::nullopt;
    } else if (HasFile(target)) {
        error = UnitName(target) + " holds a clip already; clear it first or choose another unit";
        return std::nullopt;
    }
    // The checks above ran without the device's lock, so the units may have changed since; the
    // move can still be refused here.
    if (!MoveClipUnit(ULONG(unit), ULONG(target), ULONG(LastUnit(range)))) {
        error = "cannot move the clip to " + UnitName(target);
        return std::nullopt;
    }
    return target;
}

bool ClearUnit(int unit, std::string& error)
{
    if (!ValidUnit(unit, error))
        return false;
    const HistoryRange range = CurrentHistory();
    // With a history of units 0-19, clearing unit 5 passes 5 and 19, while clearing unit 40 passes
    // 40 twice, so that no other unit is touched.
    const int last = InHistory(range, unit) ? LastUnit(range) : unit;
    if (!RemoveClipUnit(ULONG(unit), ULONG(last))) {
        error = "cannot clear the unit";
        return false;
    }
    return true;
}

namespace {

// Lets the device call a C++ function through a plain pointer: data is the address of the caller's
// std::function, which lives at least until ChangeClipHistory returns.
BOOL RunStore(APTR data) { return (*static_cast<const std::function<bool()>*>(data))() ? TRUE : FALSE; }

std::string NoRoomProblem(const HistoryRange& next, const ClipHistoryChange& change)
{
    // Five kept clips in the way and three free units give 2, the number of units to clear.
    const int needed = change.chc_Moved - change.chc_Free;
    return RangeText(next) + " would take in " + std::to_string(change.chc_Moved) + " kept clip" +
           (change.chc_Moved == 1 ? "" : "s") + ", and only " + std::to_string(change.chc_Free) + " unit" +
           (change.chc_Free == 1 ? " is" : "s are") + " free above unit " + std::to_string(LastUnit(next)) +
           " to move them to; clear " + std::to_string(needed) + " unit" + (needed == 1 ? "" : "s") +
           " above the history (vorbix-clip clear -u N) or choose a smaller HISTORY";
}

}  // namespace

// Asks the device to change the range and hands it store to run as part of that. The clips moved
// and removed are told in lines, a refusal in error, and the device's own answer is the result.
bool ChangeHistoryRange(const HistoryRange& next, const std::function<bool()>& store, std::vector<std::string>& lines,
                        std::string& error)
{
    ClipHistoryChange change{};
    const BOOL changed = ChangeClipHistory(ULONG(next.clipUnit), ULONG(next.length), RunStore,
                                           const_cast<std::function<bool()>*>(&store), &change);
    // Left before any line is added, as nothing has moved in this case.
    if (change.chc_Problem == CHC_NOROOM) {
        error = NoRoomProblem(next, change) + "; nothing was changed";
        return false;
    }
    // Reported even when the change as a whole did not succeed, so a person learns where each
    // moved clip is now.
    for (int index = 0; index < change.chc_Moved; ++index)
        lines.push_back("the kept clip of " + UnitName(change.chc_From[index]) + " moved to " +
                        UnitName(change.chc_To[index]) + ", above the history (" + RangeText(next) + ")");
    if (change.chc_Removed > 0)
        lines.push_back(std::to_string(change.chc_Removed) + " cop" + (change.chc_Removed == 1 ? "y" : "ies") +
                        " of the history removed, " +
                        (next.length > 0 ? "outside its new range (" + RangeText(next) + ")"
                                         : std::string("as it keeps none now")));
    // Other failures, such as a store that returned false, leave error untouched; the result alone
    // shows them.
    if (change.chc_Problem == CHC_UNUSABLE)
        error = "cannot move the clips of the history (the clipboard device refused)";
    return changed;
}

// The range test comes first, so the cast sees only real unit numbers.
bool MovedByHistory(int unit) { return unit >= 0 && unit <= HighestUnit && ClipUnitMoved(ULONG(unit)); }

}  // namespace clip
