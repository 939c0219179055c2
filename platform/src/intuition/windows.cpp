// Windows: opened from WA_ tags on the Workbench screen, shown by the
// display backend, with a UserPort for the classes asked for. While a task
// has windows open, its Wait pumps the backend through the task wait hook.
#include "exec/internal.h"
#include "intuition/internal.h"

#include <algorithm>

namespace platform::gui {

namespace {

// Turns a tag list into an open window and keeps three things in step afterwards: the public
// Window fields, the model in its WindowState and the display backend. Opening runs from ReadTags
// through MakeWindow to the list of open windows, then to the port, the gadgets and the backend;
// ReleaseWindow undoes this for a close and for a backend that refuses. The public calls check
// IsOpenWindow before they touch a window's state, so a stale pointer is ignored. Messages and
// Wait depend on the UserPort and on the hook kept per task.
struct WindowRequest {
    Screen* screen = nullptr;
    int left = 0, top = 0, width = -1, height = -1, innerWidth = -1, innerHeight = -1;
    ULONG flags = 0;
    ULONG idcmp = 0;
    Gadget* gadgets = nullptr;
    CONST_STRPTR title = nullptr;
    CONST_STRPTR screenTitle = nullptr;
    const WORD* zoom = nullptr;
};

// Clears the flag as well as setting it, so a false tag takes back what an earlier tag switched
// on.
void SetFlag(ULONG& flags, ULONG flag, TAG_DATA on) { flags = on ? flags | flag : flags & ~flag; }

// Tags apply in list order and a later one wins. WA_Flags is merged with what is already there:
// WA_Flags with WFLG_CLOSEGADGET followed by a false WA_CloseGadget ends without the close gadget,
// while the reverse order ends with it. Sizes left out stay at -1, which SetSize takes as not
// given.
WindowRequest ReadTags(const TagItem* tags)
{
    WindowRequest request;
    TagItem* cursor = const_cast<TagItem*>(tags);
    while (TagItem* item = NextTagItem(&cursor)) {
        TAG_DATA data = item->ti_Data;
        switch (item->ti_Tag) {
        case WA_Left:
            // The cast to LONG brings back the sign of a negative position that travelled as
            // unsigned tag data.
            request.left = static_cast<LONG>(data);
            break;
        case WA_Top:
            request.top = static_cast<LONG>(data);
            break;
        case WA_Width:
            request.width = static_cast<LONG>(data);
            break;
        case WA_Height:
            request.height = static_cast<LONG>(data);
            break;
        case WA_InnerWidth:
            request.innerWidth = static_cast<LONG>(data);
            break;
        case WA_InnerHeight:
            request.innerHeight = static_cast<LONG>(data);
            break;
        case WA_IDCMP:
            request.idcmp = static_cast<ULONG>(data);
            break;
        case WA_Flags:
            request.flags |= static_cast<ULONG>(data);
            break;
        case WA_Gadgets:
            request.gadgets = reinterpret_cast<Gadget*>(data);
            break;
        case WA_Title:
            request.title = reinterpret_cast<CONST_STRPTR>(data);
            break;
        case WA_ScreenTitle:
            request.screenTitle = reinterpret_cast<CONST_STRPTR>(data);
            break;
        case WA_CustomScreen:
        case WA_PubScreen:
            request.screen = reinterpret_cast<Screen*>(data);
            break;
        case WA_Zoom:
            request.zoom = reinterpret_cast<const WORD*>(data);
            break;
        case WA_SizeGadget:
            SetFlag(request.flags, WFLG_SIZEGADGET, data);
            break;
        case WA_DragBar:
            SetFlag(request.flags, WFLG_DRAGBAR, data);
            break;
        case WA_DepthGadget:
            SetFlag(request.flags, WFLG_DEPTHGADGET, data);
            break;
        case WA_CloseGadget:
            SetFlag(request.flags, WFLG_CLOSEGADGET, data);
            break;
        case WA_Activate:
            SetFlag(request.flags, WFLG_ACTIVATE, data);
            break;
        case WA_RMBTrap:
            SetFlag(request.flags, WFLG_RMBTRAP, data);
            break;
        case WA_NewLookMenus:
            SetFlag(request.flags, WFLG_NEWLOOKMENUS, data);
            break;
        default:
            break;
        }
    }
    return request;
}

// Tests the title pointer, not its length, so an empty title string still makes room for a bar.
bool HasTitleBar(const WindowRequest& request)
{
    return request.title || (request.flags & (WFLG_DRAGBAR | WFLG_DEPTHGADGET | WFLG_CLOSEGADGET | WFLG_HASZOOM));
}

void SetBorders(Window* window, const WindowRequest& request)
{
    // The Window was created zeroed, so a borderless one keeps borders of 0 and its inner size
    // equals its outer size.
    if (request.flags & WFLG_BORDERLESS)
        return;
    const Screen* screen = window->WScreen;
    window->BorderLeft = screen->WBorLeft;
    window->BorderRight = screen->WBorRight;
    window->BorderBottom = screen->WBorBottom;
    // The bar adds the height of the screen font and one line: with WBorTop 2 and an 8 pixel font
    // the top border is 2 + 8 + 1 = 11, without a bar it is 2.
    window->BorderTop = static_cast<BYTE>(screen->WBorTop + (HasTitleBar(request) ? screen->Font->ta_YSize + 1 : 0));
}

// Needs the borders set first. An inner size wins over an outer one, and with neither the window
// reaches from its position to the screen's edge. Inner width 200 with borders of 4 and 4 gives
// 208; no width at left 40 on a 640 wide screen gives 600.
void SetSize(Window* window, const WindowRequest& request)
{
    const Screen* screen = window->WScreen;
    int horizontal = window->BorderLeft + window->BorderRight;
    int vertical = window->BorderTop + window->BorderBottom;
    int width = request.innerWidth >= 0 ? request.innerWidth + horizontal
                : request.width >= 0    ? request.width
                                        : screen->Width - request.left;
    int height = request.innerHeight >= 0 ? request.innerHeight + vertical
                 : request.height >= 0    ? request.height
                                          : screen->Height - request.top;
    window->LeftEdge = static_cast<WORD>(request.left);
    window->TopEdge = static_cast<WORD>(request.top);
    // Never narrower than both borders together, so the inner width cannot fall below 0; the next
    // line does the same for the height.
    window->Width = static_cast<WORD>(std::max(width, horizontal));
    window->Height = static_cast<WORD>(std::max(height, vertical));
}

// Copies the public fields into the model the backend works from. Call it after changing the
// position, size, borders or flags and before telling the backend, or the two disagree.
void UpdateGeometryModel(Window* window)
{
    display::WindowModel& model = StateOf(window).model;
    model.left = window->LeftEdge;
    model.top = window->TopEdge;
    model.innerWidth = std::max(0, window->Width - window->BorderLeft - window->BorderRight);
    model.innerHeight = std::max(0, window->Height - window->BorderTop - window->BorderBottom);
    model.zoomed = (window->Flags & WFLG_ZOOMED) != 0;
    model.flags = window->Flags;
}

// Box that ZipWindow will swap in first. WA_Zoom supplies four words: left, top, width and height.
// With the flag alone, the box keeps the window's place and width but is only as high as its
// borders, so the position and size must be final by now.
void SetZoomBox(Window* window, WindowState& state, const WindowRequest& request)
{
    if (request.zoom) {
        state.zoomBox = {request.zoom[0], request.zoom[1], request.zoom[2], request.zoom[3]};
        state.hasZoomBox = true;
    } else if (window->Flags & WFLG_HASZOOM) {
        state.zoomBox = {window->LeftEdge, window->TopEdge, window->Width, window->BorderTop + window->BorderBottom};
        state.hasZoomBox = true;
    }
    // A box from WA_Zoom alone also sets the flag, so that the model built later reports the zoom
    // gadget.
    if (state.hasZoomBox)
        window->Flags |= WFLG_HASZOOM;
}

void InstallWaitHook(Task* task)
{
    // The backend is looked up at every wait instead of being captured, so the hook does nothing
    // while there is no display.
    SetTaskWaitHook(task, [](Task* waiting, ULONG signals) {
        if (display::Backend* backend = Display())
            backend->waitForInput(waiting, signals);
    });
}

bool TaskHasWindows(const Task* task)
{
    const std::vector<Window*>& openWindows = OpenWindowList();
    return std::any_of(openWindows.begin(), openWindows.end(),
                       [task](const Window* window) { return StateOf(window).task == task; });
}

// The order of the steps matters: the size is computed from the borders, the default zoom box from
// the size, and the model is filled from all of them. The window is neither listed nor shown yet,
// so DeleteWindow is enough to undo it.
Window* MakeWindow(const WindowRequest& request, Screen* screen)
{
    auto* window = new Window{};
    auto* state = new WindowState;
    window->ExtData = state;
    window->WScreen = screen;
    window->Flags = request.flags;
    window->Title = const_cast<STRPTR>(request.title);
    window->ScreenTitle = const_cast<STRPTR>(request.screenTitle);
    window->FirstGadget = request.gadgets;
    // The calling task becomes the owner: its Wait gets the hook, and its windows are counted when
    // one closes.
    state->task = FindTask(nullptr);
    state->layer.Window = window;
    state->rastPort.Layer = &state->layer;
    state->rastPort.FgPen = 1;
    state->rastPort.DrawMode = JAM2;
    window->RPort = &state->rastPort;
    // This opened font is the one DeleteWindow closes through the RastPort.
    SetFont(window->RPort, OpenFont(screen->Font));
    SetBorders(window, request);
    SetSize(window, request);
    SetZoomBox(window, *state, request);
    state->model.title = request.title ? request.title : "";
    state->model.screenTitle = request.screenTitle ? request.screenTitle : "";
    state->model.idcmp = request.idcmp;
    UpdateGeometryModel(window);
    return window;
}

// Shows the gadgets of the window's list through the hooks of the library
// that made them.
void ShowGadgets(Window* window)
{
    if (const auto attach = InstalledGadgetHooks().attach)
        attach(window);
}

// Gadgets are not deleted with the window, so their back pointers are cleared; ShownIn then no
// longer matches them to a window that is gone.
void ForgetGadgets(Window* window)
{
    for (Gadget* gadget : StateOf(window).model.gadgets)
        StateOf(gadget)->window = nullptr;
    StateOf(window).model.gadgets.clear();
}

// The gadget's state when it is shown in that window.
GadgetState* ShownIn(const Gadget* gadget, const Window* window)
{
    GadgetState* state = StateOf(gadget);
    return state && state->window == window ? state : nullptr;
}

void DeleteWindow(Window* window)
{
    // The RastPort lies inside WindowState, so the font must be closed before the state is
    // deleted.
    CloseFont(window->RPort->Font);
    delete static_cast<WindowState*>(window->ExtData);
    delete window;
}

}  // namespace

}  // namespace platform::gui

namespace platform::display {

// Combines the port signals of the task's windows into one mask: ports on bits 20 and 22 give
// 0x500000. Windows without a port add nothing.
ULONG WindowPortSignals(Task* task)
{
    ULONG signals = 0;
    for (const Window* window : gui::OpenWindowList())
        if (gui::StateOf(window).task == task && window->UserPort)
            signals |= 1UL << window->UserPort->mp_SigBit;
    return signals;
}

void NoteActiveWindow(Window* window)
{
    // Null is let through and means that no window is active; a pointer to a closed window is
    // dropped.
    if (!window || gui::IsOpenWindow(window))
        gui::SetActiveWindow(window);
}

// Takes over a position the backend reports. It updates the fields and the model and tells the
// program, but does not send the move back to the backend.
void NoteWindowMoved(Window* window, int left, int top)
{
    if (!gui::IsOpenWindow(window))
        return;
    window->LeftEdge = static_cast<WORD>(left);
    window->TopEdge = static_cast<WORD>(top);
    gui::UpdateGeometryModel(window);
    gui::PostMessage(window, IDCMP_CHANGEWINDOW, 0, 0, nullptr);
}

}  // namespace platform::display

using namespace platform::gui;

static void ReleaseWindow(struct Window* window);

// The NewWindow argument is ignored; everything comes from the tags. Returns null without a screen
// or a backend, or when a later step fails, and by then that step's predecessors have been undone.
struct Window* OpenWindowTagList(const struct NewWindow*, const struct TagItem* tags)
{
    WindowRequest request = ReadTags(tags);
    Screen* screen = request.screen ? request.screen : Workbench();
    display::Backend* backend = Display();
    if (!screen || !backend || FailNow(Hooks().window))
        return nullptr;
    Window* window = MakeWindow(request, screen);
    std::vector<Window*>& openWindows = OpenWindowList();
    // Listed before ModifyIDCMP, which refuses a window that IsOpenWindow does not know.
    openWindows.push_back(window);
    if (request.idcmp && !ModifyIDCMP(window, request.idcmp)) {
        // The new window is still the last entry, and neither gadgets nor backend have seen it, so
        // unlisting and deleting it suffices.
        openWindows.pop_back();
        DeleteWindow(window);
        return nullptr;
    }
    ShowGadgets(window);
    if (!backend->openWindow(window)) {
        // The port and the gadgets are in place by now, so the full release is needed, though
        // without a closeWindow call.
        ReleaseWindow(window);
        return nullptr;
    }
    // Set again for every window the task opens; ReleaseWindow removes it with the task's last
    // one.
    InstallWaitHook(StateOf(window).task);
    if (window->Flags & WFLG_ACTIVATE)
        SetActiveWindow(window);
    return window;
}

void CloseWindow(struct Window* window)
{
    if (!IsOpenWindow(window))
        return;
    // The backend lets go first, while the window and its state still exist.
    if (display::Backend* backend = Display())
        backend->closeWindow(window);
    ReleaseWindow(window);
}

// What closing does after the backend has let the window go.
static void ReleaseWindow(struct Window* window)
{
    ForgetGadgets(window);
    // Messages are reaped while the port is still there; deleting it first would leave them tied
    // to a dead port.
    ReapMessages(window, true);
    DeleteMsgPort(window->UserPort);
    window->UserPort = nullptr;
    std::vector<Window*>& openWindows = OpenWindowList();
    // Must come before the next two checks, so that the closing window is neither chosen as the
    // active one nor counted for its task.
    std::erase(openWindows, window);
    if (TheIntuitionBase()->ActiveWindow == window)
        SetActiveWindow(openWindows.empty() ? nullptr : openWindows.back());
    // Read now because DeleteWindow frees the state that holds it.
    Task* task = StateOf(window).task;
    if (!TaskHasWindows(task))
        platform::SetTaskWaitHook(task, nullptr);
    DeleteWindow(window);
}

// Creates the port when flags first become nonzero, keeps it while they change between nonzero
// values, and deletes it at 0. If no port can be created, the old flags stay in force and the
// result is FALSE.
BOOL ModifyIDCMP(struct Window* window, ULONG flags)
{
    if (!IsOpenWindow(window))
        return FALSE;
    if (flags && !window->UserPort) {
        window->UserPort = CreateMsgPort();
        if (!window->UserPort)
            return FALSE;
    }
    if (!flags && window->UserPort) {
        ReapMessages(window, true);
        DeleteMsgPort(window->UserPort);
        window->UserPort = nullptr;
    }
    window->IDCMPFlags = flags;
    StateOf(window).model.idcmp = flags;
    return TRUE;
}

// A title of -1 leaves that title alone, while null removes it and shows as empty text. The Window
// keeps the caller's pointer, so the string must stay valid for as long as it is in use.
void SetWindowTitles(struct Window* window, CONST_STRPTR windowTitle, CONST_STRPTR screenTitle)
{
    if (!IsOpenWindow(window))
        return;
    const auto unchanged = reinterpret_cast<CONST_STRPTR>(-1);
    display::WindowModel& model = StateOf(window).model;
    if (windowTitle != unchanged) {
        window->Title = const_cast<STRPTR>(windowTitle);
        model.title = windowTitle ? windowTitle : "";
    }
    if (screenTitle != unchanged) {
        window->ScreenTitle = const_cast<STRPTR>(screenTitle);
        model.screenTitle = screenTitle ? screenTitle : "";
    }
    if (display::Backend* backend = Display())
        backend->windowChanged(window, display::WindowChange::Title);
}

// Swaps the current box with the stored one, so a second call restores the first state. A 200 by
// 100 window with a stored 200 by 11 box becomes 11 high and stores the 100 for the way back.
void ZipWindow(struct Window* window)
{
    if (!IsOpenWindow(window) || !StateOf(window).hasZoomBox)
        return;
    WindowState& state = StateOf(window);
    Box current{window->LeftEdge, window->TopEdge, window->Width, window->Height};
    window->LeftEdge = static_cast<WORD>(state.zoomBox.left);
    window->TopEdge = static_cast<WORD>(state.zoomBox.top);
    window->Width = static_cast<WORD>(state.zoomBox.width);
    window->Height = static_cast<WORD>(state.zoomBox.height);
    state.zoomBox = current;
    // Toggled before the model is updated, which takes its zoomed state from this flag.
    window->Flags ^= WFLG_ZOOMED;
    UpdateGeometryModel(window);
    if (display::Backend* backend = Display())
        backend->windowChanged(window, display::WindowChange::Geometry);
    PostMessage(window, IDCMP_NEWSIZE, 0, 0, nullptr);
    PostMessage(window, IDCMP_CHANGEWINDOW, 0, 0, nullptr);
}

void ActivateWindow(struct Window* window)
{
    if (!IsOpenWindow(window))
        return;
    SetActiveWindow(window);
    if (display::Backend* backend = Display())
        backend->windowChanged(window, display::WindowChange::Activate);
}

void WindowToFront(struct Window* window)
{
    if (!IsOpenWindow(window))
        return;
    if (display::Backend* backend = Display())
        backend->windowChanged(window, display::WindowChange::ToFront);
}

// Accepts only a string gadget shown in this very window; anything else gives FALSE and the
// backend is not asked.
BOOL ActivateGadget(struct Gadget* gadget, struct Window* window, struct Requester*)
{
    GadgetState* state = ShownIn(gadget, window);
    if (!IsOpenWindow(window) || !state || state->model.kind != display::GadgetKind::String)
        return FALSE;
    if (display::Backend* backend = Display())
        backend->activateGadget(window, gadget);
    return TRUE;
}

void RefreshGList(struct Gadget* gadget, struct Window* window, struct Requester*, LONG count)
{
    if (!IsOpenWindow(window))
        return;
    display::Backend* backend = Display();
    const auto refresh = InstalledGadgetHooks().refresh;
    // A count of -1 never reaches 0 by counting down, so it runs to the end of the list. Gadgets
    // not shown in this window are skipped but still counted: 3 with one hidden refreshes two.
    for (; gadget && count != 0; gadget = gadget->NextGadget, --count) {
        if (!ShownIn(gadget, window))
            continue;
        if (refresh)
            refresh(gadget);
        if (backend)
            backend->gadgetChanged(window, gadget);
    }
}

void DisplayBeep(struct Screen*)
{
    if (display::Backend* backend = Display())
        backend->beep();
}
