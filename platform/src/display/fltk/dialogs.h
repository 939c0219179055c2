// What the requesters share: a dialog window with a row of buttons along
// its bottom edge, Amiga style (the first at the left, the last at the
// right, any others spread between), run modally through the shared
// RunModalLoop. Escape and the window manager's close button choose the
// last button, which is the negative one in every Amiga requester; Return
// chooses the button that has the keyboard focus (at first the leftmost).
#pragma once

#include "display/backend.h"

#include <FL/Fl_Double_Window.H>

namespace platform::display::fltk {

class ButtonDialog : public Fl_Double_Window {
public:
    static constexpr int Margin = 10;
    static constexpr int ButtonHeight = 24;

    // A dialog whose content area (above the buttons) is at least
    // contentWidth by contentHeight; subclasses add their widgets into it
    // and call end().
    ButtonDialog(const std::string& title, const std::vector<std::string>& buttons, int contentWidth,
                 int contentHeight);

    // Shows the dialog over parent (or at left, top when given) until a
    // button is chosen: its index from the left, or nullopt when another
    // modal dialog is running.
    std::optional<int> run(Fl_Window* parent, int left = -1, int top = -1);

    int handle(int event) override;

protected:
    int contentWidth() const { return w() - 2 * Margin; }
    // Whether the button may close the dialog (a chooser may refuse OK).
    virtual bool accept(int) { return true; }
    void choose(int index);

private:
    std::vector<std::string> labels_;
    std::vector<Fl_Widget*> buttons_;
    std::optional<int> answer_;
};

// Places a dialog: at left, top when they are given (not -1), else centred
// over parent, or over the screen without one.
void PlaceDialog(Fl_Window& dialog, const Fl_Window* parent, int left, int top);

// Runs an FLTK window modally through RunModalLoop until finished() or
// until the window is hidden; false when another modal loop runs.
bool RunDialog(Fl_Window& dialog, const std::function<bool()>& finished);

// The label of a requester button, "OK"-like text when the program gave none.
std::string ButtonText(const std::string& given, const char* fallback);

}  // namespace platform::display::fltk
