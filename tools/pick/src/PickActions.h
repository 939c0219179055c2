// What the picker does to the units, as the window asks for it: the calls
// of the clip library's history, and the undo of a clear. A test or a
// benchmark can put its own in their place.
#pragma once

#include "Rows.h"

#include <optional>
#include <string>
#include <vector>

namespace pick {

// A clip cleared from a unit, kept so that the clear can be undone.
struct ClearedClip {
    int unit = 0;
    HistorySpan history;  // the history when it was cleared
    std::vector<std::uint8_t> bytes;
    clip::ClipId newestAfter = 0;  // the id of the history's newest clip right after the clear
};

class PickActions {
public:
    virtual ~PickActions() = default;
    virtual HistorySpan History() = 0;
    // Makes the unit's clip the clipboard.
    virtual bool Select(int unit, std::string& error) = 0;
    // Moves a history entry to the first free unit above the history: where it went.
    virtual std::optional<int> Keep(int unit, std::string& error) = 0;
    // Empties the unit; the clip it held, for Restore.
    virtual std::optional<ClearedClip> Clear(int unit, std::string& error) = 0;
    // Puts a cleared clip back: where it was, or where it went when its
    // place is gone (the history moved meanwhile).
    virtual std::optional<int> Restore(const ClearedClip& cleared, std::string& error) = 0;
};

}  // namespace pick
