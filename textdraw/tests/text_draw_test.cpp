// Texts drawn by vorbix_textdraw onto Cairo image surfaces, set beside Pango's
// own rendering of the same text: nothing read as a code, every script
// shaped and placed by its direction, emoji in colour, lines cut and marked,
// highlights on the bytes asked for.
#include "textdraw/TextDraw.h"

#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Width = 400;
constexpr int Height = 80;
const textdraw::Box Whole{10, 10, 380, 60};

struct Surface {
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface{
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, Width, Height), cairo_surface_destroy};
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cairo{cairo_create(surface.get()), cairo_destroy};

    Surface()
    {
        cairo_set_source_rgb(cairo.get(), 1, 1, 1);
        cairo_paint(cairo.get());
    }

    std::uint32_t pixel(int x, int y)
    {
        cairo_surface_flush(surface.get());
        const unsigned char* row =
            cairo_image_surface_get_data(surface.get()) + y * cairo_image_surface_get_stride(surface.get());
        return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFF;
    }
};

struct Ink {
    int left = Width, top = Height, right = 0, bottom = 0;
    bool colour = false;
    std::vector<std::uint32_t> pixels;  // the inked rectangle, row by row
};

bool Coloured(std::uint32_t pixel)
{
    const int r = pixel >> 16 & 0xFF, g = pixel >> 8 & 0xFF, b = pixel & 0xFF;
    return std::max({r, g, b}) - std::min({r, g, b}) > 80;
}

Ink InkOf(Surface& surface)
{
    Ink ink;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            if (const std::uint32_t pixel = surface.pixel(x, y); pixel != 0xFFFFFF) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x + 1);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y + 1);
                ink.colour = ink.colour || Coloured(pixel);
            }
    for (int y = ink.top; y < ink.bottom; ++y)
        for (int x = ink.left; x < ink.right; ++x)
            ink.pixels.push_back(surface.pixel(x, y));
    return ink;
}

textdraw::Style Plain()
{
    textdraw::Style style;
    style.font = {"Sans", 16, false, false};
    style.colour = FL_BLACK;
    return style;
}

Ink Drawn(std::string_view text, const textdraw::Style& style, textdraw::Box box = Whole,
          std::vector<textdraw::ByteRange> highlights = {})
{
    Surface surface;
    textdraw::DrawOnCairo(surface.cairo.get(), text, box, style, highlights);
    return InkOf(surface);
}

// Pango's own layout of a line: the same font, cut to the width with an ellipsis.
struct Reference {
    Surface surface;
    std::unique_ptr<PangoLayout, decltype(&g_object_unref)> layout{pango_cairo_create_layout(surface.cairo.get()),
                                                                   g_object_unref};

    Reference(std::string_view text, int width)
    {
        PangoFontDescription* font = pango_font_description_from_string("Sans");
        pango_font_description_set_absolute_size(font, 16 * PANGO_SCALE);
        pango_layout_set_font_description(layout.get(), font);
        pango_font_description_free(font);
        pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
        pango_layout_set_width(layout.get(), width * PANGO_SCALE);
        pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
        pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
    }

    Ink drawn()
    {
        cairo_set_source_rgb(surface.cairo.get(), 0, 0, 0);
        cairo_move_to(surface.cairo.get(), 10, 40);
        pango_cairo_show_layout_line(surface.cairo.get(), pango_layout_get_line_readonly(layout.get(), 0));
        return InkOf(surface);
    }
};

struct Case {
    const char* name;
    const char* text;
    bool rightToLeft;
    bool colour;
};

const Case Texts[] = {
    {"address", "jane.doe@example.com", false, false},
    {"symbol code", "@Override @-> @@", false, false},
    {"shortcut marks", "Tom & Jerry &&x &", false, false},
    {"tabs", "a\tb\t\tc", false, false},
    {"cjk", "日本語のテキストと中文，한국어", false, false},
    {"hebrew", "שלום עולם, 123", true, false},
    {"arabic", "مرحبا بالعالم", true, false},
    {"devanagari", "नमस्ते दुनिया", false, false},
    {"emoji", "😀 🎉 👍🏽 👨‍👩‍👧", false, true},
};

class DrawnText : public ::testing::TestWithParam<Case> {};

TEST_P(DrawnText, IsPangosOwnRenderingOfTheWholeText)
{
    const Case& item = GetParam();
    Reference reference(item.text, Whole.w);
    EXPECT_EQ(pango_layout_get_unknown_glyphs_count(reference.layout.get()), 0) << "a character has no font";
    const Ink expected = reference.drawn();
    const Ink drawn = Drawn(item.text, Plain());
    EXPECT_EQ(drawn.right - drawn.left, expected.right - expected.left);
    EXPECT_EQ(drawn.bottom - drawn.top, expected.bottom - expected.top);
    EXPECT_TRUE(drawn.pixels == expected.pixels) << "the text is drawn otherwise than Pango draws it";
    EXPECT_EQ(drawn.colour, item.colour);
}

TEST_P(DrawnText, StartsOnTheSideOfItsDirection)
{
    const Case& item = GetParam();
    const Ink drawn = Drawn(item.text, Plain());
    const int fromLeft = drawn.left - Whole.x;
    const int fromRight = Whole.x + Whole.w - drawn.right;
    if (item.rightToLeft)
        EXPECT_LT(fromRight, fromLeft);
    else
        EXPECT_LT(fromLeft, fromRight);
    textdraw::Style left = Plain();
    left.align = textdraw::Align::Left;
    EXPECT_LT(Drawn(item.text, left).left - Whole.x, 4);
    textdraw::Style right = Plain();
    right.align = textdraw::Align::Right;
    EXPECT_LT(Whole.x + Whole.w - Drawn(item.text, right).right, 4);
}

INSTANTIATE_TEST_SUITE_P(Scripts, DrawnText, ::testing::ValuesIn(Texts), [](const auto& info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
});

TEST(TextDraw, CutsALineThatDoesNotFitWithAnEllipsis)
{
    const char* text = "a line far too long for the narrow box it is drawn in";
    Reference reference(text, 120);
    ASSERT_TRUE(pango_layout_is_ellipsized(reference.layout.get()));
    const Ink expected = reference.drawn();
    const Ink drawn = Drawn(text, Plain(), {10, 10, 120, 60});
    EXPECT_TRUE(drawn.pixels == expected.pixels);
    EXPECT_LE(drawn.right, 130);
}

struct LinesCase {
    const char* text;
    int maxLines;
    const char* shownAs;  // the same lines, written out
};

TEST(TextDraw, DrawsAtMostTheLinesAskedAndMarksTheRest)
{
    const LinesCase cases[] = {
        {"one\ntwo\nthree", 2, "one\ntwo\u2026"},
        {"one\ntwo\nthree", 3, "one\ntwo\nthree"},
        {"one\r\ntwo", 2, "one\ntwo"},
        {"only\n", 1, "only"},
        {"first\nsecond", 1, "first\u2026"},
        {"", 2, ""},
    };
    for (const LinesCase& item : cases) {
        SCOPED_TRACE(item.text);
        textdraw::Style style = Plain();
        style.maxLines = item.maxLines;
        textdraw::Style all = Plain();
        all.maxLines = 10;
        const textdraw::Size measured = textdraw::Measure(item.text, style);
        const textdraw::Size expected = textdraw::Measure(item.shownAs, all);
        EXPECT_EQ(measured.w, expected.w);
        EXPECT_EQ(measured.h, expected.h);
        EXPECT_TRUE(Drawn(item.text, style).pixels == Drawn(item.shownAs, all).pixels);
    }
}

TEST(TextDraw, HighlightsTheBytesAskedForOnTheirLine)
{
    struct HighlightCase {
        const char* text;
        textdraw::ByteRange range;
        int line;
        const char* before;  // the line's text before the range
        const char* part;
    };
    const HighlightCase cases[] = {
        {"find the needle here", {9, 15}, 0, "find the ", "needle"},
        {"first line\nthen a needle", {18, 24}, 1, "then a ", "needle"},
        {"שלום needle", {9, 15}, 0, "", ""},
    };
    for (const HighlightCase& item : cases) {
        SCOPED_TRACE(item.text);
        textdraw::Style style = Plain();
        style.maxLines = 2;
        style.highlightBackground = fl_rgb_color(0, 0, 255);
        Surface surface;
        textdraw::ByteRange range = item.range;
        textdraw::DrawOnCairo(surface.cairo.get(), item.text, Whole, style, {&range, 1});
        int left = Width, right = 0, top = Height, bottom = 0;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                if (surface.pixel(x, y) == 0x0000FF) {
                    left = std::min(left, x);
                    right = std::max(right, x + 1);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y + 1);
                }
        ASSERT_LT(left, right) << "nothing highlighted";
        const int lineHeight = textdraw::LineHeight(style.font);
        const int lines = std::string_view(item.text).find('\n') == std::string_view::npos ? 1 : 2;
        const int firstTop = Whole.y + (Whole.h - lines * lineHeight) / 2;
        EXPECT_GE(top, firstTop + item.line * lineHeight - 2);
        EXPECT_LE(bottom, firstTop + (item.line + 1) * lineHeight + 2);
        if (*item.part) {
            const int before = textdraw::Measure(item.before, Plain()).w;
            const int part = textdraw::Measure(item.part, Plain()).w;
            EXPECT_NEAR(left, Whole.x + before, 2);
            EXPECT_NEAR(right - left, part, 2);
        }
    }
}

TEST(TextDraw, DrawsBytesThatAreNotUtf8AsReplacementCharacters)
{
    textdraw::Style style = Plain();
    style.highlightBackground = fl_rgb_color(0, 0, 255);
    EXPECT_TRUE(Drawn("ab\xff\xfe"
                      "cd",
                      style, Whole, {{4, 6}})
                    .pixels == Drawn("ab\uFFFD\uFFFDcd", style, Whole, {{8, 10}}).pixels);
}

TEST(TextDraw, MeasuresAsFltkSizesItsFonts)
{
    EXPECT_EQ(textdraw::FontFromFltk(FL_COURIER_BOLD, 12).family, "Monospace");
    EXPECT_TRUE(textdraw::FontFromFltk(FL_COURIER_BOLD, 12).bold);
    EXPECT_TRUE(textdraw::FontFromFltk(FL_HELVETICA_ITALIC, 12).italic);
    EXPECT_EQ(textdraw::FontFromFltk(FL_TIMES, 12).family, "Serif");
    EXPECT_EQ(textdraw::FontFromFltk(FL_HELVETICA, 12).family, "Sans");
    EXPECT_GT(textdraw::LineHeight({"Sans", 24}), textdraw::LineHeight({"Sans", 12}));
}

}  // namespace

namespace {

TEST(Paragraph, WrapsToItsWidthAndFindsTheCharacterUnderAPoint)
{
    const textdraw::Font font{"Sans", 16, false, false};
    const std::string text = "hello world, a paragraph long enough to wrap in a narrow box";
    textdraw::Paragraph paragraph;
    paragraph.set(text, font, 1000);
    const int oneLine = paragraph.height();
    paragraph.set(text, font, 100);
    EXPECT_GE(paragraph.height(), 3 * oneLine);

    paragraph.set(text, font, 400);
    const int before = textdraw::Measure("hello ", Plain()).w;
    EXPECT_EQ(paragraph.offsetAt(0, 2), 0u);
    EXPECT_EQ(paragraph.offsetAt(before + 1, 2), 6u);
    EXPECT_EQ(paragraph.offsetAt(1000, 1000), text.size());

    // In a right-to-left paragraph the text starts on the right.
    const std::string hebrew = "שלום עולם";
    paragraph.set(hebrew, font, 400);
    EXPECT_EQ(paragraph.offsetAt(399, 2), 0u);
    EXPECT_EQ(paragraph.offsetAt(0, 2), hebrew.size());
}

}  // namespace
