// Text measurement with FLTK on the X server of the tests, apart from the
// program's headers, whose Amiga names (Window, Screen, Font) the X headers
// that FLTK brings in would clash with.
#pragma once

#include <string>

namespace textmeasure {

// FLTK's Helvetica and the size the program's gadgets use.
constexpr int Helvetica = 0;
constexpr int ProgramSize = 13;

// Opens the display; false when there is none to measure with.
bool OpenDisplay();

// The width of the widest line of text, in pixels.
int Width(const std::string& text, int face = Helvetica, int size = ProgramSize);

}  // namespace textmeasure
