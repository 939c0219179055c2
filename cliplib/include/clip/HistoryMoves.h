// The clipboard's history: with a history of n units from CLIPUNIT, every new
// clip written to CLIPUNIT moves the clips of CLIPUNIT..CLIPUNIT+n-1 up one
// unit first (clipboard.device does it, under its lock). The units above the
// history keep what is stored in them. The setting is the CLIPUNIT and HISTORY
// tool types of PROGDIR:vorbix-bridge.info; without that icon there is no
// history. These calls move clips within it, each as one step under the
// device's lock, giving every changed unit a new clip id.
#pragma once

#include "clip/Units.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace clip {

struct HistoryRange {
    int clipUnit = 0;
    int length = 0;  // 0: no history
};

// The history as the settings say now.
HistoryRange CurrentHistory();
// The same; a setting that cannot be used (a range past unit 255) leaves no
// history and a sentence in problem (else problem is empty).
HistoryRange CurrentHistory(std::string& problem);

bool InHistory(const HistoryRange& range, int unit);

// The first unit above the history that holds no file, or nullopt when none
// is free.
std::optional<int> FirstFreeUnitAbove(const HistoryRange& range);

// The clips the units hold, in the history and above or below it (kept).
struct HeldClips {
    int history = 0;
    int kept = 0;
};
HeldClips CountHeldClips(const HistoryRange& range);

// Makes the unit's clip the clipboard (CLIPUNIT): inside the history a
// rotation (unit N's clip to CLIPUNIT, CLIPUNIT..N-1 one unit further,
// nothing lost); outside it (a kept unit) its clip is written to CLIPUNIT as
// a new copy and stays where it is. The id of CLIPUNIT's new clip, or nullopt
// and a sentence.
std::optional<ClipId> SelectUnit(int unit, std::string& error);

// Moves a history entry to target (or, with target < 0, the first free unit
// above the history), closing the gap in the history. The unit it went to,
// or nullopt and a sentence.
std::optional<int> KeepUnit(int unit, int target, std::string& error);

// Empties a unit: removes its file (a unit without a file holds no clip). In
// the history, closes the gap.
bool ClearUnit(int unit, std::string& error);

// Changes the history's range to next, as one step under the device's lock:
// the kept clips in units it takes over move to free units above it, store
// writes the setting, and the old history's copies beyond it are removed.
// lines gets a sentence for each kept clip moved and one for the copies
// removed. False when refused (error says how to make room) or when store
// fails (store sets error).
bool ChangeHistoryRange(const HistoryRange& next, const std::function<bool()>& store, std::vector<std::string>& lines,
                        std::string& error);

// Whether the unit's clip came there by a move of the history (a shift,
// rotation, keep or closed gap) rather than as a new clip, so that a watcher
// can report new copies only.
bool MovedByHistory(int unit);

}  // namespace clip
