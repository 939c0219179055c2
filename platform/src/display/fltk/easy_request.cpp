// EasyRequest: the body text centred over the requester's buttons.
#include "display/fltk/dialogs.h"
#include "display/fltk/fltk_backend.h"
#include "display/fltk/labels.h"

#include "display/fltk/toolkit_draw.h"
#include <FL/Fl_Box.H>

namespace platform::display::fltk {

namespace {

constexpr int BodySize = 13;

class EasyRequestDialog final : public ButtonDialog {
public:
    EasyRequestDialog(const EasyRequestModel& request, const std::string& body, int bodyWidth, int bodyHeight)
        : ButtonDialog(request.title, request.buttons, bodyWidth, bodyHeight)
    {
        auto* text = new Fl_Box(Margin, Margin, contentWidth(), bodyHeight);
        text->copy_label(body.c_str());
        text->labelfont(FL_HELVETICA);
        text->labelsize(BodySize);
        text->align(FL_ALIGN_CENTER | FL_ALIGN_INSIDE);
        end();
    }
};

}  // namespace

std::optional<int> ShowEasyRequest(Fl_Window* parent, const EasyRequestModel& request)
{
    if (request.buttons.empty())
        return std::nullopt;
    std::string body = ToolkitLabel(request.body, 0);
    int width = 0;
    int height = 0;
    fl_font(FL_HELVETICA, BodySize);
    fl_measure(body.c_str(), width, height);
    EasyRequestDialog dialog(request, body, width, height);
    return dialog.run(parent);
}

}  // namespace platform::display::fltk
