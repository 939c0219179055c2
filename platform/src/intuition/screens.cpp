// The "Workbench" public screen, which stands for the display, and the
// intuition base with the active window and screen.
#include "exec/internal.h"
#include "intuition/internal.h"

#include <cstring>
#include <mutex>

// Provides the single Workbench screen and the intuition base with its active window and screen.
// The screen is built once from what the backend reports, and each call of Workbench() refreshes
// its size and enters it in the base. Changes of the active window go through SetActiveWindow
// under baseLock, the same mutex that LockIBase holds on the program's behalf. Locks on the public
// screen are merely counted.
struct IntuitionBase* IntuitionBase = nullptr;
struct IntuitionIFace* IIntuition = nullptr;

namespace platform::gui {

namespace {

// Holds the screen together with the strings and font description its pointers refer to, so it
// must stay at one address for as long as the screen is in use.
struct WorkbenchScreen {
    Screen screen{};
    std::string title = "Workbench Screen";
    std::string fontName;
    TextAttr font{};
    int locks = 0;
    int displayWidth = 0;
    int displayHeight = 0;
};

// Recursive, because a thread that holds it through LockIBase may call functions here that take it
// again.
std::recursive_mutex baseLock;

WorkbenchScreen* MakeWorkbench(display::Backend& backend)
{
    auto* holder = new WorkbenchScreen;
    display::ScreenInfo info = backend.screenInfo();
    // Replaces the backend's font before its name and height are used below.
    info.font = ScreenFont();
    Screen& screen = holder->screen;
    holder->displayWidth = info.width;
    holder->displayHeight = info.height;
    holder->fontName = info.font.name;
    // Points at the holder's own copy of the name, since info is gone after the return.
    holder->font = {holder->fontName.data(), static_cast<UWORD>(info.font.height), FS_NORMAL, FPF_DISKFONT};
    screen.Font = &holder->font;
    screen.Title = holder->title.data();
    screen.DefaultTitle = holder->title.data();
    screen.WBorLeft = static_cast<BYTE>(info.borderLeft);
    screen.WBorTop = static_cast<BYTE>(info.borderTop);
    screen.WBorRight = static_cast<BYTE>(info.borderRight);
    screen.WBorBottom = static_cast<BYTE>(info.borderBottom);
    screen.BarHeight = static_cast<BYTE>(info.font.height + 2);
    SetFont(&screen.RastPort, OpenFont(&holder->font));
    return holder;
}

WorkbenchScreen* TheWorkbench()
{
    // Runs on the first call only; a null result is kept just like a screen.
    static WorkbenchScreen* holder = [] {
        display::Backend* backend = Display();
        return backend ? MakeWorkbench(*backend) : nullptr;
    }();
    return holder;
}

}  // namespace

Screen* Workbench()
{
    WorkbenchScreen* holder = TheWorkbench();
    if (!holder)
        return nullptr;
    // Read anew on each call, so a changed hook value takes effect; 0 means the display's own
    // size.
    holder->screen.Width = static_cast<WORD>(Hooks().screenWidth ? Hooks().screenWidth : holder->displayWidth);
    holder->screen.Height = static_cast<WORD>(Hooks().screenHeight ? Hooks().screenHeight : holder->displayHeight);
    struct IntuitionBase* base = TheIntuitionBase();
    std::lock_guard guard(baseLock);
    base->FirstScreen = &holder->screen;
    // Only filled when empty, so the screen chosen by SetActiveWindow is not overwritten.
    if (!base->ActiveScreen)
        base->ActiveScreen = &holder->screen;
    return &holder->screen;
}

struct IntuitionBase* TheIntuitionBase()
{
    static struct IntuitionBase* base =
        reinterpret_cast<struct IntuitionBase*>(platform::FindLibraryEntry("intuition.library")->base());
    return base;
}

void SetActiveWindow(Window* window)
{
    struct IntuitionBase* base = TheIntuitionBase();
    std::lock_guard guard(baseLock);
    // The previous window may have been closed since, so its flags are touched only if it is still
    // open.
    if (base->ActiveWindow && IsOpenWindow(base->ActiveWindow))
        base->ActiveWindow->Flags &= ~WFLG_WINDOWACTIVE;
    base->ActiveWindow = window;
    // Null leaves no window active but keeps the active screen.
    if (window) {
        window->Flags |= WFLG_WINDOWACTIVE;
        base->ActiveScreen = window->WScreen;
    }
}

}  // namespace platform::gui

namespace platform::display {

Window* ActiveWindow()
{
    struct IntuitionBase* base = gui::TheIntuitionBase();
    std::lock_guard guard(gui::baseLock);
    return base->ActiveWindow;
}

}  // namespace platform::display

using namespace platform::gui;

struct Screen* LockPubScreen(CONST_STRPTR name)
{
    // A null name asks for the default public screen, which is the Workbench here.
    if (name && std::strcmp(name, "Workbench") != 0)
        return nullptr;
    Screen* screen = Workbench();
    if (screen)
        ++TheWorkbench()->locks;
    return screen;
}

void UnlockPubScreen(CONST_STRPTR, struct Screen* screen)
{
    // Any other screen is ignored, and the count does not drop below 0.
    if (screen && TheWorkbench() && screen == &TheWorkbench()->screen && TheWorkbench()->locks > 0)
        --TheWorkbench()->locks;
}

ULONG LockIBase(ULONG)
{
    // Called first so that the base has its screens entered before the program reads it.
    Workbench();
    baseLock.lock();
    return 1;
}

// Must run on the thread that called LockIBase, once for each call; the key is not looked at.
void UnlockIBase(ULONG) { baseLock.unlock(); }
