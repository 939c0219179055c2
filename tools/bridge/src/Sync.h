// Clips that follow the person between machines through a folder a
// file-sync program (Syncthing) shares: each machine writes only its own
// clips, as new files in SYNC:<its name>/, and reads the other machines'
// folders. Names sort by the time a clip was made and never repeat, so two
// machines never write the same file; a clip taken in from another machine is
// never written out again, so nothing echoes.
#pragma once

#include "Settings.h"

#include <clip/Units.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace bridge {

// Nanoseconds since 1970 in UTC: the time a clip was made, as its name says.
using SyncTime = std::uint64_t;

// A clip from another machine, checked as any copy is.
struct Arrival {
    std::vector<std::uint8_t> clip;
    SyncTime made = 0;
    std::string machine;
};

// Whether a name in a machine's folder is a clip's: twenty digits and ".iff"
// (Syncthing's temporary and conflict files never are); its time when it is.
std::optional<SyncTime> ClipFileTime(std::string_view name);

// The ignore patterns the shared folder needs: the files Vorbix writes
// before it renames them, which must never travel.
extern const char* const SyncIgnorePatterns;

// Adds the ignore patterns to the .stignore of the shared folder at root
// when it lacks them; false, with a sentence in error, when it cannot.
bool WriteIgnoreFile(const std::string& root, std::string& error);

class SyncFolder {
public:
    // SYNC:<machine> made (private, as the clip directory), the ignore file
    // written in SYNC:, and the other machines' folders watched. Null, with a
    // sentence in error, when the folder cannot be used.
    static std::unique_ptr<SyncFolder> Open(const Settings& settings, std::string& error);
    ~SyncFolder();
    SyncFolder(const SyncFolder&) = delete;
    SyncFolder& operator=(const SyncFolder&) = delete;

    // The descriptor to poll; readable when something arrived.
    int Descriptor() const { return descriptor; }
    const std::string& Root() const { return root; }
    const std::string& Machine() const { return machine; }
    // The newest time of a clip this machine made or took in.
    SyncTime Newest() const { return newest; }

    // A clip that became this machine's clipboard: written as a new file
    // unless it was taken in from another machine (by its clip id) or its
    // content is the newest clip the machines share already. The file's
    // name, or empty when nothing was written.
    std::string Publish(clip::ClipId id, std::span<const std::uint8_t> clip);
    // The clipboard was emptied here: the file of the clip it held goes.
    void Withdraw();
    // A clip written into a unit by the bridge from an arrival (or moved there
    // while one was put below the newest): never written out.
    void Taken(clip::ClipId id, const Arrival* arrival);

    // The clips that arrived since the last call, oldest first; damaged,
    // oversize and foreign files are left where they are, with a log line.
    // A clip deleted from the history here since takes its file out of this
    // machine's folder.
    std::vector<Arrival> TakeArrivals();
    // The newest clip in the other machines' folders, when it is newer than
    // any this machine has: what came while the bridge did not run.
    std::optional<Arrival> NewestWaiting();

    // Asks the sync program to look at each new file at once instead of at
    // its next watcher round; called with the file's path in SYNC:.
    void SetRescan(std::function<void(const std::string& path)> request) { rescan = std::move(request); }

private:
    SyncFolder(int descriptor, std::string root, std::string machine, const Settings& settings);
    std::string OwnFolder() const { return root + "/" + machine; }
    void WatchMachines();
    void WatchMachine(const std::string& name);
    void WatchHistory();
    std::size_t HistoryCount() const;
    void HistoryChanged();
    void Remove(std::map<std::string, std::size_t>::iterator file);
    std::optional<Arrival> Check(const std::string& machineName, const std::string& name) const;
    std::vector<Arrival> ArrivalsIn(const std::string& machineName) const;
    SyncTime NextTime();
    void Prune();

    int descriptor;
    std::string root;
    std::string machine;
    unsigned keep;
    std::uint64_t maxBytes;
    SyncTime newest = 0;
    SyncTime lastWritten = 0;
    std::size_t sharedHash = 0;                   // the content of the newest clip, made here or taken in
    std::size_t unitHash = 0;                     // the content of the clip the clipboard holds
    std::map<int, std::string> watches;           // inotify watch -> machine folder
    int historyWatch = -1;                        // the clip directory
    std::size_t historyCount = 0;                 // how many units of the history hold a clip
    std::map<std::string, std::size_t> ownFiles;  // this machine's files and their contents' hashes
    std::set<clip::ClipId> takenIds;              // unit clips made by taking arrivals in
    std::function<void(const std::string&)> rescan;
};

// A hash of a clip's bytes.
std::size_t ClipHash(std::span<const std::uint8_t> clip);

}  // namespace bridge
