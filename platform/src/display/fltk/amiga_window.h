// The FLTK window of one Amiga window. Its client area is a strip for the
// menu bar and the zoom button (only when the window has menus or a zoom
// gadget) over the inner area, where the gadgets sit at their positions and
// the program's drawing is shown. The window manager's frame stands for
// the Amiga border and title bar.
#pragma once

#include "display/backend.h"

#include <FL/Fl_Double_Window.H>
#include <map>

class Fl_Group;
class Fl_Menu_Bar;
class Fl_Button;

namespace platform::display::fltk {

class GadgetView;
class InnerArea;
class ToolkitMenu;

class AmigaWindow final : public Fl_Double_Window {
public:
    explicit AmigaWindow(Window* window);
    ~AmigaWindow() override;

    Window* amigaWindow() const { return window_; }

    void applyTitle();
    // Position and size from the model (after opening and zooming); true
    // when the inner area grew, so that the program may have to redraw.
    bool applyGeometry();
    void applyMenus();
    // Makes a view for each gadget of the model and drops the others.
    void applyGadgets();
    void gadgetChanged(Gadget* gadget);
    void drawingChanged();
    void activateGadget(Gadget* gadget);

    // Input, by event class.
    int handle(int event) override;
    void resize(int x, int y, int w, int h) override;
    void flush() override;

    // Called by the inner area for the mouse events no gadget took, with
    // the mouse position in the inner area.
    int mouseInInnerArea(int event, int x, int y);
    void popUpMenu();

private:
    int handleKey(int event);
    bool handleKeyboard();
    bool pickMenuByKey();
    bool workGadgetByLetter(int key);
    void releaseStringGadget();
    void menuPicked(const struct Fl_Menu_Item* item);
    int stripHeight() const;
    void layOutStrip(int width);
    void noteMoved(int x, int y);

    Window* window_;
    Fl_Group* strip_;
    Fl_Menu_Bar* menuBar_;
    Fl_Button* zoomButton_;
    InnerArea* inner_;
    std::unique_ptr<ToolkitMenu> menu_;
    std::map<Gadget*, GadgetView*> views_;
    // Placement: the program names the frame's position; the window
    // manager puts our client area beside its frame. The offset between
    // the two, learnt from its first move, keeps later reports in the
    // program's terms.
    bool applying_ = false;
    int requestedX_ = 0;
    int requestedY_ = 0;
    bool offsetKnown_ = false;
    int offsetX_ = 0;
    int offsetY_ = 0;
};

}  // namespace platform::display::fltk
