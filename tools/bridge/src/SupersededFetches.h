// What both backends do when a new owner takes a selection while fetches
// from the old one still run: each such fetch lets go of its data at once,
// and its receiver is told after the bridge has heard of the new owner, so
// that the receiver's next step already belongs to the newer copy.
#pragma once

#include "SelectionBackend.h"

#include <iterator>
#include <vector>

namespace bridge {

// Takes the receivers of the transfers that match and have one, calling
// release with each (which frees its data and may erase it from the list).
template <typename List, typename Matches, typename Release>
std::vector<FetchDone> TakeSuperseded(List& list, Matches matches, Release release)
{
    std::vector<FetchDone> dropped;
    for (auto transfer = list.begin(); transfer != list.end();) {
        auto next = std::next(transfer);
        if (transfer->done && matches(*transfer)) {
            dropped.push_back(std::move(transfer->done));
            transfer->done = nullptr;
            release(transfer);
        }
        transfer = next;
    }
    return dropped;
}

inline void TellSuperseded(std::vector<FetchDone>& dropped)
{
    for (FetchDone& done : dropped)
        done({nullptr, "a newer owner took the selection"});
}

}  // namespace bridge
