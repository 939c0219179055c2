// The shared state of windows and gadgets: the list of open windows, the
// gadget hooks, and the failure hooks of the tests.
#include "display/state.h"

#include <algorithm>

namespace platform::gui {

namespace {

GadgetHooks installedHooks;

}  // namespace

GadgetState* StateOf(const Gadget* gadget)
{
    return gadget && (gadget->GadgetType & GTYP_GADTOOLS) ? gadget->gg_State : nullptr;
}

std::vector<Window*>& OpenWindowList()
{
    static std::vector<Window*> windows;
    return windows;
}

bool IsOpenWindow(const Window* window)
{
    const std::vector<Window*>& windows = OpenWindowList();
    return window && std::find(windows.begin(), windows.end(), window) != windows.end();
}

void InstallGadgetHooks(const GadgetHooks& hooks) { installedHooks = hooks; }

const GadgetHooks& InstalledGadgetHooks() { return installedHooks; }

FailureHooks& Hooks()
{
    static FailureHooks hooks;
    return hooks;
}

bool FailNow(ULONG& countdown)
{
    if (countdown == 0)
        return false;
    return --countdown == 0;
}

}  // namespace platform::gui

namespace platform::display {

const WindowModel& ModelOf(const Window* window) { return gui::StateOf(window).model; }

const GadgetModel& ModelOf(const Gadget* gadget) { return gadget->gg_State->model; }

Window* WindowOf(const Gadget* gadget)
{
    const GadgetState* state = gui::StateOf(gadget);
    return state ? state->window : nullptr;
}

std::vector<Window*> OpenWindows() { return gui::OpenWindowList(); }

}  // namespace platform::display
