// Input of an Amiga window's FLTK window, by event class: keys become
// VANILLAKEY and RAWKEY messages, menu picks and gadget shortcuts; clicks
// that no gadget takes become MOUSEBUTTONS; the window manager's close
// button becomes CLOSEWINDOW; a move by the user is noted.
#include "display/fltk/amiga_window.h"

#include "display/fltk/gadget_views.h"
#include "display/fltk/keys.h"
#include "display/fltk/labels.h"
#include "display/fltk/toolkit_menu.h"

#include "display/fltk/toolkit_draw.h"

#include <FL/Fl.H>
#include <FL/Fl_Menu_Bar.H>
#include <cctype>
#include <cstdlib>

namespace platform::display::fltk {

namespace {

bool ExitAfterFirstDraw()
{
    static const bool exitAfterDraw = [] {
        const char* value = std::getenv("VORBIX_FLTK_EXIT_AFTER_DRAW");
        return value && *value;
    }();
    return exitAfterDraw;
}

}  // namespace

int AmigaWindow::handle(int event)
{
    switch (event) {
    case FL_KEYBOARD:
    case FL_SHORTCUT:
        return handleKey(event);
    case FL_PUSH:
        NoteActiveWindow(window_);
        releaseStringGadget();
        return Fl_Double_Window::handle(event);
    case FL_FOCUS:
        NoteActiveWindow(window_);
        return Fl_Double_Window::handle(event);
    default:
        return Fl_Double_Window::handle(event);
    }
}

// A key reaches the window as FL_KEYBOARD when the window has FLTK's focus,
// else (no window manager gave it the focus) as FL_SHORTCUT, which the menu
// bar sees first.
int AmigaWindow::handleKey(int event)
{
    if (event == FL_SHORTCUT && Fl_Double_Window::handle(event))
        return 1;
    NoteActiveWindow(window_);
    if (handleKeyboard())
        return 1;
    return event == FL_KEYBOARD ? Fl_Double_Window::handle(event) : 0;
}

// ---- Keys ------------------------------------------------------------------------------------

// Keys come here when no string gadget used them: first Ctrl with a menu
// command key, then Alt with a gadget's underlined letter, then the keys
// without a character as raw keys, and every character as a vanilla key.
bool AmigaWindow::handleKeyboard()
{
    int key = Fl::event_key();
    int state = Fl::event_state();
    if ((state & FL_CTRL) && pickMenuByKey())
        return true;
    if ((state & FL_ALT) && workGadgetByLetter(key))
        return true;
    UWORD qualifier = QualifierOf(state);
    if (std::optional<UWORD> raw = RawKeyOf(key)) {
        PostRawKey(window_, *raw, qualifier);
        return true;
    }
    std::string_view text(Fl::event_text(), static_cast<std::size_t>(Fl::event_length()));
    if (std::optional<UWORD> character = VanillaKeyOf(key, text, state)) {
        PostVanillaKey(window_, *character, qualifier);
        return true;
    }
    return false;
}

bool AmigaWindow::pickMenuByKey() { return menu_ && menuBar_->test_shortcut() != nullptr; }

bool AmigaWindow::workGadgetByLetter(int key)
{
    if (key <= 0 || key > 0x7f || !std::isalnum(key))
        return false;
    auto letter = static_cast<char>(std::tolower(key));
    for (auto& [gadget, view] : views_) {
        const GadgetModel& model = ModelOf(gadget);
        if (!model.disabled && ShortcutLetter(model.label, model.underscore) == letter) {
            view->activateByKey();
            return true;
        }
    }
    return false;
}

void AmigaWindow::menuPicked(const Fl_Menu_Item* item)
{
    if (std::optional<MenuPick> pick = ToolkitMenu::PickOf(item))
        PostMenuPick(window_, {*pick}, QualifierOf(Fl::event_state()));
}

// ---- Mouse -----------------------------------------------------------------------------------

// A click outside an edited string gadget ends its edit, as on the Amiga;
// the text typed so far is already in its buffer.
void AmigaWindow::releaseStringGadget()
{
    Fl_Widget* focus = Fl::focus();
    if (!focus || !IsStringGadgetWidget(focus) || focus->window() != this)
        return;
    int x = Fl::event_x();
    int y = Fl::event_y();
    bool inside = x >= focus->x() && x < focus->x() + focus->w() && y >= focus->y() && y < focus->y() + focus->h();
    if (!inside)
        Fl::focus(this);
}

int AmigaWindow::mouseInInnerArea(int event, int x, int y)
{
    UWORD qualifier = QualifierOf(Fl::event_state());
    bool menuButton = Fl::event_button() == FL_RIGHT_MOUSE;
    bool trapped = (ModelOf(window_).flags & WFLG_RMBTRAP) != 0;
    switch (event) {
    case FL_PUSH:
        if (menuButton && menu_ && !trapped) {
            popUpMenu();
            return 1;
        }
        PostMouseButtons(window_, menuButton ? MENUDOWN : SELECTDOWN, x, y, qualifier);
        return 1;
    case FL_RELEASE:
        PostMouseButtons(window_, menuButton ? MENUUP : SELECTUP, x, y, qualifier);
        return 1;
    case FL_ENTER:
        return 1;
    case FL_MOVE:
    case FL_DRAG:
        PostMouseMove(window_, x, y);
        return 1;
    default:
        return 0;
    }
}

// The right mouse button shows the whole strip, as the Amiga's screen bar.
void AmigaWindow::popUpMenu()
{
    const Fl_Menu_Item* picked = menu_->items()->popup(Fl::event_x(), Fl::event_y());
    if (picked)
        menuPicked(picked);
}

// ---- The window manager ------------------------------------------------------------------

void AmigaWindow::resize(int x, int y, int w, int h)
{
    bool moved = x != this->x() || y != this->y();
    Fl_Double_Window::resize(x, y, w, h);
    if (moved && !applying_ && shown())
        noteMoved(x, y);
}

void AmigaWindow::noteMoved(int x, int y)
{
    if (!offsetKnown_) {
        offsetKnown_ = true;
        offsetX_ = x - requestedX_;
        offsetY_ = y - requestedY_;
        return;
    }
    if (x == requestedX_ + offsetX_ && y == requestedY_ + offsetY_)
        return;
    requestedX_ = x - offsetX_;
    requestedY_ = y - offsetY_;
    NoteWindowMoved(window_, requestedX_, requestedY_);
}

// A simple-refresh window keeps nothing of itself: the program redraws
// what was covered.
void AmigaWindow::flush()
{
    if ((damage() & FL_DAMAGE_EXPOSE) && (ModelOf(window_).flags & WFLG_SIMPLE_REFRESH))
        PostRefreshWindow(window_);
    Fl_Double_Window::flush();
    if (ExitAfterFirstDraw()) {
        XSync(fl_display, False);
        std::_Exit(0);
    }
}

}  // namespace platform::display::fltk
