// The list of the picker's rows, drawn by itself: unit number, age, a mark
// for kept units and the preview (a text's first line, or a thumbnail with
// the picture's size). Thumbnails are asked for when a row is first drawn
// and come later from the window's idle work.
#pragma once

#include "Rows.h"

#include <FL/Fl_Widget.H>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

namespace pick {

struct Thumbnail {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // empty when the picture did not decode
};

class PickList : public Fl_Widget {
public:
    static constexpr int RowHeight = 40;
    static constexpr int ThumbnailWidth = 48;
    static constexpr int ThumbnailHeight = 34;

    PickList(int x, int y, int w, int h);

    // The rows and which of them are shown; the selection stays at its
    // place in the list as far as the list reaches.
    void SetRows(const std::vector<Row>* rows, const std::vector<std::size_t>* shown);
    // The shown rows changed: keeps the selected row selected when it is still shown.
    void ShownChanged();
    // Selects the first shown row (a new query).
    void SelectFirst();
    void SetEmptyText(const char* text) { emptyText_ = text; }

    // The selected row's index into the rows, or -1.
    long SelectedRow() const;
    void MoveSelection(int rows);
    int VisibleRows() const { return h() / RowHeight; }

    void SetThumbnail(int unit, Thumbnail thumbnail);
    void ClearThumbnails() { thumbnails_.clear(); }
    // Called with a unit whose thumbnail a drawn row needs.
    std::function<void(int unit)> onThumbnailNeeded;
    // Called when a row is double-clicked.
    std::function<void()> onChosen;
    // When set, each draw writes what it shows, a line per row.
    std::FILE* dump = nullptr;

    void draw() override;
    int handle(int event) override;

private:
    void DrawRow(const Row& row, int top, bool selected);
    void DrawPreview(const Row& row, int left, int top, int width, Fl_Color colour);
    void ScrollToSelection();
    std::string PreviewText(const Row& row) const;

    const std::vector<Row>* rows_ = nullptr;
    const std::vector<std::size_t>* shown_ = nullptr;
    int selected_ = 0;  // position among the shown rows
    int first_ = 0;     // the shown row at the top
    const char* emptyText_ = "";
    std::map<int, Thumbnail> thumbnails_;
};

}  // namespace pick
