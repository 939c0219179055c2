// The ASL screen mode requester: a small chooser of our own listing the
// modes the generic layer offers by their names, as ASL lists them.
#include "display/fltk/dialogs.h"
#include "display/fltk/fltk_backend.h"

#include <FL/Fl_Hold_Browser.H>

namespace platform::display::fltk {

namespace {

constexpr int ListWidth = 320;
constexpr int ListHeight = 160;

class ScreenModeDialog final : public ButtonDialog {
public:
    explicit ScreenModeDialog(const ScreenModeRequestModel& request)
        : ButtonDialog(request.title,
                       {ButtonText(request.positiveText, "OK"), ButtonText(request.negativeText, "Cancel")}, ListWidth,
                       ListHeight)
    {
        list_ = new Fl_Hold_Browser(Margin, Margin, ListWidth, ListHeight);
        // Turns off the browser's '@' formatting, so a mode name containing that character is
        // shown literally.
        list_->format_char(0);
        for (const ScreenMode& mode : request.modes) {
            list_->add(mode.name.c_str());
            // Browser lines count from 1, so right after add() the size is the number of the new
            // line. If several modes share the initial ID, the last one ends up selected.
            if (mode.displayID == request.initialDisplayID)
                list_->value(list_->size());
        }
        // When no mode has the initial ID, the first line is selected.
        if (!list_->value() && list_->size())
            list_->value(1);
        end();
    }

    int chosenIndex() const { return list_->value() - 1; }

private:
    Fl_Hold_Browser* list_;
};

}  // namespace

std::optional<ScreenMode> ShowScreenModeRequest(Fl_Window* parent, const ScreenModeRequestModel& request)
{
    if (request.modes.empty())
        return std::nullopt;
    ScreenModeDialog dialog(request);
    std::optional<int> answer = dialog.run(parent);
    int index = dialog.chosenIndex();
    // Only answer 0, the first button, accepts the choice. An empty answer also compares unequal
    // to 0 and so counts as a cancel.
    if (answer != 0 || index < 0)
        return std::nullopt;
    return request.modes[static_cast<std::size_t>(index)];
}

}  // namespace platform::display::fltk
