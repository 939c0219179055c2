/*
 * Shows the filtered rows as a scrolling list, with a selection that the mouse and the wheel move.
 * A position counts within the shown rows and leads through shown_ to an index in rows_; both are
 * the caller's vectors, so ShownChanged has to follow a change in them. TextOf builds a row's
 * lines on demand and caches them in texts_; HeightOf derives the row's height from them, and
 * scrolling, drawing and finding the clicked row all add up those heights. When dump is set,
 * drawing also writes what it shows as text.
 */
#include "PickList.h"

#include "PickMessages.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <textdraw/TextDraw.h>

#include <algorithm>
#include <cstring>
#include <ctime>

namespace pick {

namespace {

// Pixel widths of the columns for the unit and the age, then the space between columns and the
// space above and below a row's content.
constexpr int UnitWidth = 40;
constexpr int AgeWidth = 64;
constexpr int Gap = 8;
constexpr int Padding = 4;
constexpr int TextSize = 14;
constexpr const char* Ellipsis = "\xE2\x80\xA6";  // …
constexpr Fl_Color MatchColour = 0xFFE27800;      // a light yellow, as fl_rgb_color(255, 226, 120) makes it

AgeWords Words()
{
    return {Message(MSG_PICK_SECONDS), Message(MSG_PICK_MINUTES), Message(MSG_PICK_HOURS), Message(MSG_PICK_DAYS)};
}

// Measures in the font last set with fl_font, so that has to be set first. The length is passed
// on, so the text need not end in a null byte.
int Width(std::string_view text, std::size_t length) { return int(fl_width(text.data(), int(length))); }

// A picture of 640 by 480 at depth 24 gives its message followed by 640×480×24; other data gives
// its message and, when known, the form.
std::string Describe(const Preview& preview)
{
    switch (preview.kind) {
    case ClipKind::Picture:
        return std::string(Message(MSG_PICK_PICTURE)) + " " + std::to_string(preview.width) + "\xC3\x97" +
               std::to_string(preview.height) + "\xC3\x97" + std::to_string(preview.depth);
    case ClipKind::Text:
    case ClipKind::Other:
        break;
    }
    return std::string(Message(MSG_PICK_DATA)) + (preview.form.empty() ? "" : " " + preview.form);
}

}  // namespace

// The cases go from the strongest to the weakest: damage hides the kind, and a kind other than
// text hides the lines. The texts made up here for those cases carry no matches, so a query marks
// nothing in them.
RowText RowTextOf(const Row& row, const std::vector<std::string>& words)
{
    const Preview& preview = row.preview;
    if (preview.damaged)
        return {{{Message(MSG_PICK_DAMAGED), {}}}, false, false, true};
    if (preview.kind != ClipKind::Text)
        return {{{Describe(preview), {}}}, false, false, false};
    // A copy of files shows as their names, with the file sign.
    if (!preview.summary.empty())
        return {{{preview.summary, MatchesIn(preview.summary, words)}}, false, false, false};
    // The exact first line replaces the front line only when nothing is left out before it;
    // otherwise the front line comes from further down in the clip and would be lost.
    RowText text = TextRowLines(preview.text, preview.complete, words);
    // A first line made exact from the whole clip stands in for the start's.
    if (!text.onlyBlanks && !text.moreBefore && !text.lines.empty() && !preview.firstLine.empty())
        text.lines.front() = {preview.firstLine, MatchesIn(preview.firstLine, words)};
    // An HTML copy's text carries the HTML mark before its first line.
    if (!preview.mark.empty() && !text.lines.empty()) {
        // The matches are searched again in the joined line because the mark shifts their byte
        // offsets: a mark of 4 bytes and two blanks move each of them by 6.
        const std::string marked = preview.mark + "  " + text.lines.front().text;
        text.lines.front() = {marked, MatchesIn(marked, words)};
    }
    if (text.lines.empty())
        return {{{Message(MSG_PICK_EMPTY_TEXT), {}}}, false, false, true};
    return text;
}

// The scrollbar keeps a plain pointer to this list for its callback, so it must not fire once the
// list is gone.
PickList::PickList(int x, int y, int w, int h, Fl_Scrollbar& scrollbar) : Fl_Widget(x, y, w, h), scrollbar_(scrollbar)
{
    box(FL_DOWN_BOX);
    scrollbar_.callback(
        [](Fl_Widget*, void* list) {
            auto& self = *static_cast<PickList*>(list);
            // Scrolling moves the view and leaves the selection where it is, even out of sight.
            // The inner max keeps the upper bound at 0 for an empty list, since std::clamp needs
            // bounds in order.
            self.first_ = std::clamp(int(self.scrollbar_.value()), 0, std::max(0, self.Count() - 1));
            self.redraw();
        },
        this);
}

// Keeps the pointers and copies nothing, so both vectors have to outlive their use here.
void PickList::SetRows(const std::vector<Row>* rows, const std::vector<std::size_t>* shown)
{
    rows_ = rows;
    shown_ = shown;
    texts_.clear();
    ShownChanged();
}

// The cached lines carry the matches of the old words, so all of them are dropped. The scroll
// position is left alone, although new words can change row heights; ShownChanged puts that right.
void PickList::SetWords(std::vector<std::string> words)
{
    words_ = std::move(words);
    texts_.clear();
    redraw();
}

void PickList::ShownChanged()
{
    // A row's first line may have been made exact meanwhile.
    texts_.clear();
    // The selection keeps its position, not its row: position 3 stays 3 while enough rows are
    // shown and becomes 1 when only two are left.
    selected_ = std::clamp(selected_, 0, std::max(0, Count() - 1));
    ScrollToSelection();
    redraw();
}

void PickList::SelectFirst()
{
    selected_ = 0;
    first_ = 0;
    UpdateScrollbar();
    redraw();
}

// Gives an index into the rows, not a position or a unit: with 2, 5 and 9 shown and position 1
// selected it is 5. An empty list gives -1.
long PickList::SelectedRow() const
{
    if (!shown_ || selected_ < 0 || selected_ >= Count())
        return -1;
    return long((*shown_)[std::size_t(selected_)]);
}

// Built at first use, so rows never measured or drawn cost no search for matches. The key is the
// row's index, not its position, and the reference must not be used after texts_ is cleared.
const RowText& PickList::TextOf(int position)
{
    const std::size_t index = (*shown_)[std::size_t(position)];
    auto found = texts_.find(index);
    if (found == texts_.end())
        found = texts_.emplace(index, RowTextOf((*rows_)[index], words_)).first;
    return found->second;
}

// A damaged picture is shown as a message, so it gets the height of a text row. Three lines of
// text need three times LineHeight plus 8 for the padding, and never less than ShortestRow.
int PickList::HeightOf(int position)
{
    if (ShownRow(position).preview.kind == ClipKind::Picture && !ShownRow(position).preview.damaged)
        return ThumbnailHeight + 2 * Padding;
    return std::max(ShortestRow, int(TextOf(position).lines.size()) * LineHeight + 2 * Padding);
}

// The rows from `from` on that fit whole into the height; at least one.
int PickList::RowsFitting(int from, int height)
{
    // Rows of 30, 50 and 40 pixels in a height of 90 add up to 30, 80 and 120, so two fit. A first
    // row taller than the height still counts as one, which lets ScrollToSelection come to an end
    // at a large row.
    int used = 0, count = 0;
    for (int position = from; position < Count(); ++position) {
        used += HeightOf(position);
        if (used > height && count > 0)
            break;
        ++count;
    }
    return std::max(1, count);
}

// Measuring fills the cache texts_, hence the cast. The 4 taken off the height are the frame, 2
// pixels at the top and 2 at the bottom.
int PickList::VisibleRows() const { return const_cast<PickList*>(this)->RowsFitting(first_, h() - 4); }

void PickList::MoveSelection(int rows)
{
    if (Count() == 0)
        return;
    selected_ = std::clamp(selected_ + rows, 0, Count() - 1);
    ScrollToSelection();
    redraw();
}

// Brings the selection into view, then fills the end of the list. With 10 equal rows, 5 of which
// fit, first_ at 8 goes back to 5, where the last five fill the view. It goes back only while all
// rows down to the last still fit, so the selection stays visible.
void PickList::ScrollToSelection()
{
    if (selected_ < first_)
        first_ = selected_;
    // Rows differ in height, so how many fit is measured again after each step down.
    while (first_ < selected_ && selected_ >= first_ + RowsFitting(first_, h() - 4))
        ++first_;
    // No empty space below the last row while rows above are hidden.
    while (first_ > 0 && RowsFitting(first_ - 1, h() - 4) > Count() - first_)
        --first_;
    first_ = std::clamp(first_, 0, std::max(0, Count() - 1));
    UpdateScrollbar();
}

void PickList::UpdateScrollbar()
{
    const int visible = Count() == 0 ? 1 : RowsFitting(first_, h() - 4);
    // The scrollbar counts rows, not pixels: 20 rows with 5 visible let it run from 0 to 15. The
    // total is never below the visible count, so an empty list gets a slider that fills the whole
    // bar.
    scrollbar_.value(first_, visible, 0, std::max(Count(), visible));
    scrollbar_.linesize(1);
}

// Kept by unit, so it survives a change of the rows. A thumbnail with empty rgb is stored too and
// tells DrawPicture not to ask for this unit again.
void PickList::SetThumbnail(int unit, Thumbnail thumbnail)
{
    thumbnails_[unit] = std::move(thumbnail);
    redraw();
}

void PickList::draw()
{
    draw_box();
    fl_push_clip(x() + 2, y() + 2, w() - 4, h() - 4);
    fl_rectf(x() + 2, y() + 2, w() - 4, h() - 4, FL_BACKGROUND2_COLOR);
    if (dump)
        std::fprintf(dump, "draw %d\n", Count());
    // No early return here, because the clip pushed above has to be popped at the end.
    if (Count() == 0) {
        fl_color(FL_INACTIVE_COLOR);
        fl_font(FL_HELVETICA, TextSize);
        fl_draw(emptyText_, int(std::strlen(emptyText_)), x() + (w() - Width(emptyText_, std::strlen(emptyText_))) / 2,
                y() + h() / 2);
        if (dump)
            std::fprintf(dump, "empty %s\n", emptyText_);
    }
    int top = y() + 2;
    // Starts a row as long as its top is within the widget; the clip region cuts off what reaches
    // below.
    for (int position = first_; position < Count() && top < y() + h(); ++position) {
        DrawRow(position, top, position == selected_);
        top += HeightOf(position);
    }
    fl_pop_clip();
    if (dump)
        std::fflush(dump);
}

// Draws from left to right, moving left past each column: unit, age with the kept mark below it,
// thumbnail for a picture, then the text lines.
void PickList::DrawRow(int position, int top, bool selected)
{
    const Row& row = ShownRow(position);
    const RowText& text = TextOf(position);
    const int height = HeightOf(position);
    const Fl_Color colour = selected ? fl_contrast(FL_FOREGROUND_COLOR, FL_SELECTION_COLOR) : FL_FOREGROUND_COLOR;
    if (selected)
        fl_rectf(x() + 2, top, w() - 4, height, FL_SELECTION_COLOR);
    fl_color(FL_LIGHT2);
    fl_xyline(x() + 2, top + height - 1, x() + w() - 3);
    int left = x() + 2 + Gap / 2;
    const int firstBaseline = top + Padding + LineHeight - 4;
    fl_color(colour);
    fl_font(FL_HELVETICA_BOLD, 15);
    const std::string unit = std::to_string(row.unit);
    // Set flush right in its column by starting at the column's end less the number's own width.
    fl_draw(unit.c_str(), int(unit.size()), left + UnitWidth - Width(unit, unit.size()), firstBaseline);
    left += UnitWidth + Gap;
    const std::string age = AgeText(row.shownTime, std::time(nullptr), Words());
    fl_font(FL_HELVETICA, 12);
    fl_color(selected ? colour : FL_INACTIVE_COLOR);
    fl_draw(age.c_str(), int(age.size()), left, firstBaseline);
    if (!row.inHistory)
        fl_draw(Message(MSG_PICK_KEPT_MARK), left, firstBaseline + LineHeight);
    left += AgeWidth + Gap;
    if (row.preview.kind == ClipKind::Picture && !row.preview.damaged) {
        DrawPicture(row, left, top);
        left += ThumbnailWidth + Gap;
    }
    const int signWidth = int(fl_width(Ellipsis)) + 4;
    // Room for the sign of more text is kept free whether or not it is drawn. In a list at x 0 and
    // 500 wide, text starts at 6 + 48 + 72 = 126, which leaves 500 - 2 - 8 - 126 = 364 less the
    // sign.
    const int width = x() + w() - 2 - Gap - left - signWidth;
    fl_font(FL_HELVETICA, TextSize);
    const Fl_Color textColour = text.onlyBlanks && !selected ? FL_INACTIVE_COLOR : colour;
    for (std::size_t line = 0; line < text.lines.size(); ++line) {
        const int baseline = firstBaseline + int(line) * LineHeight;
        int lineLeft = left;
        if (line == 0 && text.moreBefore) {
            fl_color(FL_INACTIVE_COLOR);
            fl_draw(Ellipsis, int(std::strlen(Ellipsis)), lineLeft, baseline);
            lineLeft += signWidth;
        }
        // The width shrinks by as much as the leading sign moved the line, so the right edge stays
        // the same.
        DrawLine(text.lines[line], lineLeft, baseline, width - (lineLeft - left), textColour);
    }
    if (text.moreAfter) {
        // More of the clip follows what the row shows.
        fl_color(selected ? colour : FL_INACTIVE_COLOR);
        // Goes on the last line's baseline. The max keeps the unsigned subtraction from wrapping
        // when there are no lines.
        fl_draw(Ellipsis, int(std::strlen(Ellipsis)), left + width + 4,
                firstBaseline + int(std::max<std::size_t>(1, text.lines.size()) - 1) * LineHeight);
    }
    if (dump)
        DumpRow(row, text, age, selected);
}

// The line through Pango (every script, shaped and in its direction), cut
// to the width with an ellipsis, its matches on a marked background.
void PickList::DrawLine(const ShownLine& line, int left, int baseline, int width, Fl_Color colour)
{
    textdraw::Style style;
    style.font = textdraw::FontFromFltk(FL_HELVETICA, TextSize);
    style.colour = colour;
    // Matches are black on yellow in selected rows too, whatever the row's own text colour.
    style.highlightColour = FL_BLACK;
    style.highlightBackground = MatchColour;
    std::vector<textdraw::ByteRange> highlights;
    for (const MatchSpan& match : line.matches)
        highlights.push_back({match.begin, match.end});
    // Undoes the offset DrawRow used for the baseline, so the first line's box begins at the row's
    // top plus Padding.
    textdraw::Draw(line.text, {left, baseline - LineHeight + 4, width, LineHeight}, style, highlights);
}

void PickList::DrawPicture(const Row& row, int left, int top)
{
    const auto found = thumbnails_.find(row.unit);
    // Asks for the missing thumbnail from within draw and leaves its place blank. Each redraw asks
    // again until SetThumbnail stores one, so the callback has to cope with repeated requests for
    // a unit.
    if (found == thumbnails_.end()) {
        if (onThumbnailNeeded)
            onThumbnailNeeded(row.unit);
        return;
    }
    const Thumbnail& thumbnail = found->second;
    if (thumbnail.rgb.empty())
        return;
    // Centred in its box: a picture 40 pixels narrower than ThumbnailWidth gets 20 on each side.
    // The 3 is the number of bytes per pixel.
    fl_draw_image(thumbnail.rgb.data(), left + (ThumbnailWidth - thumbnail.width) / 2,
                  top + Padding + (ThumbnailHeight - thumbnail.height) / 2, thumbnail.width, thumbnail.height, 3);
    if (dump)
        std::fprintf(dump, "thumbnail %d %dx%d\n", row.unit, thumbnail.width, thumbnail.height);
}

// A row as the tests read it: its first line, then one line for each
// further text line, the signs of more text and the matches in brackets.
void PickList::DumpRow(const Row& row, const RowText& text, const std::string& age, bool selected)
{
    // "foo bar" with a match from 4 to 7 becomes "foo [bar]". The matches must be in order and
    // apart, as MatchesIn returns them, or the subtraction from at would wrap.
    const auto marked = [](const ShownLine& line) {
        std::string out;
        std::size_t at = 0;
        for (const MatchSpan& match : line.matches) {
            out += line.text.substr(at, match.begin - at) + "[" +
                   line.text.substr(match.begin, match.end - match.begin) + "]";
            at = match.end;
        }
        return out + line.text.substr(at);
    };
    std::fprintf(dump, "row %d %s %s%s | %s%s\n", row.unit, row.inHistory ? "history" : "kept", age.c_str(),
                 selected ? " selected" : "", text.moreBefore ? "... " : "",
                 text.lines.empty() ? "" : marked(text.lines.front()).c_str());
    for (std::size_t line = 1; line < text.lines.size(); ++line)
        std::fprintf(dump, "  | %s\n", marked(text.lines[line]).c_str());
    if (text.moreAfter)
        std::fprintf(dump, "  | ...\n");
}

int PickList::PositionAt(int y)
{
    // Adds up heights from the same start as draw, so the two have to change together. With first_
    // at 3 and rows of 40 pixels, a point 50 below the inner top is in position 4; below the last
    // row it is -1.
    int top = this->y() + 2;
    for (int position = first_; position < Count(); ++position) {
        top += HeightOf(position);
        if (y < top)
            return position;
    }
    return -1;
}

int PickList::handle(int event)
{
    switch (event) {
    case FL_PUSH: {
        const int position = PositionAt(Fl::event_y());
        if (position >= 0) {
            selected_ = position;
            redraw();
            // event_clicks is not zero from the second click of a double click on. The selection
            // is set before, so onChosen finds the clicked row in SelectedRow.
            if (Fl::event_clicks() && onChosen)
                onChosen();
        }
        return 1;
    }
    case FL_MOUSEWHEEL:
        // The wheel moves the selection, three rows a step, and the view follows it, unlike
        // dragging the scrollbar.
        MoveSelection(Fl::event_dy() * 3);
        return 1;
    default:
        return Fl_Widget::handle(event);
    }
}

}  // namespace pick
