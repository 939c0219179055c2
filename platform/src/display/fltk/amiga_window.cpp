// Building and updating the FLTK window of an Amiga window from its model.
#include "display/fltk/amiga_window.h"

#include "display/fltk/gadget_views.h"
#include "display/fltk/painting.h"
#include "display/fltk/toolkit_menu.h"

#include "display/fltk/toolkit_draw.h"
#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Menu_Bar.H>
#include <algorithm>

namespace platform::display::fltk {

namespace {

constexpr int StripHeight = 24;
constexpr int ZoomButtonWidth = 24;

// The Amiga zoom gadget: a small frame inside a larger one.
class ZoomButton final : public Fl_Button {
public:
    ZoomButton(int x, int y, int w, int h) : Fl_Button(x, y, w, h)
    {
        // Keeps a click on the button from taking the keyboard focus away from a gadget.
        clear_visible_focus();
        tooltip("Zoom");
    }

protected:
    void draw() override
    {
        draw_box(value() ? FL_DOWN_BOX : FL_UP_BOX, color());
        fl_color(PenColour(1));
        int cx = x() + w() / 2;
        int cy = y() + h() / 2;
        // Both rectangles share their top left corner, 7 pixels left of and 5 above the centre, so
        // the filled 6 by 5 part sits in the corner of the 14 by 11 frame.
        fl_rect(cx - 7, cy - 5, 14, 11);
        fl_rectf(cx - 7, cy - 5, 6, 5);
    }
};

}  // namespace

// The inner area: background, the program's drawing, then the gadgets.
class InnerArea final : public Fl_Group {
public:
    InnerArea(AmigaWindow& owner, int x, int y, int w, int h) : Fl_Group(x, y, w, h), owner_(owner)
    {
        // Without a resizable child the group moves its gadgets along with it but never stretches
        // them, so they keep the places the program gave them.
        resizable(nullptr);
    }

    // Gadgets get each event first. What they leave goes to the window, with the position counted
    // from the inner area: under a strip 24 high, a click at window row 40 arrives as row 16.
    int handle(int event) override
    {
        if (int used = Fl_Group::handle(event))
            return used;
        return owner_.mouseInInnerArea(event, Fl::event_x() - x(), Fl::event_y() - y());
    }

protected:
    void draw() override
    {
        // When only children are damaged, just those are redrawn. Any other damage needs the full
        // sequence below, because filling the background wipes out the drawing and the gadgets.
        if (!(damage() & ~FL_DAMAGE_CHILD)) {
            for (int i = 0; i < children(); ++i)
                update_child(*child(i));
            return;
        }
        fl_color(PenColour(0));
        fl_rectf(x(), y(), w(), h());
        PaintDrawing(ModelOf(owner_.amigaWindow()).drawing, x(), y(), w(), h());
        for (int i = 0; i < children(); ++i) {
            draw_child(*child(i));
            draw_outside_label(*child(i));
        }
    }

private:
    AmigaWindow& owner_;
};

// Starts at 1 by 1 and takes its real size from the model at the end. FLTK adds each new widget to
// the group still open, so the end() calls decide what belongs to the strip, to the inner area and
// to the window.
AmigaWindow::AmigaWindow(Window* window) : Fl_Double_Window(1, 1), window_(window)
{
    color(PenColour(0));
    strip_ = new Fl_Group(0, 0, 1, StripHeight);
    strip_->box(FL_FLAT_BOX);
    strip_->color(PenColour(2));
    menuBar_ = new Fl_Menu_Bar(0, 0, 1, StripHeight);
    menuBar_->box(FL_FLAT_BOX);
    menuBar_->color(PenColour(2));
    menuBar_->textcolor(PenColour(1));
    menuBar_->callback(
        [](Fl_Widget* widget, void* owner) {
            static_cast<AmigaWindow*>(owner)->menuPicked(static_cast<Fl_Menu_Bar*>(widget)->mvalue());
        },
        this);
    zoomButton_ = new ZoomButton(0, 0, ZoomButtonWidth, StripHeight);
    zoomButton_->callback([](Fl_Widget*, void* owner) { ZipWindow(static_cast<AmigaWindow*>(owner)->window_); }, this);
    strip_->end();
    strip_->resizable(nullptr);
    inner_ = new InnerArea(*this, 0, 0, 1, 1);
    inner_->end();
    end();
    resizable(nullptr);
    callback(
        [](Fl_Widget*, void* owner) {
            // Escape is a key for the program, not a request to close.
            if (Fl::event() == FL_SHORTCUT)
                return;
            Window* window = static_cast<AmigaWindow*>(owner)->window_;
            // This callback replaces FLTK's default of hiding the window. A close request is only
            // posted to the program, and is dropped when the window has no close gadget.
            if (ModelOf(window).flags & WFLG_CLOSEGADGET)
                PostCloseWindow(window);
        },
        this);
    if (ModelOf(window).flags & WFLG_BORDERLESS)
        clear_border();
    // Geometry comes last: the strip's height depends on the menus, and moving the inner area
    // below the strip carries along the gadgets already placed in it.
    applyTitle();
    applyMenus();
    applyGadgets();
    applyGeometry();
}

AmigaWindow::~AmigaWindow()
{
    // The menu bar points into the items of menu_, and menu_ is destroyed before the base class
    // deletes the bar, so the bar has to let go of them first.
    menuBar_->menu(nullptr);
    hide();
}

void AmigaWindow::applyTitle() { copy_label(ModelOf(window_).title.c_str()); }

int AmigaWindow::stripHeight() const
{
    const WindowModel& model = ModelOf(window_);
    return menu_ || (model.flags & WFLG_HASZOOM) ? StripHeight : 0;
}

// Divides the strip between bar and zoom button: at width 300 with a zoom gadget the bar gets 276
// and the button starts at 276. The bar keeps at least one pixel in a very narrow window.
void AmigaWindow::layOutStrip(int width)
{
    bool zoom = (ModelOf(window_).flags & WFLG_HASZOOM) != 0;
    int height = stripHeight();
    strip_->resize(0, 0, width, height);
    int barWidth = std::max(1, width - (zoom ? ZoomButtonWidth : 0));
    menuBar_->resize(0, 0, barWidth, height);
    zoomButton_->resize(barWidth, 0, ZoomButtonWidth, height);
    if (height > 0)
        strip_->show();
    else
        strip_->hide();
    // The strip may be there for the zoom button alone, so the bar's visibility is settled
    // separately.
    if (menu_)
        menuBar_->show();
    else
        menuBar_->hide();
    if (zoom)
        zoomButton_->show();
    else
        zoomButton_->hide();
}

// The model gives the inner size, and the strip is added on top: an inner height of 200 with a
// menu makes a window 224 high.
bool AmigaWindow::applyGeometry()
{
    const WindowModel& model = ModelOf(window_);
    int width = std::max(1, model.innerWidth);
    int innerHeight = std::max(0, model.innerHeight);
    int height = std::max(1, stripHeight() + innerHeight);
    // Compared before the resizing below, which would make the old and new sizes equal.
    bool grew = model.innerWidth > inner_->w() || model.innerHeight > inner_->h();
    // True only during the calls below, marking this resize as the model's own. The requested
    // position is stored before resize() runs.
    applying_ = true;
    requestedX_ = model.left;
    requestedY_ = model.top;
    resize(model.left, model.top, width, height);
    layOutStrip(width);
    inner_->resize(0, stripHeight(), width, innerHeight);
    applying_ = false;
    redraw();
    return grew;
}

void AmigaWindow::applyMenus()
{
    const WindowModel& model = ModelOf(window_);
    auto menu = std::make_unique<ToolkitMenu>(model.menus);
    // The bar is switched to the new items before menu_ is replaced, since that assignment frees
    // the old ones. A model without menus gives null items, and menu_ then becomes null, which is
    // what the strip's layout tests.
    menuBar_->menu(menu->items());
    menu_ = menu->items() ? std::move(menu) : nullptr;
    // The strip may have appeared or vanished, which moves the inner area. Before the window is
    // shown, the constructor does this step itself.
    if (shown())
        applyGeometry();
}

// Brings the views in line with the model and leaves alone those whose gadget remains: with views
// for A and B and a model of B and C, A is deleted, B is kept as it is and C is made. Changed
// values of a kept gadget come through gadgetChanged instead.
void AmigaWindow::applyGadgets()
{
    const std::vector<Gadget*>& gadgets = ModelOf(window_).gadgets;
    for (auto it = views_.begin(); it != views_.end();) {
        if (std::find(gadgets.begin(), gadgets.end(), it->first) != gadgets.end()) {
            ++it;
            continue;
        }
        // The widget leaves the group before its view is deleted, so the group holds no pointer to
        // it afterwards.
        inner_->remove(it->second->widget());
        delete it->second;
        it = views_.erase(it);
    }
    // Makes the inner area the open group, so that widgets created for the new views become its
    // children.
    inner_->begin();
    for (Gadget* gadget : gadgets)
        if (!views_.count(gadget))
            views_[gadget] = MakeGadgetView(window_, gadget, inner_->x(), inner_->y());
    inner_->end();
    inner_->redraw();
}

void AmigaWindow::gadgetChanged(Gadget* gadget)
{
    auto it = views_.find(gadget);
    if (it != views_.end())
        it->second->update(ModelOf(gadget));
}

// Asks for a full redraw, because a repaint of damaged children alone would leave the drawing out.
void AmigaWindow::drawingChanged() { inner_->redraw(); }

void AmigaWindow::activateGadget(Gadget* gadget)
{
    auto it = views_.find(gadget);
    if (it != views_.end())
        it->second->takeKeyboard();
}

}  // namespace platform::display::fltk
