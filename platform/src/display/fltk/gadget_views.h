// The FLTK widget that shows one GadTools gadget and turns the user's
// actions on it into the gadget's messages: buttons report GadgetUp on
// release, list views the chosen row, string gadgets their text (GadgetUp
// when Return or Tab ends the edit); text and number displays only show.
#pragma once

#include "display/backend.h"

class Fl_Widget;

namespace platform::display::fltk {

class GadgetView {
public:
    GadgetView(Window* window, Gadget* gadget) : amigaWindow_(window), gadget_(gadget) {}
    virtual ~GadgetView() = default;
    GadgetView(const GadgetView&) = delete;
    GadgetView& operator=(const GadgetView&) = delete;

    virtual Fl_Widget& widget() = 0;
    // Shows the gadget's model as it is now.
    virtual void update(const GadgetModel& model) = 0;
    // The user pressed Alt with the gadget's underlined letter.
    virtual void activateByKey() {}
    // ActivateGadget: a string gadget takes the keyboard.
    virtual void takeKeyboard() {}

    Window* amigaWindow() const { return amigaWindow_; }
    Gadget* gadget() const { return gadget_; }

private:
    Window* amigaWindow_;
    Gadget* gadget_;
};

// A view for the gadget, its widget placed with the inner area's top left
// corner at originX, originY. The view is its widget: it joins the current
// FLTK group, which owns it (remove it from the group before deleting it).
GadgetView* MakeGadgetView(Window* window, Gadget* gadget, int originX, int originY);

// Whether the widget is a string gadget's, which keeps the keyboard while
// the user edits it.
bool IsStringGadgetWidget(const Fl_Widget* widget);

}  // namespace platform::display::fltk
