// The picker's window: a field to type into, the list of clips with their
// previews and a line for hints and results. It opens at the pointer and
// closes on Escape, on Enter after a clip is chosen, or when it loses the
// keyboard focus.
#pragma once

#include "PasteBack.h"
#include "PickActions.h"
#include "Resident.h"

#include <functional>

namespace pick {

// What Enter does besides making the clip the clipboard.
struct PasteSetup {
    bool enabled = true;                     // the PASTE setting
    std::vector<clip::PasteKeysEntry> keys;  // the PASTEKEYS setting
    std::unique_ptr<PasteBack> pasteBack;    // null where no keys can be sent
    // Reads the settings again (a resident picker, before each show).
    std::function<void(PasteSetup&)> reload;
};

// Shows the window until it closes: 0 when a clip was chosen or the window
// was closed, 1 when the display could not be opened. With a resident
// listener it stays running after the window closes, hidden and small,
// shows again on each request and ends on a request to quit.
int RunPickWindow(PickActions& actions, PasteSetup& paste, ResidentListener* resident = nullptr);

}  // namespace pick
