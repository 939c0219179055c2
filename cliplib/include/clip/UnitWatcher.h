// Watches clipboard units for changes without polling: an inotify watch on
// the clip directory reports the units whose files were replaced, written or
// deleted. It knows nothing of the desktop; whoever uses it reads the units
// it reports (and their clip ids) to tell its own writes from others'.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace clip {

class UnitWatcher {
public:
    // Watches the files of the units in the host directory; null, with a
    // sentence in error, when the system refuses.
    static std::unique_ptr<UnitWatcher> Open(const std::string& clipDirectory, std::vector<unsigned> units,
                                             std::string& error);
    ~UnitWatcher();
    UnitWatcher(const UnitWatcher&) = delete;
    UnitWatcher& operator=(const UnitWatcher&) = delete;

    // The descriptor to poll; readable when changes wait.
    int Descriptor() const { return descriptor; }
    // The watched units whose files changed since the last call, each once,
    // in rising order; empty when nothing waits.
    std::vector<unsigned> TakeChanges();
    // True once the clip directory itself was removed or moved away.
    bool DirectoryGone() const { return directoryGone; }

private:
    UnitWatcher(int descriptor, std::vector<unsigned> units) : descriptor(descriptor), units(std::move(units)) {}

    int descriptor;
    std::vector<unsigned> units;
    bool directoryGone = false;
};

}  // namespace clip
