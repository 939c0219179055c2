// What intuition offers gadtools, asl and the display backends: the
// Workbench screen, the intuition base with its active window, menu models
// and the messages of a window.
#pragma once

#include "display/state.h"
#include "graphics/internal.h"

#include <functional>

namespace platform::gui {

// The display's screen, made on first use; null without a display.
Screen* Workbench();
// The library's own base, whatever the program's IntuitionBase holds.
struct IntuitionBase* TheIntuitionBase();
void SetActiveWindow(Window* window);

// The menu strip's model for the backend.
std::vector<display::MenuModel> MenuModelOf(const Menu* strip);

// Messages: a new message of a class for the window, queued on its
// UserPort when its IDCMP flags ask for the class; fill, when given, fills
// in more before the message is queued.
void PostMessage(Window* window, ULONG messageClass, UWORD code, UWORD qualifier, APTR address,
                 const std::function<void(IntuiMessage&)>& fill = {});
// Frees the window's messages that have been replied (all of them when
// closing, after taking those still queued off the port).
void ReapMessages(Window* window, bool closing);

}  // namespace platform::gui
