// The dialog frame of the requesters and the one place where an FLTK
// window is run through the shared modal loop.
#include "display/fltk/dialogs.h"

#include "display/fltk/fonts.h"
#include "display/fltk/labels.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <algorithm>
#include <numeric>

namespace platform::display::fltk {

namespace {

constexpr int ButtonGap = 10;
constexpr int MinimumButtonWidth = 72;
constexpr int ButtonPadding = 24;
constexpr ToolkitFont ButtonFont{FL_HELVETICA, 13};

// Short labels share the minimum width: a text 30 pixels wide would need 54 and gets 72, while one
// of 60 gets 84.
int ButtonWidth(const std::string& label)
{
    return std::max(MinimumButtonWidth, MeasureText(ButtonFont, label) + ButtonPadding);
}

// Width of the whole row with both margins; two buttons of minimum width need 72 + 10 + 72 plus
// the margins. The empty list is handled apart because its size minus one would wrap around and
// give a negative gap.
int RowWidth(const std::vector<std::string>& labels)
{
    int buttons = std::accumulate(labels.begin(), labels.end(), 0,
                                  [](int sum, const std::string& label) { return sum + ButtonWidth(label); });
    int gaps = labels.empty() ? 0 : static_cast<int>(labels.size() - 1) * ButtonGap;
    return buttons + gaps + 2 * ButtonDialog::Margin;
}

}  // namespace

// The wider of button row and content sets the width. The height has three margins: above the
// content, between it and the buttons, and below them. The window is left as FLTK's open group, so
// widgets created next join the dialog.
ButtonDialog::ButtonDialog(const std::string& title, const std::vector<std::string>& buttons, int contentWidth,
                           int contentHeight)
    : Fl_Double_Window(std::max(RowWidth(buttons), contentWidth + 2 * Margin),
                       contentHeight + ButtonHeight + 3 * Margin),
      labels_(buttons)
{
    copy_label(title.c_str());
    int count = static_cast<int>(buttons.size());
    int used = RowWidth(buttons) - 2 * Margin;
    // Space the row does not need is spread over the gaps: with 60 spare pixels and three buttons
    // each gap grows from 10 to 40, which puts the outer buttons at the margins. A single button
    // stays at the left, and the test on count avoids dividing by zero.
    int spare = w() - 2 * Margin - used;
    int x = Margin;
    for (int i = 0; i < count; ++i) {
        const std::string& text = buttons[static_cast<std::size_t>(i)];
        auto* button = new Fl_Button(x, h() - Margin - ButtonHeight, ButtonWidth(text), ButtonHeight);
        button->copy_label(ToolkitLabel(text, 0).c_str());
        button->labelfont(ButtonFont.face);
        button->labelsize(ButtonFont.size);
        // The button's index travels in the callback's pointer argument, so no memory has to be
        // kept for it.
        button->callback(
            [](Fl_Widget* widget, void* index) {
                static_cast<ButtonDialog*>(widget->window())
                    ->choose(static_cast<int>(reinterpret_cast<intptr_t>(index)));
            },
            reinterpret_cast<void*>(static_cast<intptr_t>(i)));
        buttons_.push_back(button);
        x += button->w() + ButtonGap + (count > 1 ? spare / (count - 1) : 0);
    }
    // Closing the dialog counts as choosing the last button, so the order of the labels matters.
    // Without buttons the index is -1, which choose ignores.
    callback([](Fl_Widget* widget, void*) {
        auto* dialog = static_cast<ButtonDialog*>(widget);
        dialog->choose(static_cast<int>(dialog->labels_.size()) - 1);
    });
}

// Setting answer_ is what ends the loop in run. When accept refuses the choice, answer_ stays as
// it was and the dialog remains open.
void ButtonDialog::choose(int index)
{
    if (index >= 0 && accept(index))
        answer_ = index;
}

// Return reaches the dialog as FL_KEYBOARD when it has FLTK's focus, else
// (no window manager gave it the focus) as FL_SHORTCUT.
int ButtonDialog::handle(int event)
{
    bool key = event == FL_KEYBOARD || event == FL_SHORTCUT;
    if (!key || (Fl::event_key() != FL_Enter && Fl::event_key() != FL_KP_Enter))
        return Fl_Double_Window::handle(event);
    // Return picks the button that has the focus, or the first one when the focus is elsewhere, as
    // in a text field.
    auto focused = std::find(buttons_.begin(), buttons_.end(), Fl::focus());
    choose(focused == buttons_.end() ? 0 : static_cast<int>(focused - buttons_.begin()));
    return 1;
}

std::optional<int> ButtonDialog::run(Fl_Window* parent, int left, int top)
{
    PlaceDialog(*this, parent, left, top);
    // Clears the answer of an earlier run, which would otherwise end the loop at once.
    answer_.reset();
    if (!RunDialog(*this, [this] { return answer_.has_value(); }))
        return std::nullopt;
    return answer_;
}

// A position counts only if both coordinates are zero or more; otherwise the dialog is centred on
// its parent, or on the screen without one. A dialog 300 wide over a parent at 100 and 600 wide
// lands at 250. One too large for its parent could start off the screen, hence the limit at 0.
void PlaceDialog(Fl_Window& dialog, const Fl_Window* parent, int left, int top)
{
    if (left >= 0 && top >= 0) {
        dialog.position(left, top);
        return;
    }
    int areaX = parent ? parent->x() : Fl::x();
    int areaY = parent ? parent->y() : Fl::y();
    int areaW = parent ? parent->w() : Fl::w();
    int areaH = parent ? parent->h() : Fl::h();
    dialog.position(std::max(0, areaX + (areaW - dialog.w()) / 2), std::max(0, areaY + (areaH - dialog.h()) / 2));
}

// The loop also ends when the dialog is no longer shown, since no answer could then arrive and the
// wait would go on for ever.
bool RunDialog(Fl_Window& dialog, const std::function<bool()>& finished)
{
    return RunModalLoop({
        .build =
            [&dialog] {
                // Must come before show(), because FLTK applies the modal state when the window is
                // opened.
                dialog.set_modal();
                dialog.show();
                return dialog.shown() != 0;
            },
        .waitOnce = [] { Fl::wait(); },
        .finished = [&dialog, &finished] { return finished() || !dialog.shown(); },
        .restore = [&dialog] { dialog.hide(); },
    });
}

// The fallback must not be null when the given text is empty, as a string is built from it.
std::string ButtonText(const std::string& given, const char* fallback) { return given.empty() ? fallback : given; }

}  // namespace platform::display::fltk
