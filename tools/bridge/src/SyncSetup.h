// vorbix-bridge --sync-setup: shares SYNC: through the person's running
// Syncthing (folder vorbix-clips, watcher with a 1 s delay) with the devices
// they name, writes the ignore file and turns SYNC on; and the sync state
// that --settings shows.
#pragma once

#include "Settings.h"

#include <string>
#include <vector>

namespace bridge {

// Runs the setup with the devices named (device ids or the names Syncthing
// knows them by); prints what it did and what is left to do. The exit status.
int SetUpSync(const std::vector<std::string>& devices);

// Lines that say how sync stands while it is on: the folders and their
// clips, whether Syncthing shares SYNC:.
std::vector<std::string> SyncState(const Settings& settings);

}  // namespace bridge
