// IntuiTexts: drawing a chain of them into a window and measuring one.
#include "intuition/internal.h"

using namespace platform::gui;

// Queues a text draw operation for each IntuiText in a chain, offset from the given position, and
// measures a single one without following NextText.
void PrintIText(struct RastPort* rp, const struct IntuiText* text, WORD left, WORD top)
{
    for (; rp && text; text = text->NextText) {
        display::DrawOp op;
        op.kind = display::DrawOp::Kind::Text;
        op.x0 = left + text->LeftEdge;
        op.y0 = top + text->TopEdge;
        op.text = text->IText ? text->IText : "";
        op.font = text->ITextFont ? FontOf(text->ITextFont) : FontOf(rp->Font);
        op.frontPen = text->FrontPen;
        op.backPen = text->BackPen;
        op.drawMode = text->DrawMode;
        AddDrawOp(rp, std::move(op));
    }
}

LONG IntuiTextLength(const struct IntuiText* text)
{
    if (!text || !text->IText)
        return 0;
    // No RastPort is at hand here, so a text without its own font is measured in topaz 8.
    display::FontSpec font = text->ITextFont ? FontOf(text->ITextFont) : display::FontSpec{"topaz.font", 8};
    return TextWidthOf(font, text->IText);
}
