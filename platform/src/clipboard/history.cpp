// Clip history in consecutive units: the newest clip in CLIPUNIT, older ones
// above it. Every move of clips between units is one journaled step under
// the shared lock (unit_moves.h), so that a reader sees each clip in exactly
// one unit, before or after the move. The setting lives in the tool types of
// the bridge's icon, read again only when that file changes.
#include "clipboard/history.h"

#include "clipboard/unit_moves.h"
#include "dos/host.h"
#include "platform/clipboard.h"
#include "platform/dos.h"
#include "platform/icon.h"

#include <charconv>
#include <mutex>
#include <optional>
#include <string_view>
#include <sys/stat.h>

namespace platform::clip {
namespace {

constexpr const char* SettingsIcon = "PROGDIR:vorbix-bridge";
// The length of the history when the icon names none.
constexpr ULONG DefaultHistory = 20;

struct Setting {
    ULONG unit = 0;
    ULONG length = 0;
    ULONG asked = 0;
    bool refused = false;
    // A copy equal to an older entry moves that entry to CLIPUNIT rather
    // than adding another (REPEATS=MOVE, the default; ADD keeps every copy).
    bool moveRepeats = true;
    // The dos error of an icon that is there and does not read (0: none).
    LONG iconError = 0;
};

std::optional<ULONG> Number(CONST_STRPTR text)
{
    if (!text)
        return std::nullopt;
    std::string_view digits(text);
    ULONG value = 0;
    auto [end, problem] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (problem != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

Setting SettingOf(const DiskObject& icon)
{
    CONST_STRPTR const* toolTypes = const_cast<CONST_STRPTR const*>(icon.do_ToolTypes);
    Setting setting;
    if (!toolTypes)
        return setting;
    std::optional<ULONG> unit = Number(FindToolType(toolTypes, "CLIPUNIT"));
    setting.unit = unit && *unit < UnitCount ? *unit : 0;
    setting.asked = Number(FindToolType(toolTypes, "HISTORY")).value_or(DefaultHistory);
    setting.refused = setting.asked > UnitCount - setting.unit;
    setting.length = setting.refused ? 0 : setting.asked;
    CONST_STRPTR repeats = FindToolType(toolTypes, "REPEATS");
    setting.moveRepeats = !repeats || !MatchToolValue(repeats, "ADD");
    return setting;
}

// The setting, read from the icon when its file changed since the last read.
Setting CurrentSetting()
{
    static std::mutex lock;
    static struct {
        std::string path;
        struct stat status {};
        Setting setting;
    } cache;
    std::optional<std::string> path = HostPathOf(std::string(SettingsIcon) + ".info");
    struct stat status;
    if (!path || stat(path->c_str(), &status) != 0)
        return {};
    std::lock_guard guard(lock);
    if (cache.path == *path && cache.status.st_dev == status.st_dev && cache.status.st_ino == status.st_ino &&
        cache.status.st_size == status.st_size && cache.status.st_mtim.tv_sec == status.st_mtim.tv_sec &&
        cache.status.st_mtim.tv_nsec == status.st_mtim.tv_nsec)
        return cache.setting;
    DiskObject* icon = GetDiskObject(SettingsIcon);
    Setting setting = icon ? SettingOf(*icon) : Setting{};
    if (!icon)
        setting.iconError = IoErr() ? IoErr() : ERROR_OBJECT_WRONG_TYPE;
    FreeDiskObject(icon);
    cache = {*path, status, setting};
    return setting;
}

bool HoldsClip(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0 && status.st_size > 0;
}

bool HoldsFile(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

// The places of the clips and the lock, as a call from outside the device
// needs them.
struct Clipboard {
    ClipPlaces places;
    std::string sharedDirectory;

    static std::optional<Clipboard> Open()
    {
        std::optional<std::string> clipDirectory = HostPathOf("CLIPS:");
        std::optional<std::string> sharedDirectory = SharedDirectory();
        if (!clipDirectory || !sharedDirectory)
            return std::nullopt;
        std::optional<ClipPlaces> places = ClipPlaces::For(*clipDirectory, *sharedDirectory);
        if (!places)
            return std::nullopt;
        return Clipboard{std::move(*places), std::move(*sharedDirectory)};
    }
};

// Moves the clips of first..last-1 one unit up each; the plan's caller adds
// what leaves last and what comes into first.
void AddMovesUp(UnitMovePlan& plan, const ClipPlaces& places, ULONG first, ULONG last)
{
    for (ULONG to = last; to > first; --to)
        plan.moves.push_back({places.clipPath(to - 1), places.clipPath(to)});
    for (ULONG unit = first; unit <= last; ++unit)
        plan.units.push_back(unit);
}

// Moves the clips of first+1..last one unit down each.
void AddMovesDown(UnitMovePlan& plan, const ClipPlaces& places, ULONG first, ULONG last)
{
    for (ULONG to = first; to < last; ++to)
        plan.moves.push_back({places.clipPath(to + 1), places.clipPath(to)});
    for (ULONG unit = first; unit <= last; ++unit)
        plan.units.push_back(unit);
}

std::string AsidePath(const ClipPlaces& places, ULONG unit)
{
    return places.stagingDirectory + "/" + places.stagingName(unit);
}

// The history unit above CLIPUNIT whose clip has the writer's bytes: where
// the history's shift ends, so that the repeat leaves its old place.
std::optional<ULONG> RepeatedUnit(const Setting& setting, const ClipPlaces& places, const ClipWriter& writer)
{
    if (!setting.moveRepeats)
        return std::nullopt;
    for (ULONG unit = setting.unit + 1; unit < setting.unit + setting.length; ++unit)
        if (HoldsClip(places.clipPath(unit)) && writer.sameAs(places.clipPath(unit)))
            return unit;
    return std::nullopt;
}

// Stores the writer's clip in the unit of the history after moving the
// clips of unit..last up one unit, the clip of last dropped.
bool ShiftInto(LockedState& shared, const ClipPlaces& places, ULONG unit, ULONG last, ClipWriter& writer)
{
    const std::string path = places.clipPath(unit);
    UnitMovePlan plan;
    plan.incoming = writer.stagedPath();
    plan.discard = AsidePath(places, last);
    plan.moves.push_back({places.clipPath(last), plan.discard});
    AddMovesUp(plan, places, unit, last);
    plan.moves.push_back({plan.incoming, path});
    plan.freshUnit = static_cast<LONG>(unit);
    return MoveUnits(shared, plan);
}

}  // namespace

bool StoreWithHistory(LockedState& shared, const ClipPlaces& places, ULONG unit, ClipWriter& writer)
{
    const Setting setting = CurrentSetting();
    const std::string path = places.clipPath(unit);
    if (setting.length < 2 || unit != setting.unit || !HoldsClip(path) || writer.sameAs(path))
        return writer.publish(path);
    const ULONG last = RepeatedUnit(setting, places, writer).value_or(unit + setting.length - 1);
    return ShiftInto(shared, places, unit, last, writer);
}

bool InsertIntoHistory(LockedState& shared, const ClipPlaces& places, ULONG unit, LONG replaceId, ClipWriter& writer)
{
    const Setting setting = CurrentSetting();
    const ULONG last = setting.unit + setting.length - 1;
    if (setting.length < 2 || unit <= setting.unit || unit > last)
        return false;
    const std::string path = places.clipPath(unit);
    if ((replaceId != 0 && shared.unit(unit).clipId == replaceId) || !HoldsClip(path) || unit == last)
        return writer.publish(path);
    // A repeat of an entry from the unit on leaves its old place, as on a store.
    const std::optional<ULONG> repeat = RepeatedUnit(setting, places, writer);
    return ShiftInto(shared, places, unit, repeat && *repeat >= unit ? *repeat : last, writer);
}

}  // namespace platform::clip

void GetClipHistory(struct ClipHistory* history)
{
    const platform::clip::Setting setting = platform::clip::CurrentSetting();
    history->ch_Unit = setting.unit;
    history->ch_Length = setting.length;
    history->ch_Asked = setting.asked;
    history->ch_Refused = setting.refused ? TRUE : FALSE;
    history->ch_IconError = setting.iconError;
}

namespace platform::clip {
namespace {

bool Covers(ULONG unit, ULONG length, ULONG candidate) { return candidate >= unit && candidate - unit < length; }

// Plans the kept clips of the units the new range takes over into the free
// units above it; false when too few are free (change says how many).
bool PlanKeptMoves(const Setting& old, ULONG unit, ULONG length, const ClipPlaces& places, UnitMovePlan& plan,
                   ClipHistoryChange& change)
{
    ULONG target = unit + length;
    for (ULONG from = unit; from < unit + length; ++from) {
        if (Covers(old.unit, old.length, from) || !HoldsFile(places.clipPath(from)))
            continue;
        while (target < UnitCount && HoldsFile(places.clipPath(target)))
            ++target;
        if (target < UnitCount) {
            change.chc_From[change.chc_Moved] = static_cast<UBYTE>(from);
            change.chc_To[change.chc_Moved] = static_cast<UBYTE>(target);
            plan.moves.push_back({places.clipPath(from), places.clipPath(target)});
            plan.units.push_back(from);
            plan.units.push_back(target++);
        } else {
            change.chc_Problem = CHC_NOROOM;
        }
        ++change.chc_Moved;
    }
    if (change.chc_Problem != CHC_NOROOM)
        return true;
    for (ULONG above = unit + length; above < UnitCount; ++above)
        change.chc_Free += HoldsFile(places.clipPath(above)) ? 0 : 1;
    return false;
}

// Removes the clips the old range held outside the new one, one step each.
bool RemoveLeftCopies(LockedState& shared, const Setting& old, ULONG unit, ULONG length, const ClipPlaces& places,
                      ClipHistoryChange& change)
{
    for (ULONG from = old.unit; from < old.unit + old.length; ++from) {
        if (Covers(unit, length, from) || !HoldsFile(places.clipPath(from)))
            continue;
        UnitMovePlan plan;
        plan.discard = AsidePath(places, from);
        plan.moves.push_back({places.clipPath(from), plan.discard});
        plan.units.push_back(from);
        if (!MoveUnits(shared, plan))
            return false;
        ++change.chc_Removed;
    }
    return true;
}

}  // namespace
}  // namespace platform::clip

BOOL ChangeClipHistory(ULONG unit, ULONG length, BOOL (*store)(APTR data), APTR data, struct ClipHistoryChange* change)
{
    using namespace platform::clip;
    *change = {};
    change->chc_Problem = CHC_UNUSABLE;
    std::optional<Clipboard> clipboard =
        unit < UnitCount && length <= UnitCount - unit ? Clipboard::Open() : std::nullopt;
    if (!clipboard)
        return FALSE;
    LockedState shared(clipboard->sharedDirectory);
    if (!shared.usable())
        return FALSE;
    const Setting old = CurrentSetting();
    change->chc_Problem = CHC_DONE;
    UnitMovePlan plan;
    if (!PlanKeptMoves(old, unit, length, clipboard->places, plan, *change))
        return FALSE;
    if (!plan.moves.empty() && !MoveUnits(shared, plan)) {
        change->chc_Problem = CHC_UNUSABLE;
        change->chc_Moved = 0;
        return FALSE;
    }
    if (!store(data)) {
        change->chc_Problem = CHC_NOTSTORED;
        return FALSE;
    }
    if (!RemoveLeftCopies(shared, old, unit, length, clipboard->places, *change)) {
        change->chc_Problem = CHC_UNUSABLE;
        return FALSE;
    }
    return TRUE;
}

BOOL RotateClipUnits(ULONG first, ULONG from)
{
    using namespace platform::clip;
    std::optional<Clipboard> clipboard = first < from && from < UnitCount ? Clipboard::Open() : std::nullopt;
    if (!clipboard)
        return FALSE;
    LockedState shared(clipboard->sharedDirectory);
    const ClipPlaces& places = clipboard->places;
    if (!shared.usable() || !HoldsFile(places.clipPath(from)))
        return FALSE;
    UnitMovePlan plan;
    const std::string aside = AsidePath(places, from);
    plan.moves.push_back({places.clipPath(from), aside});
    AddMovesUp(plan, places, first, from);
    plan.moves.push_back({aside, places.clipPath(first)});
    plan.freshUnit = static_cast<LONG>(first);
    return MoveUnits(shared, plan) ? TRUE : FALSE;
}

BOOL MoveClipUnit(ULONG unit, ULONG target, ULONG last)
{
    using namespace platform::clip;
    const bool fits = unit <= last && last < UnitCount && target < UnitCount && (target < unit || target > last);
    std::optional<Clipboard> clipboard = fits ? Clipboard::Open() : std::nullopt;
    if (!clipboard)
        return FALSE;
    LockedState shared(clipboard->sharedDirectory);
    const ClipPlaces& places = clipboard->places;
    if (!shared.usable() || !HoldsFile(places.clipPath(unit)) || HoldsFile(places.clipPath(target)))
        return FALSE;
    UnitMovePlan plan;
    plan.moves.push_back({places.clipPath(unit), places.clipPath(target)});
    AddMovesDown(plan, places, unit, last);
    plan.units.push_back(target);
    return MoveUnits(shared, plan) ? TRUE : FALSE;
}

BOOL RemoveClipUnit(ULONG unit, ULONG last)
{
    using namespace platform::clip;
    std::optional<Clipboard> clipboard = unit <= last && last < UnitCount ? Clipboard::Open() : std::nullopt;
    if (!clipboard)
        return FALSE;
    LockedState shared(clipboard->sharedDirectory);
    const ClipPlaces& places = clipboard->places;
    if (!shared.usable())
        return FALSE;
    if (!HoldsFile(places.clipPath(unit)))
        return TRUE;
    UnitMovePlan plan;
    plan.discard = AsidePath(places, unit);
    plan.moves.push_back({places.clipPath(unit), plan.discard});
    AddMovesDown(plan, places, unit, last);
    plan.freshUnit = unit == last ? static_cast<LONG>(unit) : -1;
    return MoveUnits(shared, plan) ? TRUE : FALSE;
}

BOOL ClipUnitMoved(ULONG unit)
{
    using namespace platform::clip;
    std::optional<std::string> sharedDirectory = unit < UnitCount ? SharedDirectory() : std::nullopt;
    if (!sharedDirectory)
        return FALSE;
    LockedState shared(*sharedDirectory);
    return shared.unit(unit).moved ? TRUE : FALSE;
}
