// The history the device keeps in consecutive units from CLIPUNIT: its
// setting, read from the bridge's icon, and the store of a new clip that
// shifts it.
#pragma once

#include "clipboard/shared_state.h"
#include "clipboard/store.h"

namespace platform::clip {

// Makes the finished clip of the writer the unit's clip. When the unit is
// CLIPUNIT of a history and holds another clip, the history's clips move up
// one unit first, in the same step; an identical clip moves nothing, and a
// clip identical to an older entry moves only the units below it. Called
// with the lock held; false (nothing changed) when a rename fails.
bool StoreWithHistory(LockedState& shared, const ClipPlaces& places, ULONG unit, ClipWriter& writer);

// Puts the finished clip of the writer into the history at the unit, above
// CLIPUNIT: the clips from there on move up one unit in the same step,
// unless the unit still holds the clip replaceId (not 0), which is replaced;
// a clip identical to an entry from the unit on moves only the units below it.
// False (nothing changed) when the unit lies outside that part of the
// history or a rename fails.
bool InsertIntoHistory(LockedState& shared, const ClipPlaces& places, ULONG unit, LONG replaceId, ClipWriter& writer);

}  // namespace platform::clip
