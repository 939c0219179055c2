// Painting of a window's drawing list with FLTK's drawing calls.
#include "display/fltk/painting.h"

#include "display/fltk/fonts.h"

#include "display/fltk/toolkit_draw.h"
#include <algorithm>
#include <cmath>
#include <iterator>

namespace platform::display::fltk {

namespace {

struct Rgb {
    unsigned char red, green, blue;
};

constexpr Rgb workbenchPalette[] = {
    {0xaa, 0xaa, 0xaa}, {0x00, 0x00, 0x00}, {0xff, 0xff, 0xff}, {0x66, 0x88, 0xbb},
    {0x99, 0x99, 0x99}, {0xbb, 0xbb, 0xbb}, {0xbb, 0xaa, 0x99}, {0xff, 0xaa, 0x22},
};

// Text must read at least this well against what lies behind it.
constexpr double ReadableContrast = 4.5;
// The highlight text of the Workbench look is white on grey, which reads at
// 2.3:1; it is drawn in this dark blue instead, apart from the black of
// ordinary text. Black and white follow for other pens.
constexpr Rgb textSubstitutes[] = {{0x1a, 0x38, 0x70}, {0x00, 0x00, 0x00}, {0xff, 0xff, 0xff}};

const Rgb& PaletteColour(int pen) { return workbenchPalette[static_cast<unsigned>(pen) % std::size(workbenchPalette)]; }

// Relative luminance and contrast ratio as the web's accessibility
// guidelines (WCAG 2) define them.
double Luminance(const Rgb& rgb)
{
    const auto linear = [](unsigned char value) {
        const double share = value / 255.0;
        return share <= 0.03928 ? share / 12.92 : std::pow((share + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(rgb.red) + 0.7152 * linear(rgb.green) + 0.0722 * linear(rgb.blue);
}

double Contrast(const Rgb& first, const Rgb& second)
{
    const double a = Luminance(first), b = Luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

void PaintLine(const DrawOp& op, int x, int y)
{
    fl_color(PenColour(op.frontPen));
    fl_line(x + op.x0, y + op.y0, x + op.x1, y + op.y1);
}

// An Amiga ellipse covers the pixels from centre - radius to centre + radius.
void PaintEllipse(const DrawOp& op, int x, int y)
{
    fl_color(PenColour(op.frontPen));
    fl_arc(x + op.x0 - op.x1, y + op.y0 - op.y1, 2 * op.x1 + 1, 2 * op.y1 + 1, 0.0, 360.0);
}

// JAM2 fills the text's box with the back pen; INVERSID swaps the pens.
void PaintText(const DrawOp& op, int x, int y)
{
    ToolkitFont font = DrawingFontOf(op.font);
    FontMetrics metrics = MeasureFont(op.font, font);
    bool inverse = (op.drawMode & INVERSID) != 0;
    UBYTE front = inverse ? op.backPen : op.frontPen;
    UBYTE back = inverse ? op.frontPen : op.backPen;
    int length = static_cast<int>(op.text.size());
    fl_font(font.face, font.size);
    if ((op.drawMode & JAM2) || inverse) {
        fl_color(PenColour(back));
        fl_rectf(x + op.x0, y + op.y0, static_cast<int>(std::lround(fl_width(op.text.c_str(), length))),
                 metrics.height);
    }
    // Without a back pen of its own the text lies on the window's grey.
    fl_color(TextPenColour(front, (op.drawMode & JAM2) || inverse ? back : 0));
    fl_draw(op.text.c_str(), length, x + op.x0, y + op.y0 + metrics.baseline);
}

}  // namespace

Fl_Color PenColour(int pen)
{
    const Rgb& rgb = PaletteColour(pen);
    return fl_rgb_color(rgb.red, rgb.green, rgb.blue);
}

Fl_Color TextPenColour(int pen, int backPen)
{
    const Rgb& back = PaletteColour(backPen);
    if (Contrast(PaletteColour(pen), back) >= ReadableContrast)
        return PenColour(pen);
    for (const Rgb& substitute : textSubstitutes)
        if (Contrast(substitute, back) >= ReadableContrast)
            return fl_rgb_color(substitute.red, substitute.green, substitute.blue);
    return PenColour(pen);
}

void PaintDrawing(const std::vector<DrawOp>& drawing, int x, int y, int width, int height)
{
    fl_push_clip(x, y, width, height);
    for (const DrawOp& op : drawing) {
        switch (op.kind) {
        case DrawOp::Kind::Line:
            PaintLine(op, x, y);
            break;
        case DrawOp::Kind::Ellipse:
            PaintEllipse(op, x, y);
            break;
        case DrawOp::Kind::Text:
            PaintText(op, x, y);
            break;
        }
    }
    fl_pop_clip();
}

}  // namespace platform::display::fltk
