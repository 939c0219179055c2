// The picker's actions on the real units, through the clip library's
// history calls.
#pragma once

#include "PickActions.h"

namespace pick {

class ClipActions : public PickActions {
public:
    HistorySpan History() override;
    bool Select(int unit, std::string& error) override;
    std::optional<int> Keep(int unit, std::string& error) override;
    std::optional<ClearedClip> Clear(int unit, std::string& error) override;
    std::optional<int> Restore(const ClearedClip& cleared, std::string& error) override;
};

}  // namespace pick
