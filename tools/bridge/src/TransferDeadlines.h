// The time-outs of a backend's transfers, each of which carries the moment
// it is given up: the nearest of them, for the loop's wait, and the ones
// whose moment has come.
#pragma once

#include "SelectionBackend.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace bridge {

// The nearest deadline of the transfers in the lists, or of nearest when
// that is sooner.
template <typename... Lists>
std::optional<Clock::time_point> NearestDeadline(std::optional<Clock::time_point> nearest, const Lists&... lists)
{
    auto consider = [&nearest](const auto& list) {
        for (const auto& transfer : list)
            if (!nearest || transfer.deadline < *nearest)
                nearest = transfer.deadline;
    };
    (consider(lists), ...);
    return nearest;
}

// When a transfer that has just made progress is given up: after patience
// without more, and at its end at the latest.
inline Clock::time_point RenewedDeadline(Clock::duration patience, Clock::time_point end)
{
    return std::min(Clock::now() + patience, end);
}

// Calls expire with each transfer of the list whose deadline has passed;
// expire may erase the transfer from the list.
template <typename List, typename Expire>
void ExpireEach(List& list, Clock::time_point now, Expire expire)
{
    for (auto transfer = list.begin(); transfer != list.end();) {
        auto next = std::next(transfer);
        if (transfer->deadline <= now)
            expire(transfer);
        transfer = next;
    }
}

}  // namespace bridge
