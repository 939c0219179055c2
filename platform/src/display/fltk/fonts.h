// Amiga fonts on FLTK: "Helvetica.font" is FLTK's Helvetica, "topaz.font"
// its fixed screen font at 8, 9 or 11 pixels, and a few other names map to
// the matching FLTK faces. Sizes are pixel heights, as on the Amiga.
#pragma once

#include "display/backend.h"

#include <FL/Enumerations.H>

namespace platform::display::fltk {

struct ToolkitFont {
    Fl_Font face = FL_HELVETICA;
    int size = 13;
};

// The FLTK face and size of an Amiga font, or nullopt for a font we lack.
std::optional<ToolkitFont> ToolkitFontOf(const FontSpec& font);
// Like ToolkitFontOf, but falls back to Helvetica at the asked height, for
// drawing a text whose font has gone.
ToolkitFont DrawingFontOf(const FontSpec& font);

// Metrics and text widths; the display must be open.
FontMetrics MeasureFont(const FontSpec& font, ToolkitFont toolkitFont);
int MeasureText(ToolkitFont font, std::string_view text);

// The font names the font requester offers, fixed-width ones marked.
struct FontFamily {
    const char* name;
    bool fixed;
};
const std::vector<FontFamily>& FontFamilies();

}  // namespace platform::display::fltk
