// EasyRequest: the body text centred over the requester's buttons.
#include "display/fltk/dialogs.h"
#include "display/fltk/fltk_backend.h"

#include "display/fltk/toolkit_draw.h"
#include <FL/Fl_Widget.H>
#include <textdraw/TextDraw.h>

#include <algorithm>

namespace platform::display::fltk {

namespace {

constexpr int BodySize = 13;

// The body as written, its lines centred: it often names a clip or a file,
// whose '@' or '&' FLTK's label would read as codes.
textdraw::Style BodyStyle(const std::string& body)
{
    textdraw::Style style;
    style.font = textdraw::FontFromFltk(FL_HELVETICA, BodySize);
    style.colour = FL_FOREGROUND_COLOR;
    style.align = textdraw::Align::Centre;
    style.maxLines = static_cast<int>(std::count(body.begin(), body.end(), '\n')) + 1;
    return style;
}

class BodyText final : public Fl_Widget {
public:
    BodyText(int x, int y, int w, int h, std::string body) : Fl_Widget(x, y, w, h), body_(std::move(body)) {}

    void draw() override { textdraw::Draw(body_, {x(), y(), w(), h()}, BodyStyle(body_)); }

private:
    std::string body_;
};

class EasyRequestDialog final : public ButtonDialog {
public:
    EasyRequestDialog(const EasyRequestModel& request, int bodyWidth, int bodyHeight)
        : ButtonDialog(request.title, request.buttons, bodyWidth, bodyHeight)
    {
        new BodyText(Margin, Margin, contentWidth(), bodyHeight, request.body);
        end();
    }
};

}  // namespace

std::optional<int> ShowEasyRequest(Fl_Window* parent, const EasyRequestModel& request)
{
    if (request.buttons.empty())
        return std::nullopt;
    const textdraw::Size size = textdraw::Measure(request.body, BodyStyle(request.body));
    EasyRequestDialog dialog(request, size.w, size.h);
    return dialog.run(parent);
}

}  // namespace platform::display::fltk
