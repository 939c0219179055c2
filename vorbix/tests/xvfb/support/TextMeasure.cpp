// FLTK measurement for the tests under Xvfb.
#include "support/TextMeasure.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace textmeasure {

bool OpenDisplay()
{
    const char* display = std::getenv("DISPLAY");
    // An empty DISPLAY counts as none.
    if (!display || !*display)
        return false;
    Fl::w();  // opens the display
    return true;
}

int Width(const std::string& text, int face, int size)
{
    // fl_width measures in the current font, so this comes first.
    fl_font(static_cast<Fl_Font>(face), size);
    int widest = 0;
    std::istringstream lines(text);
    // Each line is measured alone; empty text gives 0, and fractions of a pixel are cut off.
    for (std::string line; std::getline(lines, line);)
        widest = std::max(widest, static_cast<int>(fl_width(line.c_str())));
    return widest;
}

}  // namespace textmeasure
