// The viewer's text: a text of any size and script shown in lines wrapped to
// the window's width, drawn with Pango, scrolled by line, selected with the
// mouse. It grows while the text is decoded.
#pragma once

#include <FL/Fl_Group.H>
#include <FL/Fl_Scrollbar.H>
#include <textdraw/TextDraw.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace view {

class WrappedTextView : public Fl_Group {
public:
    WrappedTextView(int x, int y, int w, int h);

    // Room for the text as it will grow.
    void reserve(std::size_t size) { text_.reserve(size); }
    // Adds text (UTF-8) at the end.
    void append(std::string_view text);
    // Forgets the text, to start over.
    void clear();

    std::string selection() const;
    void selectAll();

    void draw() override;
    int handle(int event) override;
    void resize(int x, int y, int w, int h) override;

private:
    struct Shown {
        std::size_t line;
        int top;
        int height;
    };
    struct Cached {
        textdraw::Paragraph paragraph;
        int width = -1;
        textdraw::ByteRange selected;
    };

    std::size_t lineCount() const { return lineStarts_.size(); }
    std::string_view lineText(std::size_t line) const;
    textdraw::ByteRange selectedIn(std::size_t line) const;
    const textdraw::Paragraph& paragraphOf(std::size_t line, int width);
    void indexFrom(std::size_t at);
    void scrollTo(long line);
    std::size_t offsetAt(int x, int y) const;
    int textLeft() const { return x() + Margin; }
    int textWidth() const { return w() - scrollbar_->w() - 2 * Margin; }
    bool handleKey();

    static constexpr int Margin = 4;
    // A line longer than this is shown as lines of this length, so that no
    // single paragraph takes long to lay out.
    static constexpr std::size_t LongestLine = std::size_t(16) << 10;

    std::string text_;
    std::vector<std::size_t> lineStarts_{0};
    std::size_t top_ = 0;
    std::size_t anchor_ = 0;
    std::size_t cursor_ = 0;
    std::vector<Shown> shown_;
    std::unordered_map<std::size_t, Cached> paragraphs_;
    textdraw::Font font_{"Monospace", 14};
    Fl_Scrollbar* scrollbar_;
};

}  // namespace view
