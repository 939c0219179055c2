// Text drawing with Pango on Cairo: one Pango context and one layout, made on
// first use and kept, laid out line by line. On an FLTK window the text is
// drawn through a Cairo Xlib surface on the drawable FLTK is drawing to (the
// window, or its back buffer), so it lands between FLTK's own drawing calls.
#include "textdraw/TextDraw.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <cairo-xlib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <list>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace textdraw {

namespace {

// A line longer than this is shaped only up to here: no box shows more of
// it, and shaping a whole long line would cost a frame.
constexpr std::size_t MeasuredLineBytes = std::size_t(64) << 10;
constexpr std::string_view Ellipsis = "\u2026";
// How far a glyph may reach past the box: a 'j' hangs left of its origin,
// marks and emoji stand above the ascent.
constexpr int Overhang = 2;

Box Grown(Box box) { return {box.x - Overhang, box.y - Overhang, box.w + 2 * Overhang, box.h + 2 * Overhang}; }

struct FontEntry {
    std::string key;
    PangoFontDescription* description = nullptr;
    int ascent = 0;
    int lineHeight = 0;
};

class Engine {
public:
    Engine()
        : context_(pango_font_map_create_context(pango_cairo_font_map_get_default())),
          layout_(pango_layout_new(context_))
    {
        pango_layout_set_auto_dir(layout_, TRUE);
        pango_layout_set_single_paragraph_mode(layout_, TRUE);
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine()
    {
        for (auto& [key, cached] : lines_)
            g_object_unref(cached.layout);
        for (auto& [key, entry] : fonts_)
            pango_font_description_free(entry.description);
        g_object_unref(layout_);
        g_object_unref(context_);
        if (options_)
            cairo_font_options_destroy(options_);
        // The fonts found for the program go with the font map, at exit.
        pango_cairo_font_map_set_default(nullptr);
    }

    PangoContext* context() { return context_; }

    // Lays out for the target's font options and transformation. Pango
    // takes any update as a change that lays out every kept line again, so
    // it is told only when they differ from the last target's.
    void follow(cairo_t* cairo)
    {
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_surface_get_font_options(cairo_get_target(cairo), options);
        cairo_matrix_t matrix;
        cairo_get_matrix(cairo, &matrix);
        const bool sameMatrix = matrix.xx == matrix_.xx && matrix.yx == matrix_.yx && matrix.xy == matrix_.xy &&
                                matrix.yy == matrix_.yy && matrix.x0 == matrix_.x0 && matrix.y0 == matrix_.y0;
        if (options_ && sameMatrix && cairo_font_options_equal(options, options_)) {
            cairo_font_options_destroy(options);
            return;
        }
        if (options_)
            cairo_font_options_destroy(options_);
        options_ = options;
        matrix_ = matrix;
        pango_cairo_update_context(cairo, context_);
    }
    PangoLayout* layout() { return layout_; }

    const FontEntry& font(const Font& font)
    {
        std::string key =
            font.family + '/' + std::to_string(font.pixelSize) + (font.bold ? "b" : "") + (font.italic ? "i" : "");
        auto found = fonts_.find(key);
        if (found != fonts_.end())
            return found->second;
        FontEntry entry;
        entry.key = key;
        entry.description = pango_font_description_new();
        pango_font_description_set_family(entry.description, font.family.c_str());
        pango_font_description_set_absolute_size(entry.description, std::max(font.pixelSize, 1) * PANGO_SCALE);
        pango_font_description_set_weight(entry.description, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_style(entry.description, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        PangoFontMetrics* metrics = pango_context_get_metrics(context_, entry.description, nullptr);
        entry.ascent = PANGO_PIXELS_CEIL(pango_font_metrics_get_ascent(metrics));
        entry.lineHeight = entry.ascent + PANGO_PIXELS_CEIL(pango_font_metrics_get_descent(metrics));
        pango_font_metrics_unref(metrics);
        return fonts_.emplace(std::move(key), entry).first->second;
    }

    // The laid-out line for the key, or null; a found line becomes the most
    // recently used.
    PangoLayout* cachedLine(const std::string& key)
    {
        auto found = lines_.find(key);
        if (found == lines_.end())
            return nullptr;
        recent_.splice(recent_.begin(), recent_, found->second.place);
        return found->second.layout;
    }

    // A new layout kept under the key; the least recently used one goes
    // when the cache is full.
    PangoLayout* newLine(const std::string& key)
    {
        if (lines_.size() >= CachedLines) {
            auto oldest = lines_.find(recent_.back());
            g_object_unref(oldest->second.layout);
            lines_.erase(oldest);
            recent_.pop_back();
        }
        PangoLayout* layout = pango_layout_new(context_);
        pango_layout_set_auto_dir(layout, TRUE);
        pango_layout_set_single_paragraph_mode(layout, TRUE);
        recent_.push_front(key);
        lines_.emplace(key, CachedLine{layout, recent_.begin()});
        return layout;
    }

private:
    // Enough for every line of a few frames of a picker's rows, which are
    // drawn again and again as the person scrolls and types.
    static constexpr std::size_t CachedLines = 512;

    struct CachedLine {
        PangoLayout* layout;
        std::list<std::string>::iterator place;
    };

    PangoContext* context_;
    PangoLayout* layout_;
    std::map<std::string, FontEntry> fonts_;
    std::unordered_map<std::string, CachedLine> lines_;
    std::list<std::string> recent_;
    cairo_font_options_t* options_ = nullptr;
    cairo_matrix_t matrix_{};
};

Engine& TheEngine()
{
    static Engine engine;
    return engine;
}

// The text as valid UTF-8: a byte that starts no character becomes U+FFFD,
// and the offsets of the ranges move with it. Valid text is used as it is.
class ValidText {
public:
    explicit ValidText(std::string_view text) : text_(text)
    {
        const char* end = nullptr;
        if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), &end))
            return;
        offsets_.reserve(text.size() + 1);
        std::size_t at = 0;
        while (at < text.size()) {
            const char* rest = text.data() + at;
            g_utf8_validate(rest, static_cast<gssize>(text.size() - at), &end);
            const std::size_t valid = static_cast<std::size_t>(end - rest);
            for (std::size_t i = 0; i < valid; ++i)
                offsets_.push_back(repaired_.size() + i);
            repaired_.append(rest, valid);
            at += valid;
            if (at < text.size()) {
                offsets_.push_back(repaired_.size());
                repaired_ += "\uFFFD";
                ++at;
            }
        }
        offsets_.push_back(repaired_.size());
        text_ = repaired_;
    }

    std::string_view text() const { return text_; }

    std::size_t offset(std::size_t original) const
    {
        if (offsets_.empty())
            return original;
        return offsets_[std::min(original, offsets_.size() - 1)];
    }

private:
    std::string_view text_;
    std::string repaired_;
    std::vector<std::size_t> offsets_;
};

struct Line {
    std::size_t begin = 0;
    std::size_t length = 0;
    bool more = false;  // another line follows it that is not drawn, or it was cut
};

// A cut that falls inside a character moves back to its start.
std::size_t CharacterBoundary(std::string_view text, std::size_t at)
{
    while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        --at;
    return at;
}

std::vector<Line> LinesOf(std::string_view text, int maxLines, std::size_t cap)
{
    std::vector<Line> lines;
    std::size_t at = 0;
    while (static_cast<int>(lines.size()) < std::max(maxLines, 1)) {
        std::size_t end = text.find('\n', at);
        const bool last = end == std::string_view::npos;
        if (last)
            end = text.size();
        std::size_t length = end - at;
        if (length > 0 && text[at + length - 1] == '\r')
            --length;
        Line line{at, length, false};
        if (line.length > cap) {
            line.length = CharacterBoundary(text, at + cap) - at;
            line.more = true;
        }
        lines.push_back(line);
        if (last)
            return lines;
        at = end + 1;
    }
    if (at < text.size())
        lines.back().more = true;
    return lines;
}

guint16 Channel(unsigned char value) { return static_cast<guint16>(value * 257); }

void AddColour(PangoAttrList* attributes, Fl_Color colour, bool background, std::size_t begin, std::size_t end)
{
    unsigned char r = 0, g = 0, b = 0;
    Fl::get_color(colour, r, g, b);
    PangoAttribute* attribute = background ? pango_attr_background_new(Channel(r), Channel(g), Channel(b))
                                           : pango_attr_foreground_new(Channel(r), Channel(g), Channel(b));
    attribute->start_index = static_cast<guint>(begin);
    attribute->end_index = static_cast<guint>(end);
    pango_attr_list_insert(attributes, attribute);
}

// The highlighted parts that fall in the line, as offsets into it.
std::vector<ByteRange> HighlightsIn(const Line& line, const ValidText& text, std::span<const ByteRange> highlights)
{
    std::vector<ByteRange> inLine;
    for (const ByteRange& range : highlights) {
        std::size_t begin = std::max(text.offset(range.begin), line.begin);
        std::size_t end = std::min(text.offset(range.end), line.begin + line.length);
        if (begin < end)
            inLine.push_back({begin - line.begin, end - line.begin});
    }
    return inLine;
}

PangoAttrList* HighlightAttributes(const std::vector<ByteRange>& ranges, const Style& style)
{
    PangoAttrList* attributes = pango_attr_list_new();
    for (const ByteRange& range : ranges) {
        AddColour(attributes, style.highlightBackground, true, range.begin, range.end);
        AddColour(attributes, style.highlightColour, false, range.begin, range.end);
    }
    return attributes;
}

// The line's text in the layout; a line that is not all of its text ends in
// an ellipsis.
void SetLineText(PangoLayout* layout, std::string_view text, const Line& line, std::string& scratch)
{
    if (!line.more) {
        pango_layout_set_text(layout, text.data() + line.begin, static_cast<int>(line.length));
        return;
    }
    scratch.assign(text.substr(line.begin, line.length));
    scratch += Ellipsis;
    pango_layout_set_text(layout, scratch.data(), static_cast<int>(scratch.size()));
}

template <typename Value>
void AppendBytes(std::string& key, const Value& value)
{
    key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A line's layout, cut to the width, from the cache or made now.
PangoLayout* LineLayout(Engine& engine, const FontEntry& font, int width, std::string_view text, const Line& line,
                        const ValidText& valid, std::span<const ByteRange> highlights, const Style& style)
{
    const std::vector<ByteRange> ranges = HighlightsIn(line, valid, highlights);
    std::string key = font.key;
    AppendBytes(key, width);
    AppendBytes(key, line.more);
    if (!ranges.empty()) {
        AppendBytes(key, style.highlightColour);
        AppendBytes(key, style.highlightBackground);
        for (const ByteRange& range : ranges)
            AppendBytes(key, range);
    }
    key += '\0';
    key.append(text.substr(line.begin, line.length));
    if (PangoLayout* cached = engine.cachedLine(key))
        return cached;
    PangoLayout* layout = engine.newLine(key);
    pango_layout_set_font_description(layout, font.description);
    pango_layout_set_width(layout, width * PANGO_SCALE);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    PangoAttrList* attributes = HighlightAttributes(ranges, style);
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
    std::string scratch;
    SetLineText(layout, text, line, scratch);
    return layout;
}

// Where the line starts in the box: Pango has cut it to the box's width,
// and a Start line sits on the side its own direction starts from.
int LineLeft(const Box& box, Align align, PangoLayoutLine* line)
{
    PangoRectangle logical{};
    pango_layout_line_get_pixel_extents(line, nullptr, &logical);
    const int free = box.w - logical.width;
    if (align == Align::Start)
        align = line->resolved_dir == PANGO_DIRECTION_RTL ? Align::Right : Align::Left;
    const int offset = align == Align::Left ? 0 : align == Align::Centre ? free / 2 : free;
    return box.x + offset - logical.x;
}

void SetSourceColour(cairo_t* cairo, Fl_Color colour)
{
    unsigned char r = 0, g = 0, b = 0;
    Fl::get_color(colour, r, g, b);
    cairo_set_source_rgb(cairo, r / 255.0, g / 255.0, b / 255.0);
}

}  // namespace

Font FontFromFltk(Fl_Font face, Fl_Fontsize size)
{
    Font font;
    font.pixelSize = size;
    if (face >= FL_COURIER && face <= FL_COURIER_BOLD_ITALIC)
        font.family = "Monospace";
    else if (face >= FL_TIMES && face <= FL_TIMES_BOLD_ITALIC)
        font.family = "Serif";
    else if (face == FL_SCREEN || face == FL_SCREEN_BOLD)
        font.family = "Monospace";
    if (face < FL_SYMBOL) {
        font.bold = (face & FL_BOLD) != 0;
        font.italic = (face & FL_ITALIC) != 0;
    } else if (face == FL_SCREEN_BOLD) {
        font.bold = true;
    }
    return font;
}

int LineHeight(const Font& font) { return TheEngine().font(font).lineHeight; }

Size Measure(std::string_view text, const Style& style)
{
    Engine& engine = TheEngine();
    const FontEntry& font = engine.font(style.font);
    PangoLayout* layout = engine.layout();
    pango_layout_set_font_description(layout, font.description);
    pango_layout_set_attributes(layout, nullptr);
    pango_layout_set_width(layout, -1);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_NONE);
    const ValidText valid(text);
    std::string scratch;
    Size size;
    const std::vector<Line> lines = LinesOf(valid.text(), style.maxLines, MeasuredLineBytes);
    for (const Line& line : lines) {
        SetLineText(layout, valid.text(), line, scratch);
        int width = 0;
        pango_layout_get_pixel_size(layout, &width, nullptr);
        size.w = std::max(size.w, width);
    }
    size.h = static_cast<int>(lines.size()) * font.lineHeight;
    return size;
}

void DrawOnCairo(cairo_t* cairo, std::string_view text, Box box, const Style& style,
                 std::span<const ByteRange> highlights)
{
    if (box.w <= 0 || box.h <= 0)
        return;
    Engine& engine = TheEngine();
    // The target's font options (antialiasing, hinting) first, so that the
    // fonts are chosen with them.
    engine.follow(cairo);
    const FontEntry& font = engine.font(style.font);

    const ValidText valid(text);
    // No box shows more characters of a line than four bytes for each of its pixels.
    const std::size_t cap = std::size_t(box.w) * 4 + 64;
    const std::vector<Line> lines = LinesOf(valid.text(), style.maxLines, cap);
    const int block = static_cast<int>(lines.size()) * font.lineHeight;
    int baseline = (block <= box.h ? box.y + (box.h - block) / 2 : box.y) + font.ascent;

    cairo_save(cairo);
    const Box clip = Grown(box);
    cairo_rectangle(cairo, clip.x, clip.y, clip.w, clip.h);
    cairo_clip(cairo);
    SetSourceColour(cairo, style.colour);
    for (const Line& line : lines) {
        PangoLayout* layout = LineLayout(engine, font, box.w, valid.text(), line, valid, highlights, style);
        PangoLayoutLine* shown = pango_layout_get_line_readonly(layout, 0);
        cairo_move_to(cairo, LineLeft(box, style.align, shown), baseline);
        pango_cairo_show_layout_line(cairo, shown);
        baseline += font.lineHeight;
    }
    cairo_restore(cairo);
}

namespace {

// A Cairo context on the drawable FLTK is drawing to, clipped to the part of
// the box inside FLTK's clip; false when nothing of the box can be drawn.
class FltkCairo {
public:
    explicit FltkCairo(Box box)
    {
        if (!fl_display || !fl_window || !fl_visual)
            return;
        int x = 0, y = 0, w = 0, h = 0;
        fl_clip_box(box.x, box.y, box.w, box.h, x, y, w, h);
        if (w <= 0 || h <= 0)
            return;
        const Fl_Window* window = Fl_Window::current();
        const int width = window ? std::max(window->w(), x + w) : x + w;
        const int height = window ? std::max(window->h(), y + h) : y + h;
        surface_ = cairo_xlib_surface_create(fl_display, fl_window, fl_visual->visual, width, height);
        cairo_ = cairo_create(surface_);
        cairo_rectangle(cairo_, x, y, w, h);
        cairo_clip(cairo_);
    }
    ~FltkCairo()
    {
        if (!cairo_)
            return;
        cairo_destroy(cairo_);
        cairo_surface_flush(surface_);
        cairo_surface_destroy(surface_);
    }
    FltkCairo(const FltkCairo&) = delete;
    FltkCairo& operator=(const FltkCairo&) = delete;

    explicit operator bool() const { return cairo_ != nullptr; }
    cairo_t* get() const { return cairo_; }

private:
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cairo_ = nullptr;
};

}  // namespace

void Draw(std::string_view text, Box box, const Style& style, std::span<const ByteRange> highlights)
{
    if (FltkCairo cairo{Grown(box)})
        DrawOnCairo(cairo.get(), text, box, style, highlights);
}

Paragraph::Paragraph() = default;

Paragraph::~Paragraph()
{
    if (layout_)
        g_object_unref(layout_);
}

Paragraph::Paragraph(Paragraph&& other) noexcept
    : layout_(std::exchange(other.layout_, nullptr)), text_(std::move(other.text_))
{
}

Paragraph& Paragraph::operator=(Paragraph&& other) noexcept
{
    std::swap(layout_, other.layout_);
    std::swap(text_, other.text_);
    return *this;
}

void Paragraph::set(std::string_view text, const Font& font, int width, ByteRange selected, Fl_Color selectedColour,
                    Fl_Color selectedBackground)
{
    Engine& engine = TheEngine();
    if (!layout_) {
        layout_ = pango_layout_new(engine.context());
        pango_layout_set_auto_dir(layout_, TRUE);
        pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
    }
    const ValidText valid(text);
    text_.assign(valid.text());
    pango_layout_set_font_description(layout_, engine.font(font).description);
    pango_layout_set_width(layout_, std::max(width, 1) * PANGO_SCALE);
    Style style;
    style.highlightColour = selectedColour;
    style.highlightBackground = selectedBackground;
    const Line whole{0, text_.size(), false};
    PangoAttrList* attributes = HighlightAttributes(HighlightsIn(whole, valid, {&selected, 1}), style);
    pango_layout_set_attributes(layout_, attributes);
    pango_attr_list_unref(attributes);
    pango_layout_set_text(layout_, text_.data(), static_cast<int>(text_.size()));
}

int Paragraph::height() const
{
    int height = 0;
    if (layout_)
        pango_layout_get_pixel_size(layout_, nullptr, &height);
    return height;
}

void Paragraph::draw(int x, int y, Fl_Color colour) const
{
    if (!layout_)
        return;
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout_, &width, &height);
    const int wrapWidth = pango_layout_get_width(layout_) / PANGO_SCALE;
    FltkCairo cairo{Grown({x, y, std::max(width, wrapWidth), height})};
    if (!cairo)
        return;
    TheEngine().follow(cairo.get());
    SetSourceColour(cairo.get(), colour);
    cairo_move_to(cairo.get(), x, y);
    pango_cairo_show_layout(cairo.get(), layout_);
}

std::size_t Paragraph::offsetAt(int x, int y) const
{
    if (!layout_)
        return 0;
    int index = 0, trailing = 0;
    pango_layout_xy_to_index(layout_, x * PANGO_SCALE, y * PANGO_SCALE, &index, &trailing);
    const char* at = text_.data() + index;
    for (; trailing > 0 && at < text_.data() + text_.size(); --trailing)
        at = g_utf8_next_char(at);
    return static_cast<std::size_t>(at - text_.data());
}

}  // namespace textdraw
