// Clip texts drawn as text: through Pango and Cairo, which fall back across
// fonts, shape and order every script (right-to-left, joined, combining,
// colour emoji), and never read '@' or '&' as codes the way FLTK's labels do.
// Every call here runs on the GUI thread. The Pango context and the font
// descriptions are made once and kept, so a frame of rows costs layouts only.
#pragma once

#include <FL/Enumerations.H>

#include <cairo.h>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

struct _PangoLayout;

namespace textdraw {

// A font by family ("Sans", "Serif", "Monospace" or any fontconfig family)
// and pixel size, as FLTK sizes its fonts.
struct Font {
    std::string family = "Sans";
    int pixelSize = 14;
    bool bold = false;
    bool italic = false;
};

// The font that stands for one of FLTK's: FL_HELVETICA as Sans, FL_COURIER
// as Monospace, FL_TIMES as Serif, with their bold and italic variants.
Font FontFromFltk(Fl_Font face, Fl_Fontsize size);

enum class Align {
    Start,  // left for a left-to-right line, right for a right-to-left one
    Left,
    Centre,
    Right,
};

// A part of the text, by byte offsets into it, drawn in other colours (the
// part of a clip that matched a filter, a selection).
struct ByteRange {
    std::size_t begin = 0;
    std::size_t end = 0;
};

struct Style {
    Font font;
    Fl_Color colour = FL_FOREGROUND_COLOR;
    Align align = Align::Start;
    // The text's lines ('\n' ends one; "\r\n" counts as one end) drawn at most;
    // each line is cut with an ellipsis where it does not fit the width, and
    // the last one drawn ends in one when more lines follow.
    int maxLines = 1;
    Fl_Color highlightColour = FL_BLACK;
    Fl_Color highlightBackground = FL_YELLOW;
};

struct Box {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

struct Size {
    int w = 0;
    int h = 0;
};

// The distance from one line's baseline to the next in that font, which
// Draw keeps between the lines of a text, whatever fonts their characters
// fall back to.
int LineHeight(const Font& font);

// The size the text takes when drawn with the style and no width limit
// (at most style.maxLines lines).
Size Measure(std::string_view text, const Style& style);

// Draws the text into the box of the FLTK window (or offscreen) now being
// drawn, inside FLTK's current clip. The lines are centred in the box's
// height when they fit it, else start at its top and are cut at its bottom;
// glyphs that overhang their place (a 'j', marks, emoji) may reach two
// pixels past the box.
// Bytes that are not UTF-8 are drawn as U+FFFD.
void Draw(std::string_view text, Box box, const Style& style, std::span<const ByteRange> highlights = {});

// The same, onto a Cairo context (an image surface in tests, a PDF, an
// offscreen picture): the box is in the context's user space.
void DrawOnCairo(cairo_t* cairo, std::string_view text, Box box, const Style& style,
                 std::span<const ByteRange> highlights = {});

// A text wrapped in lines to a width (a viewer's paragraph), laid out once
// and kept, to be drawn again and to find the character under a point.
class Paragraph {
public:
    Paragraph();
    ~Paragraph();
    Paragraph(const Paragraph&) = delete;
    Paragraph& operator=(const Paragraph&) = delete;
    Paragraph(Paragraph&& other) noexcept;
    Paragraph& operator=(Paragraph&& other) noexcept;

    // The text wrapped to width pixels (at word ends, inside a word that is
    // longer than a line), the selected bytes in the selection's colours.
    void set(std::string_view text, const Font& font, int width, ByteRange selected = {},
             Fl_Color selectedColour = FL_WHITE, Fl_Color selectedBackground = FL_SELECTION_COLOR);
    int height() const;
    // Draws it with its top left corner at x, y into the FLTK window (or
    // offscreen) being drawn, inside FLTK's clip.
    void draw(int x, int y, Fl_Color colour) const;
    // The byte offset of the character boundary nearest the point, which is
    // relative to the paragraph's top left corner.
    std::size_t offsetAt(int x, int y) const;

private:
    _PangoLayout* layout_ = nullptr;
    std::string text_;
};

}  // namespace textdraw
