/*
 * Tells a caller which numbered unit files in one directory have changed since it last asked,
 * using a non-blocking inotify descriptor. Open adds the watch and hands the descriptor to the
 * watcher, whose destructor closes it. TakeChanges drains the queued events, keeps those that name
 * a watched unit and notes in directoryGone when the directory itself went away.
 */
#include "clip/UnitWatcher.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace clip {
namespace {

// A unit's file is replaced by a rename (the device), written in place (a
// program writing the file itself) or deleted.
constexpr std::uint32_t UnitEvents = IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM;
constexpr std::uint32_t DirectoryEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED;

// The unit number a file name stands for: decimal without padding.
bool UnitOfName(const char* name, unsigned& unit)
{
    // "0" passes but "07" does not, so a unit has one spelling; three digits bound the number at
    // 999.
    if (!*name || (name[0] == '0' && name[1]) || std::strlen(name) > 3)
        return false;
    unit = 0;
    for (const char* digit = name; *digit; ++digit) {
        if (*digit < '0' || *digit > '9')
            return false;
        unit = unit * 10 + static_cast<unsigned>(*digit - '0');
    }
    return true;
}

}  // namespace

std::unique_ptr<UnitWatcher> UnitWatcher::Open(const std::string& clipDirectory, std::vector<unsigned> units,
                                               std::string& error)
{
    const int descriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor < 0) {
        error = std::string("cannot watch the clip directory: ") + std::strerror(errno);
        return nullptr;
    }
    // IN_ONLYDIR makes the call fail when the path is not a directory.
    if (inotify_add_watch(descriptor, clipDirectory.c_str(), UnitEvents | DirectoryEvents | IN_ONLYDIR) < 0) {
        // The message is built before close, which may change errno.
        error = "cannot watch " + clipDirectory + ": " + std::strerror(errno);
        close(descriptor);
        return nullptr;
    }
    // TakeChanges looks units up by binary search, which needs this order.
    std::sort(units.begin(), units.end());
    return std::unique_ptr<UnitWatcher>(new UnitWatcher(descriptor, std::move(units)));
}

UnitWatcher::~UnitWatcher() { close(descriptor); }

std::vector<unsigned> UnitWatcher::TakeChanges()
{
    std::vector<unsigned> changed;
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t got = read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // An empty queue ends the loop here with EAGAIN.
        if (got <= 0)
            break;
        for (ssize_t offset = 0; offset < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            // len counts the name with its NUL padding, so this lands on the next event.
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))
                directoryGone = true;
            unsigned unit = 0;
            // Events about the directory itself carry no name and have len 0.
            if (event->len && (event->mask & UnitEvents) && UnitOfName(event->name, unit) &&
                std::binary_search(units.begin(), units.end(), unit))
                changed.push_back(unit);
        }
    }
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    return changed;
}

}  // namespace clip
