// What every process using the clipboard shares, kept in one file under the
// runtime directory and changed only under its file lock: the id counter,
// and for each unit the id of its clip, the newest id handed out on it, and
// the post (process and id) it is waiting on.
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
};

// The directory of the clipboard's shared files: "clipboard" in the runtime
// directory, created private; nullopt when either is refused.
std::optional<std::string> SharedDirectory();

// Holds the lock on the shared state for its lifetime.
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

private:
    host::FileDescriptor file;  // closing it releases the lock
};

// Whether a process of that id still runs.
bool ProcessAlive(int32_t process);

}  // namespace platform::clip
