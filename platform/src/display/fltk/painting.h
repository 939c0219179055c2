// The program's drawing in a window: pens of the Workbench palette, lines,
// ellipses and texts from the window's drawing list.
#pragma once

#include "display/backend.h"

#include <FL/Enumerations.H>

namespace platform::display::fltk {

// The colour of a pen: 0 grey, 1 black, 2 white, 3 blue, then the four
// further Workbench colours; higher pens repeat the eight.
Fl_Color PenColour(int pen);
// The colour text in a pen is drawn in on the back pen: the pen's own where
// it reads at 4.5:1 or better, else a dark blue, black or white that does.
Fl_Color TextPenColour(int pen, int backPen);

// Draws the drawing list with the inner area's top left corner at x, y,
// clipped to width by height.
void PaintDrawing(const std::vector<DrawOp>& drawing, int x, int y, int width, int height);

}  // namespace platform::display::fltk
