// The bridge's one loop: poll over the desktop connection, the unit watcher,
// the settings watch, the sync folder's watch and the signal descriptor, with a time-out only while a
// transfer waits.
#pragma once

#include "Bridge.h"
#include "SelectionBackend.h"
#include "Settings.h"
#include "Sync.h"
#include "clip/UnitWatcher.h"

namespace bridge {

using clip::UnitWatcher;

// SIGTERM and SIGINT as a descriptor: blocked for every thread started
// after this call, read from the loop. -1 when the system refuses.
int BlockTerminationSignals();

enum class LoopEnd { Asked, Signal, DesktopGone, WatchLost, SettingsChanged };

// Runs until the bridge stops, a signal comes, the desktop or the clip
// directory goes, or (with a settings watch) the icon was written.
LoopEnd RunLoop(Bridge& bridge, SelectionBackend& selections, UnitWatcher& watcher, int signals,
                SettingsWatch* settings = nullptr, const SyncFolder* sync = nullptr);

}  // namespace bridge
