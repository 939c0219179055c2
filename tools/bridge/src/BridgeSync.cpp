// The bridge's side of sync: a clip made here goes to this machine's folder
// in SYNC:; a clip from another machine becomes the clipboard when it is the
// newest, or goes into the history below the newest when it is older.
#include "Bridge.h"
#include "Log.h"
#include "Sync.h"

#include <clip/HistoryMoves.h>

#include <algorithm>

namespace bridge {

void Bridge::AttachSync(SyncFolder* folder)
{
    sync = folder;
    waiting.clear();
    if (!sync)
        return;
    // What the unit held before sync looked is not sent: only new clips are.
    sync->Taken(store.CurrentId(), nullptr);
    if (std::optional<Arrival> waiting = sync->NewestWaiting())
        TakeIn(*waiting);
}

void Bridge::SyncArrived()
{
    if (!sync)
        return;
    for (Arrival& arrival : sync->TakeArrivals())
        waiting.push_back(std::move(arrival));
    if (collecting > 0)
        return;
    std::vector<Arrival> arrived = std::move(waiting);
    waiting.clear();
    std::stable_sort(arrived.begin(), arrived.end(),
                     [](const Arrival& first, const Arrival& second) { return first.made < second.made; });
    for (const Arrival& arrival : arrived)
        TakeIn(arrival);
}

// The unit's clip with this id, made on this machine, to the sync folder;
// an emptied unit takes its file out of the folder.
void Bridge::Share(clip::ClipId id)
{
    if (!sync)
        return;
    std::string error;
    std::optional<clip::UnitClip> unit = clip::ReadUnit(static_cast<int>(store.Unit()), settings.maxBytes, error);
    if (!unit) {
        LogNote("the clip is not synced: %s", error.c_str());
        return;
    }
    if (unit->clipId != id)
        return;  // replaced already; its successor is shared in its turn
    if (unit->bytes.empty())
        return sync->Withdraw();
    sync->Publish(id, unit->bytes);
}

void Bridge::TakeIn(const Arrival& arrival)
{
    if (arrival.made < sync->Newest())
        return PutBelow(arrival);
    std::string error;
    if (store.Holds(clip::PasteFormat::Raw, arrival.clip)) {
        sync->Taken(store.CurrentId(), &arrival);
        return;
    }
    const clip::ClipId id = store.Write(arrival.clip, error);
    if (id == 0) {
        LogError("the clip from %s was not taken: %s", arrival.machine.c_str(), error.c_str());
        return;
    }
    sync->Taken(id, &arrival);
    LogDetail("a clip from %s is the clipboard (id %ld)", arrival.machine.c_str(), static_cast<long>(id));
    OfferUnit(true);
}

// An arrival older than this machine's newest clip: stored as the newest,
// then the newest turned back on top, so that it lies just below it.
void Bridge::PutBelow(const Arrival& arrival)
{
    const clip::HistoryRange history = clip::CurrentHistory();
    if (history.length < 2) {
        LogDetail("an older clip from %s is not kept: there is no history", arrival.machine.c_str());
        return;
    }
    std::string error;
    const clip::ClipId id = store.Write(arrival.clip, error);
    if (id == 0) {
        LogError("the clip from %s was not taken: %s", arrival.machine.c_str(), error.c_str());
        return;
    }
    sync->Taken(id, &arrival);
    const std::optional<clip::ClipId> back = clip::SelectUnit(static_cast<int>(store.Unit()) + 1, error);
    if (!back) {
        LogError("the newest clip could not be put back on top: %s", error.c_str());
        return;
    }
    sync->Taken(*back, nullptr);
    LogDetail("an older clip from %s went into the history", arrival.machine.c_str());
    OfferUnit(true);
}

}  // namespace bridge
