// Drawing into a window's RastPort: each stroke and text joins the window's
// drawing list, which the backend shows. Drawing the same thing again (a
// redraw after a refresh) moves it to the top instead of growing the list.
#include "graphics/internal.h"

#include <algorithm>

namespace platform::gui {

namespace {
// Turns RastPort calls into entries of a window's drawing list. The setters and Move only change
// the RastPort; Draw, DrawEllipse and Text copy its pens and mode into an operation through Stroke
// and hand that to AddDrawOp. Pens, font and position must therefore be set before the stroke they
// apply to.
constexpr std::size_t DrawingLimit = 20000;
}

void AddDrawOp(RastPort* rp, display::DrawOp op)
{
    Window* window = rp && rp->Layer ? rp->Layer->Window : nullptr;
    if (!IsOpenWindow(window))
        return;
    WindowState& state = StateOf(window);
    // Stored coordinates count from inside the borders: with a left border of 4, x 10 becomes 6.
    op.x0 -= window->BorderLeft;
    op.y0 -= window->BorderTop;
    // For an ellipse x1 and y1 hold radii, which must not be shifted.
    if (op.kind == display::DrawOp::Kind::Line) {
        op.x1 -= window->BorderLeft;
        op.y1 -= window->BorderTop;
    }
    std::vector<display::DrawOp>& drawing = state.model.drawing;
    // Stored entries are already shifted, so the comparison works only after the conversion above.
    std::erase(drawing, op);
    // A full list gives up its oldest entry.
    if (drawing.size() >= DrawingLimit)
        drawing.erase(drawing.begin());
    drawing.push_back(std::move(op));
    // During a refresh the backend is not told of each stroke; GT_EndRefresh notifies it once.
    if (!state.refreshing)
        if (display::Backend* backend = Display())
            backend->drawingChanged(window);
}

}  // namespace platform::gui

using namespace platform::gui;

namespace {

display::DrawOp Stroke(const RastPort* rp, display::DrawOp::Kind kind, int x0, int y0, int x1, int y1)
{
    display::DrawOp op;
    op.kind = kind;
    op.x0 = x0;
    op.y0 = y0;
    op.x1 = x1;
    op.y1 = y1;
    op.frontPen = rp->FgPen;
    op.backPen = rp->BgPen;
    op.drawMode = rp->DrawMode;
    return op;
}

}  // namespace

void SetAPen(struct RastPort* rp, UBYTE pen)
{
    if (rp)
        rp->FgPen = pen;
}

void SetBPen(struct RastPort* rp, UBYTE pen)
{
    if (rp)
        rp->BgPen = pen;
}

void SetDrMd(struct RastPort* rp, UBYTE drawMode)
{
    if (rp)
        rp->DrawMode = drawMode;
}

void SetFont(struct RastPort* rp, struct TextFont* font)
{
    if (!rp || !font)
        return;
    rp->Font = font;
    rp->TxHeight = font->tf_YSize;
    rp->TxWidth = font->tf_XSize;
    rp->TxBaseline = font->tf_Baseline;
}

void Move(struct RastPort* rp, WORD x, WORD y)
{
    if (!rp)
        return;
    rp->cp_x = x;
    rp->cp_y = y;
}

void Draw(struct RastPort* rp, WORD x, WORD y)
{
    if (!rp)
        return;
    AddDrawOp(rp, Stroke(rp, display::DrawOp::Kind::Line, rp->cp_x, rp->cp_y, x, y));
    // The end point becomes the current position, so successive calls draw a connected line.
    Move(rp, x, y);
}

void DrawEllipse(struct RastPort* rp, WORD cx, WORD cy, WORD rx, WORD ry)
{
    if (rp)
        AddDrawOp(rp, Stroke(rp, display::DrawOp::Kind::Ellipse, cx, cy, rx, ry));
}

void Text(struct RastPort* rp, CONST_STRPTR text, ULONG count)
{
    if (!rp || !text)
        return;
    // The current position is on the baseline, while the operation takes the top of the text: y 20
    // with baseline 6 gives 14.
    display::DrawOp op = Stroke(rp, display::DrawOp::Kind::Text, rp->cp_x, rp->cp_y - rp->TxBaseline, 0, 0);
    op.text.assign(text, count);
    op.font = FontOf(rp->Font);
    AddDrawOp(rp, op);
    // Advancing by the measured width lets the next Text continue where this one ended.
    rp->cp_x = static_cast<WORD>(rp->cp_x + TextWidthOf(op.font, op.text));
}

WORD TextLength(struct RastPort* rp, CONST_STRPTR text, ULONG count)
{
    if (!rp || !text)
        return 0;
    return static_cast<WORD>(TextWidthOf(FontOf(rp->Font), std::string_view(text, count)));
}
