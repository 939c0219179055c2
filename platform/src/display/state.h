// The state behind each open window and each gadget, shared by intuition,
// gadtools, graphics and asl, and the display that shows them. Intuition
// reaches the gadgets in a window's list only through this state and the
// hooks below, which the library that made the gadgets installs.
#pragma once

#include "display/backend.h"

#include <string>
#include <vector>

// The platform's side of a gadget (gg_State): what the display shows of it
// and the window it is in. The library that makes the gadget keeps more
// beside it.
struct GadgetState {
    platform::display::GadgetModel model;
    Window* window = nullptr;  // null while the gadget is in no open window
};

namespace platform::gui {

namespace display = platform::display;

struct Box {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct WindowState {
    display::WindowModel model;
    Task* task = nullptr;
    RastPort rastPort{};
    Layer layer{};
    std::vector<IntuiMessage*> messages;  // made for this window, not yet freed
    Box zoomBox;                          // the other box ZipWindow switches to
    bool hasZoomBox = false;
    bool refreshing = false;
};

// The window's state; the window must be open.
inline WindowState& StateOf(const Window* window) { return *static_cast<WindowState*>(window->ExtData); }
// The state of a gadget the platform made, or null for any other gadget.
GadgetState* StateOf(const Gadget* gadget);

// The open windows, oldest first; intuition adds and removes them.
std::vector<Window*>& OpenWindowList();
bool IsOpenWindow(const Window* window);

// The display backend, chosen on first use; null without a display.
inline display::Backend* Display() { return display::CurrentBackend(); }

// What intuition asks of the library that made the gadgets of a window's
// list. GadTools installs them when it makes a gadget; until then a window
// holds none of ours and intuition needs none.
struct GadgetHooks {
    // Takes the window's gadgets into its model, placed in its inner area.
    void (*attach)(Window* window) = nullptr;
    // Reads again what the gadget shows by pointer (texts, list rows).
    void (*refresh)(Gadget* gadget) = nullptr;
};
void InstallGadgetHooks(const GadgetHooks& hooks);
const GadgetHooks& InstalledGadgetHooks();

// Test hooks consulted by the generic calls.
bool FailNow(ULONG& countdown);
struct FailureHooks {
    ULONG window = 0;
    ULONG gadget = 0;
    ULONG context = 0;
    ULONG menus = 0;
    ULONG visualInfo = 0;
    std::vector<std::string> removedFonts;
    int screenWidth = 0;
    int screenHeight = 0;
};
FailureHooks& Hooks();

}  // namespace platform::gui
