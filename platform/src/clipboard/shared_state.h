// What every process using the clipboard shares, kept in one file under the
// runtime directory and changed only under its file lock: the id counter,
// and for each unit the id of its clip, the newest id handed out on it, the
// post (process, its start time, and id) it is waiting on, and whether its
// clip was moved there by the history.
#pragma once

#include "host/files.h"
#include "platform/types.h"

#include <optional>
#include <string>

namespace platform::clip {

constexpr ULONG UnitCount = 256;

struct UnitRecord {
    LONG clipId = 0;   // the clip a read starting now gets (last update or post)
    LONG writeId = 0;  // the newest id handed out on the unit (write or post)
    int32_t postProcess = 0;
    LONG postId = 0;
    // When the poster started, so that another process given its id later is
    // never taken for it; 0 when unknown.
    uint64_t postStarted = 0;
    // The clip came by a move between units (the history), not as a new clip.
    bool moved = false;

    void ClearPost() { *this = {clipId, writeId, 0, 0, 0, moved}; }
};

// The directory of the clipboard's shared files: "clipboard" in the runtime
// directory, created private; nullopt when either is refused.
std::optional<std::string> SharedDirectory();

// Holds the lock on the shared state for its lifetime. Taking it first
// completes (or undoes) a move of clips between units that a process which
// died left unfinished, so that every holder sees each clip in one unit.
class LockedState {
public:
    explicit LockedState(const std::string& sharedDirectory);
    LockedState(const LockedState&) = delete;
    LockedState& operator=(const LockedState&) = delete;

    bool usable() const { return static_cast<bool>(file); }
    UnitRecord unit(ULONG unitNumber) const;
    void setUnit(ULONG unitNumber, const UnitRecord& record);
    // A new id, never handed out before.
    LONG newId();
    const std::string& directory() const { return sharedDirectory; }

private:
    host::FileDescriptor file;  // closing it releases the lock
    std::string sharedDirectory;
};

// Whether a process of that id still runs.
bool ProcessAlive(int32_t process);

// The start time of a process (field 22 of /proc/<pid>/stat, in clock ticks
// since boot), or 0 when it cannot be read.
uint64_t ProcessStartTime(int32_t process);

// Whether the process that posted the record's clip still runs: its id is
// alive and, when its start time is known, it started then.
bool PosterAlive(const UnitRecord& record);

}  // namespace platform::clip
