// A list view on the FLTK display shows each row's text as written: '@' and
// '&' as characters, right-to-left and joined scripts shaped, emoji in
// colour. Each row's ink is measured in a photograph of the window and set
// beside the width Pango gives the same text. Without a display the test is
// skipped (77); the photograph is left beside it as fltk_list_text.ppm.
#include "platform/dos.h"
#include "platform/gadtools.h"
#include "platform/graphics.h"
#include "support/gadget_window.h"
#include "support/x_windows.h"

#include <FL/Fl.H>
#include <gtest/gtest.h>
#include <textdraw/TextDraw.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

constexpr int Skipped = 77;
constexpr const char* Title = "List text test";
constexpr int ListLeft = 20;
constexpr int ListTop = 20;
constexpr int ListWidth = 460;
constexpr int FontSize = 13;

struct Row {
    const char* text;
    bool colour;  // drawn with coloured pixels (a colour emoji)
};

// Each row as the list shows it; the order is the list's.
const std::array<Row, 9> Rows = {{
    {"jane.doe@example.com", false},
    {"@Override", false},
    {"Tom & Jerry &&x @@ @.", false},
    {"tab\there\tand there", false},
    {"日本語のテキストと中文", false},
    {"שלום עולם, 123", false},
    {"مرحبا بالعالم", false},
    {"नमस्ते दुनिया", false},
    {"😀 🎉 👍🏽", true},
}};

struct Ink {
    int left = -1;
    int right = -1;
    bool colour = false;
};

bool Differs(const unsigned char* pixel, const unsigned char* background)
{
    for (int channel = 0; channel < 3; ++channel)
        if (std::abs(pixel[channel] - background[channel]) > 60)
            return true;
    return false;
}

bool Coloured(const unsigned char* pixel)
{
    const int high = std::max({pixel[0], pixel[1], pixel[2]});
    const int low = std::min({pixel[0], pixel[1], pixel[2]});
    return high - low > 80;
}

// The inked columns between two picture rows inside the list, against the
// colour of the list's last column there, which no row reaches.
Ink InkBetween(const xtest::Picture& picture, int top, int bottom, int left, int right)
{
    Ink ink;
    const unsigned char* background = &picture.rgb[(top * picture.width + right - 1) * 3];
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const unsigned char* pixel = &picture.rgb[(y * picture.width + x) * 3];
            if (!Differs(pixel, background))
                continue;
            ink.left = ink.left < 0 ? x : std::min(ink.left, x);
            ink.right = std::max(ink.right, x + 1);
            ink.colour = ink.colour || Coloured(pixel);
        }
    return ink;
}

class FltkListText : public xtest::GadgetWindowTest {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY")) {
            std::fprintf(stderr, "skipped: needs DISPLAY\n");
            std::exit(Skipped);
        }
        ASSERT_NO_FATAL_FAILURE(LockScreen());
        NewList(&labels);
        for (std::size_t i = 0; i < Rows.size(); ++i) {
            nodes[i].ln_Name = const_cast<char*>(Rows[i].text);
            AddTail(&labels, &nodes[i]);
        }
        Gadget* last = CreateContext(&gadgets);
        NewGadget list{ListLeft, ListTop, ListWidth, 300, nullptr, &font, 1, PLACETEXT_ABOVE, visualInfo, nullptr};
        ASSERT_NE(CreateGadget(LISTVIEW_KIND, last, &list, GTLV_Labels, &labels, TAG_DONE), nullptr);
        OpenWindow(500, 340, Title, IDCMP_GADGETUP | IDCMP_CLOSEWINDOW);
    }
    // Lets the window draw itself, as an idle program does.
    void Idle(std::chrono::milliseconds time)
    {
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end) {
            Fl::wait(0.05);
            while (IntuiMessage* message = GT_GetIMsg(window->UserPort))
                GT_ReplyIMsg(message);
        }
    }

    TextAttr font{const_cast<STRPTR>("Helvetica.font"), FontSize, 0, 0};
    std::array<Node, Rows.size()> nodes{};
    List labels{};
};

TEST_F(FltkListText, ShowsEveryRowAsWritten)
{
    Idle(std::chrono::milliseconds(800));
    const std::string id = xtest::FindWindow(Title);
    ASSERT_FALSE(id.empty()) << "the window did not appear";
    const xtest::Picture picture = xtest::Photograph(std::stoul(id));
    ASSERT_GT(picture.width, ListLeft + ListWidth);
    xtest::SavePicture(picture, "fltk_list_text.ppm");

    textdraw::Style style;
    style.font = textdraw::FontFromFltk(FL_HELVETICA, FontSize);
    const int rowHeight = textdraw::LineHeight(style.font) + 2;
    // The X window is the Amiga window's inner area, its borders left to the window manager.
    const int listLeft = ListLeft - window->BorderLeft;
    const int inside = Fl::box_dx(FL_DOWN_BOX);
    const int firstRow = ListTop - window->BorderTop + Fl::box_dy(FL_DOWN_BOX);
    for (std::size_t i = 0; i < Rows.size(); ++i) {
        SCOPED_TRACE(Rows[i].text);
        const int top = firstRow + static_cast<int>(i) * rowHeight;
        const Ink ink = InkBetween(picture, top, top + rowHeight, listLeft + inside, listLeft + ListWidth - 20);
        const int width = textdraw::Measure(Rows[i].text, style).w;
        ASSERT_GE(ink.left, 0) << "nothing drawn";
        EXPECT_LE(ink.left - listLeft, inside + 3 + 3) << "the row does not start at the list's left";
        EXPECT_NEAR(ink.right - ink.left, width, 4) << "the row's ink is not as wide as the text";
        EXPECT_EQ(ink.colour, Rows[i].colour);
    }
}

}  // namespace
