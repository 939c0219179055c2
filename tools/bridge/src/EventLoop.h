// The bridge's one loop: poll over the desktop connection, the unit watcher
// and the signal descriptor, with a time-out only while a transfer waits.
#pragma once

#include "Bridge.h"
#include "SelectionBackend.h"
#include "clip/UnitWatcher.h"

namespace bridge {

using clip::UnitWatcher;

// SIGTERM and SIGINT as a descriptor: blocked for every thread started
// after this call, read from the loop. -1 when the system refuses.
int BlockTerminationSignals();

enum class LoopEnd { Asked, Signal, DesktopGone, WatchLost };

LoopEnd RunLoop(Bridge& bridge, SelectionBackend& selections, UnitWatcher& watcher, int signals);

}  // namespace bridge
