// The FLTK backend object: opens the X display for FLTK, keeps the FLTK
// window of each open Amiga window and passes the contract's hooks on to it,
// to the font mapping and to the requesters.
#include "display/fltk/amiga_window.h"
#include "display/fltk/fltk_backend.h"
#include "display/fltk/fonts.h"

#include "display/fltk/toolkit_draw.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>
#include <cstdlib>

namespace platform::display::fltk {

namespace {

// The Workbench's grey (pen 0) as FLTK's background, so that the toolkit's
// own widgets and dialogs match the windows.
void UseWorkbenchLook() { Fl::background(0xaa, 0xaa, 0xaa); }

class FltkBackend final : public Backend {
public:
    ScreenInfo screenInfo() override
    {
        ScreenInfo info;
        info.width = Fl::w();
        info.height = Fl::h();
        // Reads the depth from the X connection that CreateBackend has opened, so it relies on
        // fl_display being set.
        info.depth = DefaultDepth(fl_display, fl_screen);
        return info;
    }

    std::optional<FontMetrics> fontMetrics(const FontSpec& font) override
    {
        std::optional<ToolkitFont> toolkitFont = ToolkitFontOf(font);
        if (!toolkitFont)
            return std::nullopt;
        return MeasureFont(font, *toolkitFont);
    }

    // Unlike fontMetrics this has no way to report a missing font; it measures with whatever font
    // DrawingFontOf picks for the request.
    int textWidth(const FontSpec& font, std::string_view text) override
    {
        return MeasureText(DrawingFontOf(font), text);
    }

    // The window is recorded only once FLTK has really shown it. On failure the local pointer
    // destroys it again, and later hooks for that window find nothing.
    bool openWindow(Window* window) override
    {
        auto shown = std::make_unique<AmigaWindow>(window);
        shown->show();
        if (!shown->shown())
            return false;
        windows_[window] = std::move(shown);
        return true;
    }

    // Erasing the entry destroys the FLTK window, whose destructor hides it. A window that was
    // never recorded is ignored.
    void closeWindow(Window* window) override { windows_.erase(window); }

    // Changes for a window that is not open here are dropped, as in the other hooks that look up a
    // window. Nothing is lost by that, since AmigaWindow reads the whole model when it is built.
    void windowChanged(Window* window, WindowChange change) override
    {
        AmigaWindow* shown = find(window);
        if (!shown)
            return;
        switch (change) {
        case WindowChange::Title:
            shown->applyTitle();
            break;
        case WindowChange::Geometry:
            // Only growth uncovers area the program may not have drawn yet, so a smaller or merely
            // moved window posts no refresh.
            if (shown->applyGeometry())
                PostRefreshWindow(window);
            break;
        case WindowChange::Menus:
            shown->applyMenus();
            break;
        case WindowChange::Gadgets:
            shown->applyGadgets();
            break;
        case WindowChange::Activate:
        case WindowChange::ToFront:
            // For a window already on the screen, show() raises it, which serves both cases.
            shown->show();
            break;
        }
    }

    void gadgetChanged(Window* window, Gadget* gadget) override
    {
        if (AmigaWindow* shown = find(window))
            shown->gadgetChanged(gadget);
    }

    void drawingChanged(Window* window) override
    {
        if (AmigaWindow* shown = find(window))
            shown->drawingChanged();
    }

    void activateGadget(Window* window, Gadget* gadget) override
    {
        if (AmigaWindow* shown = find(window))
            shown->activateGadget(gadget);
    }

    void beep() override { fl_beep(); }

    std::optional<int> easyRequest(Window* window, const EasyRequestModel& request) override
    {
        // The lookup gives null when there is no window or it is not open here; the requester then
        // has no parent window. The other requesters do the same with the window named in their
        // request.
        return ShowEasyRequest(find(window), request);
    }

    std::optional<FileChoice> fileRequest(const FileRequestModel& request) override
    {
        return ShowFileRequest(find(request.window), request);
    }

    std::optional<FontChoice> fontRequest(const FontRequestModel& request) override
    {
        return ShowFontRequest(find(request.window), request);
    }

    std::optional<ScreenMode> screenModeRequest(const ScreenModeRequestModel& request) override
    {
        return ShowScreenModeRequest(find(request.window), request);
    }

    void waitForInput(Task* task, ULONG signals) override { WaitForSignals(task, signals); }

private:
    AmigaWindow* find(Window* window)
    {
        auto it = windows_.find(window);
        return it == windows_.end() ? nullptr : it->second.get();
    }

    // Owns the FLTK windows. The Amiga window serves only as the key and is not owned.
    std::map<Window*, std::unique_ptr<AmigaWindow>> windows_;
};

// Treats an empty DISPLAY like an unset one, so callers have a single case to test.
const char* DisplayNameFromEnvironment()
{
    const char* name = std::getenv("DISPLAY");
    return name && *name ? name : nullptr;
}

}  // namespace

// FLTK ends the process when it cannot open its display, so the display is
// opened here first and handed over.
bool XDisplayReachable()
{
    const char* name = DisplayNameFromEnvironment();
    if (!name)
        return false;
    ::Display* display = XOpenDisplay(name);
    if (!display)
        return false;
    // This connection was only a test. CreateBackend opens its own, so it can still fail after
    // this function has returned true.
    XCloseDisplay(display);
    return true;
}

// Returns null when no display can be opened, and CurrentBackend then runs without a backend.
std::unique_ptr<Backend> CreateBackend()
{
    // A connection FLTK already has is used again. Otherwise one is opened here and checked before
    // the handover, so that a failure comes back as null instead of ending the process.
    if (!fl_display) {
        const char* name = DisplayNameFromEnvironment();
        ::Display* display = name ? XOpenDisplay(name) : nullptr;
        if (!display)
            return nullptr;
        fl_open_display(display);
    }
    // The colours and the window class are set before the backend is returned, and so before it
    // can make its first window.
    UseWorkbenchLook();
    Fl_Window::default_xclass("vorbix");  // WM_CLASS "vorbix", "Vorbix": the desktop entry's StartupWMClass
    return std::make_unique<FltkBackend>();
}

}  // namespace platform::display::fltk
