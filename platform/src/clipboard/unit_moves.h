// Moves of clips between units as one step: a list of renames done under the
// shared lock, written first to a journal in the shared directory (never in
// the clip directory, where every file counts as a clip), so that a process
// killed half-way leaves a move the next holder of the lock completes or
// undoes. Each rename's target holds no file when its turn comes, which makes
// every rename safe to repeat.
#pragma once

#include "clipboard/shared_state.h"

#include <string>
#include <vector>

namespace platform::clip {

struct UnitMove {
    std::string from;
    std::string to;
};

struct UnitMovePlan {
    std::vector<UnitMove> moves;
    // A file outside the clip directory that must still be there for a move
    // cut short to be completed (the new clip of a shift); empty: always
    // completed.
    std::string incoming;
    // Removed when the move is complete (a clip dropped from the history).
    std::string discard;
    // The units whose clips change: each gets a new clip id and is marked as
    // moved, except freshUnit (-1: none), whose clip is the clipboard's new one.
    std::vector<ULONG> units;
    LONG freshUnit = -1;
};

// Runs the plan under the lock held by shared. False (every file back where
// it was) when a rename fails.
bool MoveUnits(LockedState& shared, const UnitMovePlan& plan);

// Completes or undoes a move that a process left unfinished; called with the
// lock taken.
void FinishUnitMoves(LockedState& shared);

// Makes the process kill itself after that many renames of its next move
// (0: never), for tests of the recovery.
void InterruptUnitMovesAfter(unsigned renames);

}  // namespace platform::clip
