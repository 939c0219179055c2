#include "PickList.h"

#include "PickMessages.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <ctime>

namespace pick {

namespace {

constexpr int UnitWidth = 40;
constexpr int AgeWidth = 64;
constexpr int Gap = 8;

AgeWords Words()
{
    return {Message(MSG_PICK_SECONDS), Message(MSG_PICK_MINUTES), Message(MSG_PICK_HOURS), Message(MSG_PICK_DAYS)};
}

// The text cut at a character boundary so that it fits the width, "..." marking a cut.
std::string FitText(const std::string& text, int width)
{
    if (fl_width(text.c_str(), int(text.size())) <= width)
        return text;
    const int room = width - int(fl_width("..."));
    std::size_t cut = 0;
    for (std::size_t next = 0; next < text.size();) {
        next = std::size_t(fl_utf8len1(text[next]) > 0 ? next + std::size_t(fl_utf8len1(text[next])) : next + 1);
        if (next > text.size() || fl_width(text.c_str(), int(next)) > room)
            break;
        cut = next;
    }
    return text.substr(0, cut) + "...";
}

}  // namespace

PickList::PickList(int x, int y, int w, int h) : Fl_Widget(x, y, w, h) { box(FL_DOWN_BOX); }

void PickList::SetRows(const std::vector<Row>* rows, const std::vector<std::size_t>* shown)
{
    rows_ = rows;
    shown_ = shown;
    ShownChanged();
}

void PickList::ShownChanged()
{
    selected_ = std::clamp(selected_, 0, std::max(0, int(shown_ ? shown_->size() : 0) - 1));
    ScrollToSelection();
    redraw();
}

void PickList::SelectFirst()
{
    selected_ = 0;
    first_ = 0;
    redraw();
}

long PickList::SelectedRow() const
{
    if (!shown_ || selected_ < 0 || std::size_t(selected_) >= shown_->size())
        return -1;
    return long((*shown_)[std::size_t(selected_)]);
}

void PickList::MoveSelection(int rows)
{
    if (!shown_ || shown_->empty())
        return;
    selected_ = std::clamp(selected_ + rows, 0, int(shown_->size()) - 1);
    ScrollToSelection();
    redraw();
}

void PickList::ScrollToSelection()
{
    const int visible = std::max(1, VisibleRows());
    if (selected_ < first_)
        first_ = selected_;
    else if (selected_ >= first_ + visible)
        first_ = selected_ - visible + 1;
    const int last = std::max(0, int(shown_ ? shown_->size() : 0) - visible);
    first_ = std::clamp(first_, 0, last);
}

void PickList::SetThumbnail(int unit, Thumbnail thumbnail)
{
    thumbnails_[unit] = std::move(thumbnail);
    redraw();
}

std::string PickList::PreviewText(const Row& row) const
{
    const Preview& preview = row.preview;
    switch (preview.kind) {
    case ClipKind::Text:
        if (!preview.summary.empty())
            return preview.summary;
        if (preview.firstLine.empty())
            return Message(MSG_PICK_EMPTY_TEXT);
        return preview.mark.empty() ? preview.firstLine : preview.mark + "  " + preview.firstLine;
    case ClipKind::Picture:
        return std::string(Message(MSG_PICK_PICTURE)) + " " + std::to_string(preview.width) + "\xC3\x97" +
               std::to_string(preview.height) + "\xC3\x97" + std::to_string(preview.depth);
    case ClipKind::Other:
        break;
    }
    return std::string(Message(MSG_PICK_DATA)) + (preview.form.empty() ? "" : " " + preview.form);
}

void PickList::draw()
{
    draw_box();
    fl_push_clip(x() + 2, y() + 2, w() - 4, h() - 4);
    fl_rectf(x() + 2, y() + 2, w() - 4, h() - 4, FL_BACKGROUND2_COLOR);
    const std::size_t count = shown_ ? shown_->size() : 0;
    if (dump)
        std::fprintf(dump, "draw %zu\n", count);
    if (count == 0) {
        fl_color(FL_INACTIVE_COLOR);
        fl_font(FL_HELVETICA, 14);
        fl_draw(emptyText_, x(), y(), w(), h(), FL_ALIGN_CENTER);
        if (dump)
            std::fprintf(dump, "empty %s\n", emptyText_);
    }
    for (int position = first_; position < int(count) && position < first_ + VisibleRows() + 1; ++position) {
        const Row& row = (*rows_)[(*shown_)[std::size_t(position)]];
        DrawRow(row, y() + 2 + (position - first_) * RowHeight, position == selected_);
    }
    fl_pop_clip();
    if (dump)
        std::fflush(dump);
}

void PickList::DrawRow(const Row& row, int top, bool selected)
{
    const Fl_Color text = selected ? fl_contrast(FL_FOREGROUND_COLOR, FL_SELECTION_COLOR) : FL_FOREGROUND_COLOR;
    if (selected)
        fl_rectf(x() + 2, top, w() - 4, RowHeight, FL_SELECTION_COLOR);
    int left = x() + 2 + Gap / 2;
    fl_color(text);
    fl_font(FL_HELVETICA_BOLD, 15);
    fl_draw(std::to_string(row.unit).c_str(), left, top, UnitWidth, RowHeight, FL_ALIGN_RIGHT);
    left += UnitWidth + Gap;
    const std::string age = AgeText(row.changed, std::time(nullptr), Words());
    fl_font(FL_HELVETICA, 12);
    fl_color(selected ? text : FL_INACTIVE_COLOR);
    fl_draw(age.c_str(), left, top + 2, AgeWidth, RowHeight / 2, FL_ALIGN_LEFT);
    if (!row.inHistory)
        fl_draw(Message(MSG_PICK_KEPT_MARK), left, top + RowHeight / 2 - 2, AgeWidth, RowHeight / 2, FL_ALIGN_LEFT);
    left += AgeWidth + Gap;
    DrawPreview(row, left, top, x() + w() - 2 - Gap - left, text);
    if (dump)
        std::fprintf(dump, "row %d %s %s%s | %s\n", row.unit, row.inHistory ? "history" : "kept", age.c_str(),
                     selected ? " selected" : "", PreviewText(row).c_str());
}

void PickList::DrawPreview(const Row& row, int left, int top, int width, Fl_Color colour)
{
    if (row.preview.kind == ClipKind::Picture) {
        const auto found = thumbnails_.find(row.unit);
        if (found == thumbnails_.end()) {
            if (onThumbnailNeeded)
                onThumbnailNeeded(row.unit);
        } else if (!found->second.rgb.empty()) {
            const Thumbnail& thumbnail = found->second;
            fl_draw_image(thumbnail.rgb.data(), left + (ThumbnailWidth - thumbnail.width) / 2,
                          top + (RowHeight - thumbnail.height) / 2, thumbnail.width, thumbnail.height, 3);
            if (dump)
                std::fprintf(dump, "thumbnail %d %dx%d\n", row.unit, thumbnail.width, thumbnail.height);
        }
        left += ThumbnailWidth + Gap;
        width -= ThumbnailWidth + Gap;
    }
    const bool empty = row.preview.kind == ClipKind::Text && row.preview.firstLine.empty();
    fl_color(empty ? FL_INACTIVE_COLOR : colour);
    fl_font(FL_HELVETICA, 14);
    fl_draw(FitText(PreviewText(row), width).c_str(), left, top, width, RowHeight, FL_ALIGN_LEFT | FL_ALIGN_CLIP);
}

int PickList::handle(int event)
{
    switch (event) {
    case FL_PUSH: {
        const int position = first_ + (Fl::event_y() - y() - 2) / RowHeight;
        if (shown_ && position >= 0 && position < int(shown_->size())) {
            selected_ = position;
            redraw();
            if (Fl::event_clicks() && onChosen)
                onChosen();
        }
        return 1;
    }
    case FL_MOUSEWHEEL:
        MoveSelection(Fl::event_dy() * 3);
        return 1;
    default:
        return Fl_Widget::handle(event);
    }
}

}  // namespace pick
