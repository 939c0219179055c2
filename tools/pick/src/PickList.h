// The list of the picker's rows, drawn by itself: unit number, age, a mark
// for kept units and the preview: up to three lines of a text with the
// query's matches marked, or a thumbnail of a picture with its size. Rows
// are as tall as what they show. Thumbnails are asked for when a row is
// first drawn and come later from the window's idle work. Clip text is
// drawn as written: no character of it is taken for a symbol or shortcut.
#pragma once

#include "RowText.h"
#include "Rows.h"

#include <FL/Fl_Scrollbar.H>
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

// What a row shows: the lines of a text, or one line describing a picture
// or other data. The one place a row's text is made.
RowText RowTextOf(const Row& row, const std::vector<std::string>& words);

class PickList : public Fl_Widget {
public:
    static constexpr int LineHeight = 18;
    static constexpr int ThumbnailWidth = 176;
    static constexpr int ThumbnailHeight = 96;
    static constexpr int ShortestRow = 40;

    PickList(int x, int y, int w, int h, Fl_Scrollbar& scrollbar);

    // The rows and which of them are shown; the selection stays at its
    // place in the list as far as the list reaches.
    void SetRows(const std::vector<Row>* rows, const std::vector<std::size_t>* shown);
    // The query's folded words, whose matches the rows mark.
    void SetWords(std::vector<std::string> words);
    // The shown rows changed: keeps the selected row selected when it is still shown.
    void ShownChanged();
    // Selects the first shown row (a new query).
    void SelectFirst();
    void SetEmptyText(const char* text) { emptyText_ = text; }

    // The selected row's index into the rows, or -1.
    long SelectedRow() const;
    void MoveSelection(int rows);
    // How many rows fit from the top one on.
    int VisibleRows() const;

    void SetThumbnail(int unit, Thumbnail thumbnail);
    void ClearThumbnails() { thumbnails_.clear(); }
    // Called with a unit whose thumbnail a drawn row needs.
    std::function<void(int unit)> onThumbnailNeeded;
    // Called when a row is double-clicked.
    std::function<void()> onChosen;
    // When set, each draw writes what it shows, a line per row and one per further text line.
    std::FILE* dump = nullptr;

    void draw() override;
    int handle(int event) override;

private:
    const Row& ShownRow(int position) const { return (*rows_)[(*shown_)[std::size_t(position)]]; }
    const RowText& TextOf(int position);
    int HeightOf(int position);
    int Count() const { return shown_ ? int(shown_->size()) : 0; }
    int RowsFitting(int from, int height);
    void DrawRow(int position, int top, bool selected);
    void DrawPicture(const Row& row, int left, int top);
    void DrawLine(const ShownLine& line, int left, int baseline, int width, Fl_Color colour);
    void DumpRow(const Row& row, const RowText& text, const std::string& age, bool selected);
    void ScrollToSelection();
    void UpdateScrollbar();
    int PositionAt(int y);

    Fl_Scrollbar& scrollbar_;
    const std::vector<Row>* rows_ = nullptr;
    const std::vector<std::size_t>* shown_ = nullptr;
    std::vector<std::string> words_;
    std::map<std::size_t, RowText> texts_;  // by row index, for the current words
    int selected_ = 0;                      // position among the shown rows
    int first_ = 0;                         // the shown row at the top
    const char* emptyText_ = "";
    std::map<int, Thumbnail> thumbnails_;
};

}  // namespace pick
