// Lines are found as the text arrives (their starts kept in a table), and
// only the lines on the screen are laid out, each once for a width and a
// selection, so a text of many megabytes opens and scrolls at once.
#include "WrappedTextView.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>

namespace view {

namespace {

// Lines moved for each step of the wheel: Fl::event_dy() of -1 takes the top line three back.
constexpr int WheelLines = 3;
// Laid-out lines kept beyond those on the screen, for scrolling back.
constexpr std::size_t KeptParagraphs = 400;

// Moves a cut back to the first byte of a UTF-8 character. For "a" followed by the bytes E2 82 AC,
// a cut at 3 moves to 2 and then to 1, where E2 is no continuation byte. The end of the text is
// returned unchanged.
std::size_t CharacterStart(std::string_view text, std::size_t at)
{
    while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        --at;
    return at;
}

}  // namespace

WrappedTextView::WrappedTextView(int x, int y, int w, int h) : Fl_Group(x, y, w, h)
{
    box(FL_DOWN_BOX);
    color(FL_BACKGROUND2_COLOR);
    scrollbar_ = new Fl_Scrollbar(x + w - Fl::scrollbar_size(), y, Fl::scrollbar_size(), h);
    scrollbar_->callback(
        [](Fl_Widget* bar, void* self) {
            static_cast<WrappedTextView*>(self)->scrollTo(static_cast<Fl_Scrollbar*>(bar)->value());
        },
        this);
    // Closes the group, so that widgets made later join the window and not this view.
    end();
    resizable(nullptr);
}

void WrappedTextView::append(std::string_view text)
{
    // Scanning starts at the new text; the start of a line still open from earlier pieces is the
    // last entry in lineStarts_.
    const std::size_t from = text_.size();
    text_.append(text);
    indexFrom(from);
    redraw();
}

void WrappedTextView::clear()
{
    text_.clear();
    lineStarts_.assign(1, 0);
    paragraphs_.clear();
    top_ = anchor_ = cursor_ = 0;
    redraw();
}

// Records the starts of the lines that begin in the text from at on.
void WrappedTextView::indexFrom(std::size_t at)
{
    for (;;) {
        // A line ends at a newline or, when none comes in time, at LongestLine bytes. If that were
        // 10, 25 letters without a newline would give the starts 0, 10 and 20. The last line stays
        // open for the next append; "a\nb\n" gives 0, 2 and 4, the last one empty.
        const std::size_t limit = lineStarts_.back() + LongestLine;
        const std::size_t end = text_.find('\n', at);
        if (end != std::string::npos && end < limit) {
            lineStarts_.push_back(end + 1);
            at = end + 1;
        } else if (text_.size() > limit) {
            at = CharacterStart(text_, limit);
            lineStarts_.push_back(at);
        } else {
            return;
        }
    }
}

std::string_view WrappedTextView::lineText(std::size_t line) const
{
    // The ending is left out, so "ab\r\n" gives "ab"; a line cut for its length has no newline to
    // drop. The view points into text_ and is valid until the text changes.
    const std::size_t begin = lineStarts_[line];
    std::size_t end = line + 1 < lineCount() ? lineStarts_[line + 1] : text_.size();
    if (end > begin && text_[end - 1] == '\n')
        --end;
    if (end > begin && text_[end - 1] == '\r')
        --end;
    return std::string_view(text_).substr(begin, end - begin);
}

textdraw::ByteRange WrappedTextView::selectedIn(std::size_t line) const
{
    const std::size_t begin = lineStarts_[line];
    const std::size_t end = begin + lineText(line).size();
    // The cursor may lie before the anchor, hence min and max. The result counts from the line's
    // start: a line of 20 bytes at 100, with a selection from 110 to 300, gives 10 to 20.
    const std::size_t from = std::max(std::min(anchor_, cursor_), begin);
    const std::size_t to = std::min(std::max(anchor_, cursor_), end);
    if (from >= to)
        return {};
    return {from - begin, to - begin};
}

const textdraw::Paragraph& WrappedTextView::paragraphOf(std::size_t line, int width)
{
    // Dropping the whole cache is simple and cheap enough, as the visible lines are laid out again
    // on demand. It also ends the life of references returned earlier, so a caller must finish
    // with one paragraph before asking for the next.
    if (paragraphs_.size() > KeptParagraphs)
        paragraphs_.clear();
    Cached& cached = paragraphs_[line];
    const textdraw::ByteRange selected = selectedIn(line);
    if (cached.width != width || cached.selected.begin != selected.begin || cached.selected.end != selected.end) {
        cached.paragraph.set(lineText(line), font_, width, selected,
                             fl_contrast(FL_FOREGROUND_COLOR, selection_color()), selection_color());
        cached.width = width;
        cached.selected = selected;
    }
    return cached.paragraph;
}

void WrappedTextView::draw()
{
    const int bottom = y() + h() - Fl::box_dh(box());
    fl_push_clip(x(), y(), w() - scrollbar_->w(), h());
    draw_box(box(), x(), y(), w() - scrollbar_->w(), h(), color());
    // Rebuilt at each drawing: offsetAt uses it to turn a mouse position into text, and handleKey
    // to know how long a page is.
    shown_.clear();
    int top = y() + Fl::box_dy(box()) + Margin / 2;
    for (std::size_t line = top_; line < lineCount() && top < bottom; ++line) {
        const textdraw::Paragraph& paragraph = paragraphOf(line, textWidth());
        paragraph.draw(textLeft(), top, active_r() ? FL_FOREGROUND_COLOR : fl_inactive(FL_FOREGROUND_COLOR));
        shown_.push_back({line, top, paragraph.height()});
        top += paragraph.height();
    }
    fl_pop_clip();
    // The scroll bar counts lines of the text, not rows or pixels, so a long wrapped line weighs
    // as much as a short one.
    const int visible = std::max(1, static_cast<int>(shown_.size()));
    scrollbar_->value(static_cast<int>(top_), visible, 0, static_cast<int>(lineCount()));
    // Fl_Group::draw is not called, so the scroll bar has to be drawn here.
    draw_child(*scrollbar_);
}

void WrappedTextView::scrollTo(long line)
{
    // The clamp lets callers pass top - 1 or top + page unchecked. The last line may become the
    // top one.
    const long last = static_cast<long>(lineCount()) - 1;
    top_ = static_cast<std::size_t>(std::clamp(line, 0L, std::max(last, 0L)));
    redraw();
}

std::size_t WrappedTextView::offsetAt(int x, int y) const
{
    if (shown_.empty())
        return text_.size();
    // Above the first visible line gives that line's start, and below the last one its end, so a
    // drag outside the text still has a place to select to.
    if (y < shown_.front().top)
        return lineStarts_[shown_.front().line];
    for (const Shown& shown : shown_)
        if (y < shown.top + shown.height) {
            // A const method cannot lay a line out, so it looks in the cache; if the line is gone,
            // its start has to do.
            const auto found = paragraphs_.find(shown.line);
            if (found == paragraphs_.end())
                return lineStarts_[shown.line];
            return lineStarts_[shown.line] + found->second.paragraph.offsetAt(x - textLeft(), y - shown.top);
        }
    const Shown& last = shown_.back();
    return lineStarts_[last.line] + lineText(last.line).size();
}

std::string WrappedTextView::selection() const
{
    const std::size_t from = std::min(anchor_, cursor_);
    const std::size_t to = std::max(anchor_, cursor_);
    // Taken from the text as stored, line endings included. Equal ends give an empty string.
    return text_.substr(from, to - from);
}

void WrappedTextView::selectAll()
{
    // Covers the text that has arrived so far; what is appended later is not part of the
    // selection.
    anchor_ = 0;
    cursor_ = text_.size();
    redraw();
}

bool WrappedTextView::handleKey()
{
    // One line less than is visible, so that a line of the old page stays in sight: with 10 shown,
    // a page is 9. The result is at least 1, so the keys still move when a single long line fills
    // the view.
    const long page = std::max(1L, static_cast<long>(shown_.size()) - 1);
    const long top = static_cast<long>(top_);
    switch (Fl::event_key()) {
    case FL_Up:
        scrollTo(top - 1);
        return true;
    case FL_Down:
        scrollTo(top + 1);
        return true;
    case FL_Page_Up:
        scrollTo(top - page);
        return true;
    case FL_Page_Down:
    case ' ':
        scrollTo(top + page);
        return true;
    case FL_Home:
        scrollTo(0);
        return true;
    case FL_End:
        scrollTo(static_cast<long>(lineCount()) - page);
        return true;
    default:
        return false;
    }
}

int WrappedTextView::handle(int event)
{
    // Once the scroll bar has been pressed, it gets the drag and the release even if the pointer
    // leaves it; otherwise scrolling would turn into selecting.
    if ((event == FL_PUSH || event == FL_DRAG || event == FL_RELEASE) && Fl::pushed() == scrollbar_)
        return Fl_Group::handle(event);
    switch (event) {
    case FL_PUSH:
        if (Fl::event_inside(scrollbar_))
            return Fl_Group::handle(event);
        take_focus();
        // With Shift the anchor stays and the selection stretches to the click; without it both
        // ends meet and the old selection is gone.
        cursor_ = offsetAt(Fl::event_x(), Fl::event_y());
        if (!Fl::event_shift())
            anchor_ = cursor_;
        redraw();
        return 1;
    case FL_DRAG:
        // Dragging past the edge scrolls one line for each drag event, so the selection can grow
        // beyond the page.
        if (Fl::event_y() >= y() + h())
            scrollTo(static_cast<long>(top_) + 1);
        else if (Fl::event_y() < y())
            scrollTo(static_cast<long>(top_) - 1);
        cursor_ = offsetAt(Fl::event_x(), Fl::event_y());
        redraw();
        return 1;
    case FL_RELEASE:
        // As X programs do, the selected text becomes the primary selection.
        if (anchor_ != cursor_) {
            const std::string selected = selection();
            Fl::copy(selected.data(), static_cast<int>(selected.size()), 0);
        }
        return 1;
    case FL_MOUSEWHEEL:
        scrollTo(static_cast<long>(top_) + Fl::event_dy() * WheelLines);
        return 1;
    // Answering 1 accepts the keyboard focus, without which the keys in handleKey would not
    // arrive.
    case FL_FOCUS:
    case FL_UNFOCUS:
        return 1;
    case FL_KEYBOARD:
        // A 0 for an unused key lets FLTK offer it elsewhere, such as to the menu's shortcuts.
        return handleKey() ? 1 : 0;
    default:
        return Fl_Group::handle(event);
    }
}

void WrappedTextView::resize(int x, int y, int w, int h)
{
    // Calls Fl_Widget and not Fl_Group, which would move the children itself; the scroll bar is
    // placed by hand, at full height on the right edge.
    Fl_Widget::resize(x, y, w, h);
    scrollbar_->resize(x + w - Fl::scrollbar_size(), y, Fl::scrollbar_size(), h);
    redraw();
}

}  // namespace view
