// The GadTools side of a window's life: its messages, showing its gadgets,
// the refresh bracket, and the visual info of a screen.
#include "intuition/internal.h"

using namespace platform::gui;

namespace {

struct VisualInfo {
    Screen* screen;
};

}  // namespace

APTR GetVisualInfoA(struct Screen* screen, const struct TagItem*)
{
    if (!screen || FailNow(Hooks().visualInfo))
        return nullptr;
    return new VisualInfo{screen};
}

void FreeVisualInfo(APTR visualInfo) { delete static_cast<VisualInfo*>(visualInfo); }

struct IntuiMessage* GT_GetIMsg(struct MsgPort* port)
{
    return port ? reinterpret_cast<IntuiMessage*>(GetMsg(port)) : nullptr;
}

void GT_ReplyIMsg(struct IntuiMessage* message)
{
    if (message)
        ReplyMsg(&message->ExecMessage);
}

void GT_RefreshWindow(struct Window* window, struct Requester* requester)
{
    if (IsOpenWindow(window))
        RefreshGList(window->FirstGadget, window, requester, -1);
}

void GT_BeginRefresh(struct Window* window)
{
    if (IsOpenWindow(window))
        StateOf(window).refreshing = true;
}

void GT_EndRefresh(struct Window* window, BOOL)
{
    if (!IsOpenWindow(window))
        return;
    StateOf(window).refreshing = false;
    if (display::Backend* backend = Display())
        backend->drawingChanged(window);
}
