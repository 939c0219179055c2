// The cost of drawing clip texts with Pango: a frame of 30 picker-like rows
// of mixed text (Latin with '@' and '&', CJK, Hebrew, Arabic, Devanagari,
// emoji, up to three lines each) drawn in an FLTK double window, beside
// the same rows drawn with plain fl_draw through Xft. Each frame is drawn,
// copied to the window and waited for (XSync). Goal: a frame at 60 Hz.
#include "bridge_measure.h"
#include "startup_measure.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <textdraw/TextDraw.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int Rows = 30;
constexpr int RowHeight = 54;
constexpr int Frames = 200;
constexpr double FrameGoalMs = 1000.0 / 60;

const char* const Samples[] = {
    "jane.doe@example.com wrote:\n> Tom & Jerry @Override\n\tindented line",
    "日本語のテキストと中文，한국어도 있습니다\n第二行",
    "שלום עולם, זו שורה בעברית עם 123 מספרים",
    "مرحبا بالعالم، هذا نص عربي متصل\nسطر ثان",
    "नमस्ते दुनिया, यह देवनागरी है",
    "😀 🎉 👍🏽 party time 👨‍👩‍👧 family",
    "int main() { return printf(\"%d\\n\", 42); }\n// a comment\n// and another",
};

class Frame : public Fl_Double_Window {
public:
    Frame(bool pango) : Fl_Double_Window(720, Rows * 20 + 20, "text draw bench"), pango_(pango) {}

    void draw() override
    {
        ++drawn;
        fl_color(FL_WHITE);
        fl_rectf(0, 0, w(), h());
        textdraw::Style style;
        style.font = textdraw::FontFromFltk(FL_HELVETICA, 13);
        style.maxLines = 3;
        style.colour = FL_BLACK;
        const textdraw::ByteRange match{0, 4};
        for (int row = 0; row < Rows; ++row) {
            const char* text = Samples[(row + shift_) % std::size(Samples)];
            const int y = (row * RowHeight) % (h() - RowHeight);
            if (pango_) {
                textdraw::Draw(text, {8, y, w() - 16, RowHeight}, style, {&match, 1});
                continue;
            }
            fl_color(FL_BLACK);
            fl_font(FL_HELVETICA, 13);
            std::string line;
            int lineY = y + 14;
            for (const char* c = text;; ++c) {
                if (*c == '\n' || *c == 0) {
                    fl_draw(line.c_str(), static_cast<int>(line.size()), 8, lineY);
                    line.clear();
                    lineY += 17;
                    if (*c == 0)
                        break;
                } else {
                    line += *c;
                }
            }
        }
    }

    void next() { ++shift_; }

private:
    bool pango_;
    int shift_ = 0;

public:
    int drawn = 0;
};

std::vector<double> FrameTimes(bool pango)
{
    Frame window(pango);
    window.end();
    window.show();
    // Timed frames start once the window is on the screen and drawn.
    for (int tries = 0; window.drawn == 0 && tries < 100; ++tries)
        Fl::wait(0.1);
    std::vector<double> times;
    for (int frame = 0; frame < Frames; ++frame) {
        window.next();
        const auto start = std::chrono::steady_clock::now();
        window.redraw();
        Fl::flush();
        XSync(fl_display, False);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    window.hide();
    Fl::wait(0.05);
    return times;
}

}  // namespace

int main()
{
    startup_measure::PrivateDisplay display(90);
    if (!startup_measure::PrivateDisplay::Ready()) {
        std::printf("text_draw_bench: skipped, no X display\n");
        return 0;
    }
    fl_open_display();
    FrameTimes(true);  // the fonts are found and loaded once, as on a program's first frame
    const std::vector<double> pango = FrameTimes(true);
    const std::vector<double> plain = FrameTimes(false);
    std::printf("text_draw_bench: a frame of %d rows of mixed text, %d frames each\n", Rows, Frames);
    bridge_measure::ReportGoal("Pango frame, median (ms)", bridge_measure::Percentile(pango, 50), "ms", FrameGoalMs);
    bridge_measure::ReportGoal("Pango frame, 95th percentile (ms)", bridge_measure::Percentile(pango, 95), "ms",
                               FrameGoalMs);
    bridge_measure::ReportSpread("fl_draw frame (Xft, unshaped), reference", plain);
    std::printf("  %-48s %9.1f x\n", "Pango frame / fl_draw frame (medians)",
                bridge_measure::Percentile(pango, 50) / bridge_measure::Percentile(plain, 50));
    return 0;
}
