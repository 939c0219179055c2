// Clip history in consecutive units: the newest clip in the first unit, older
// ones above it. Moving them is a rename per unit under the shared lock, so a
// reader sees each unit either before or after the move, never half a clip.
#include "clipboard/shared_state.h"
#include "clipboard/store.h"
#include "dos/host.h"
#include "platform/clipboard.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace platform::clip {
namespace {

// Moves the clip file of one unit onto the next; an empty unit empties it.
bool MoveUp(const ClipPlaces& places, ULONG from)
{
    const std::string source = places.clipPath(from);
    const std::string target = places.clipPath(from + 1);
    if (std::rename(source.c_str(), target.c_str()) == 0)
        return true;
    if (errno != ENOENT)
        return false;
    return unlink(target.c_str()) == 0 || errno == ENOENT;
}

}  // namespace
}  // namespace platform::clip

BOOL ShiftClipUnits(ULONG unit, ULONG count)
{
    using namespace platform::clip;
    if (count < 2)
        return TRUE;
    if (unit >= UnitCount)
        return FALSE;
    const ULONG last = static_cast<ULONG>(std::min<uint64_t>(uint64_t{unit} + count - 1, UnitCount - 1));
    std::optional<std::string> clipDirectory = platform::HostPathOf("CLIPS:");
    std::optional<ClipPlaces> places = clipDirectory ? ClipPlaces::For(*clipDirectory) : std::nullopt;
    if (!places)
        return FALSE;
    std::optional<std::string> sharedDirectory = SharedDirectory();
    if (!sharedDirectory)
        return FALSE;
    LockedState shared(*sharedDirectory);
    if (!shared.usable())
        return FALSE;
    for (ULONG to = last; to > unit; --to) {
        if (!MoveUp(*places, to - 1))
            return FALSE;
        UnitRecord record = shared.unit(to);
        record.clipId = record.writeId = shared.newId();
        record.postId = 0;
        record.postProcess = 0;
        shared.setUnit(to, record);
    }
    UnitRecord first = shared.unit(unit);
    first.clipId = first.writeId = shared.newId();
    shared.setUnit(unit, first);
    return TRUE;
}
