// The generic side of screens, windows and gadgets, shared by intuition,
// gadtools, graphics and asl: the state behind each public structure and
// the display backend that shows it.
#pragma once

#include "display/backend.h"

#include <string>
#include <vector>

// What GadTools keeps for a gadget beside the public Gadget.
struct GadgetState {
    platform::display::GadgetModel model;
    ULONG kind = GENERIC_KIND;
    bool context = false;
    Window* window = nullptr;
    std::string labelText;
    IntuiText label{};
    std::string fontName;
    TextAttr labelAttr{};
    StringInfo stringInfo{};
    std::vector<char> buffer;
    std::vector<char> undoBuffer;
    List* labels = nullptr;              // GTLV_Labels as given (or GTLV_DETACHED)
    Gadget* showSelected = nullptr;      // GTLV_ShowSelected gadget
    CONST_STRPTR textPointer = nullptr;  // GTTX_Text, read again on refresh
    std::string copiedText;              // GTTX_CopyText
    bool copyText = false;
};

namespace platform::gui {

namespace display = platform::display;

struct Box {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct WindowState {
    display::WindowModel model;
    Task* task = nullptr;
    RastPort rastPort{};
    Layer layer{};
    std::vector<IntuiMessage*> messages;  // made for this window, not yet freed
    Box zoomBox;                          // the other box ZipWindow switches to
    bool hasZoomBox = false;
    bool refreshing = false;
};

// The window's state; the window must be open.
WindowState& StateOf(const Window* window);
bool IsOpenWindow(const Window* window);

// The display and its screen, made on first use; null without a display.
display::Backend* Display();
Screen* Workbench();
// The library's own base, whatever the program's IntuitionBase holds.
struct IntuitionBase* TheIntuitionBase();
void SetActiveWindow(Window* window);

// The font a TextAttr or TextFont names; the screen's font (topaz 8 without
// a display) for a null TextAttr, topaz 8 for a null TextFont.
display::FontSpec FontOf(const TextAttr* attr);
display::FontSpec FontOf(const TextFont* font);
display::FontSpec ScreenFont();
// Metrics of a font from the backend, honouring the testing hooks.
std::optional<display::FontMetrics> MetricsOf(const display::FontSpec& font);
int TextWidthOf(const display::FontSpec& font, std::string_view text);

// Gadgets of a window: their models' positions in the inner area, the
// contents held by pointer read again, and the window noted.
void AttachGadgets(Window* window);
void DetachGadgets(Window* window);
void RefreshGadgetContents(Gadget* gadget);
bool IsGadToolsGadget(const Gadget* gadget);

// The menu strip's model for the backend.
std::vector<display::MenuModel> MenuModelOf(const Menu* strip);

// Adds a drawing to the window of a RastPort (ignored for a screen's).
void AddDrawOp(RastPort* rp, display::DrawOp op);

// Messages: a new message of a class for the window, queued on its
// UserPort when its IDCMP flags ask for the class; the message is returned
// so that the caller can fill in more, before it is queued, by fill.
void PostMessage(Window* window, ULONG messageClass, UWORD code, UWORD qualifier, APTR address,
                 const std::function<void(IntuiMessage&)>& fill = {});
// Frees the window's messages that have been replied (all of them when
// closing, after taking those still queued off the port).
void ReapMessages(Window* window, bool closing);

// Test hooks consulted by the generic calls.
bool FailNow(ULONG& countdown);
struct FailureHooks {
    ULONG window = 0;
    ULONG gadget = 0;
    ULONG context = 0;
    ULONG menus = 0;
    ULONG visualInfo = 0;
    std::vector<std::string> removedFonts;
    int screenWidth = 0;
    int screenHeight = 0;
};
FailureHooks& Hooks();

}  // namespace platform::gui
