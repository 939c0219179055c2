// The reference of the GUI start-up benchmark: the window of vorbix-guidemo
// (a menu bar over a 480 by 300 area with a button, a list of three rows,
// a text and a number display, a string field and an arc) made directly
// with FLTK, ending as soon as it has been drawn.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <cstdlib>
#include <initializer_list>

namespace {

constexpr int MenuHeight = 24;
constexpr int LabelSize = 8;

class DemoWindow final : public Fl_Double_Window {
public:
    DemoWindow() : Fl_Double_Window(40, 40, 480, MenuHeight + 300, "Vorbix GUI demo") {}

protected:
    void draw() override
    {
        Fl_Double_Window::draw();
        fl_color(FL_BLACK);
        fl_arc(340, MenuHeight + 190, 80, 80, 180.0, 360.0);
    }

    void flush() override
    {
        Fl_Double_Window::flush();
        XSync(fl_display, False);
        std::_Exit(0);
    }
};

Fl_Menu_Item menuItems[] = {
    {"DEMO", 0, nullptr, nullptr, FL_SUBMENU, 0, 0, 0, 0},
    {"Requester...", FL_CTRL | 'r', nullptr, nullptr, 0, 0, 0, 0, 0},
    {"Choice...", FL_CTRL | 'c', nullptr, nullptr, 0, 0, 0, 0, 0},
    {"String...", FL_CTRL | 's', nullptr, nullptr, 0, 0, 0, 0, 0},
    {"File...", FL_CTRL | 'f', nullptr, nullptr, FL_MENU_DIVIDER, 0, 0, 0, 0},
    {"Quit", FL_CTRL | 'q', nullptr, nullptr, 0, 0, 0, 0, 0},
    {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
    {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
};

void Labelled(Fl_Widget* widget)
{
    widget->labelfont(FL_SCREEN);
    widget->labelsize(LabelSize);
}

}  // namespace

int main()
{
    Fl::background(0xaa, 0xaa, 0xaa);
    DemoWindow window;
    auto* menu = new Fl_Menu_Bar(0, 0, 480, MenuHeight);
    menu->menu(menuItems);
    auto* button = new Fl_Button(20, MenuHeight + 20, 120, 20, "&Press Me");
    Labelled(button);
    auto* rows = new Fl_Hold_Browser(20, MenuHeight + 70, 200, 100, "Rows:");
    Labelled(rows);
    rows->align(FL_ALIGN_TOP);
    rows->textfont(FL_SCREEN);
    rows->textsize(LabelSize);
    for (const char* row : {"First row", "Second row", "Third row"})
        rows->add(row);
    auto* text = new Fl_Box(FL_DOWN_BOX, 240, MenuHeight + 70, 200, 20, "Hello");
    auto* number = new Fl_Box(FL_DOWN_BOX, 240, MenuHeight + 120, 80, 20, "42");
    for (Fl_Box* box : {text, number}) {
        Labelled(box);
        box->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
    }
    auto* field = new Fl_Input(240, MenuHeight + 170, 200, 20, "String:");
    Labelled(field);
    field->align(FL_ALIGN_TOP);
    window.end();
    window.show();
    return Fl::run();
}
