// The display backend contract: what the generic intuition, gadtools,
// graphics, diskfont and asl code asks of a toolkit, and how a toolkit hands
// input back. The generic layer owns every screen, window, gadget and menu
// and keeps a plain model of each (below); a backend shows the models and
// turns the user's actions into calls of the input functions at the end of
// this file. A backend overrides only the hooks it supports; the defaults
// are the generic fallbacks.
//
// Choosing a backend: a table of bootstraps, as SDL's video bootstrap
// table (bootstrap.cpp). On first use the generic layer reads
// VORBIX_DISPLAY: "headless" or "fltk" choose that entry (an entry that is
// not linked or not available fails, with a message on standard error); an
// unknown name fails with a message naming the known ones; without the
// variable the first available entry of the table that is not headless is
// taken, else there is no display (LockPubScreen then fails). Each backend
// defines its bootstrap beside it; the FLTK one is in the programs that
// link the FLTK backend (an object library, linked into the program itself).
//
// Threads: every hook is called on the GUI task (the task that opened the
// windows), and every input function must be called on it too, from inside
// waitForInput or a modal loop.
#pragma once

#include "platform/asl.h"
#include "platform/gadtools.h"
#include "platform/graphics.h"
#include "platform/intuition.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::display {

// ---- Models the backend reads ------------------------------------------------------------

// A font by its Amiga name ("Helvetica.font", "topaz.font") and pixel height.
struct FontSpec {
    std::string name;
    int height = 8;
    bool operator==(const FontSpec&) const = default;
};

// The metrics graphics reports for an open font: the width of a typical
// character (tf_XSize), the height (tf_YSize) and the baseline from the top.
struct FontMetrics {
    int width = 8;
    int height = 8;
    int baseline = 6;
    bool proportional = false;
};

// The display as the "Workbench" screen: its size, its font, and the border
// sizes of a window on it (the window manager's frame stands for them; they
// are what the program adds to its inner layout).
struct ScreenInfo {
    int width = 1024;
    int height = 768;
    int depth = 8;
    FontSpec font{"topaz.font", 8};
    int borderLeft = 4;
    int borderTop = 2;
    int borderRight = 4;
    int borderBottom = 2;
};

enum class GadgetKind { Button, ListView, Text, Number, String };
enum class LabelPlacement { None, In, Above, Below, Left, Right };

// One gadget as the user sees it. Coordinates are in the window's inner
// area (the toolkit window's client area).
struct GadgetModel {
    GadgetKind kind = GadgetKind::Button;
    UWORD id = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::string label;    // as the program gave it, underscores included
    char underscore = 0;  // the GT_Underscore mark ('_'), 0 when none
    LabelPlacement placement = LabelPlacement::In;
    bool highlightLabel = false;
    FontSpec labelFont;
    bool border = false;  // GTTX_Border, GTNM_Border
    bool disabled = false;
    std::string text;  // text display; string gadget contents
    LONG number = 0;   // number display
    int maxChars = 0;  // string gadget: characters it takes
    UWORD justification = GACT_STRINGLEFT;
    std::vector<std::string> rows;  // list view rows; empty while detached
    LONG selected = -1;             // list view: selected row, -1 none
    LONG firstVisible = 0;          // list view: GTLV_Top
    bool readOnly = false;          // list view
};

struct MenuItemModel {
    std::string label;  // empty for a separator bar
    bool separator = false;
    char commandKey = 0;  // 0 when none
    bool enabled = true;
    bool checkable = false;
    bool checked = false;
    int menu = 0;  // numbers for PostMenuPick
    int item = 0;
    int sub = NOSUB;
    std::vector<MenuItemModel> subItems;
};

struct MenuModel {
    std::string title;
    bool enabled = true;
    std::vector<MenuItemModel> items;
};

// What the program drew into the window, in order; coordinates in the inner
// area. A text's x, y is the top left corner of its box.
struct DrawOp {
    enum class Kind { Line, Ellipse, Text } kind = Kind::Line;
    int x0 = 0, y0 = 0;  // line start, ellipse centre, text position
    int x1 = 0, y1 = 0;  // line end, ellipse radii
    std::string text;
    FontSpec font;
    UBYTE frontPen = 1;
    UBYTE backPen = 0;
    UBYTE drawMode = JAM1;
    bool operator==(const DrawOp&) const = default;
};

struct WindowModel {
    std::string title;
    std::string screenTitle;
    int left = 0;  // outer position on the screen (Amiga frame included)
    int top = 0;
    int innerWidth = 0;
    int innerHeight = 0;
    bool zoomed = false;  // showing the zoom box: left, top, innerWidth, innerHeight are the zoom box's
    ULONG flags = 0;      // WFLG_: close, depth and zoom gadgets, drag bar, activate, RMB trap
    ULONG idcmp = 0;
    std::vector<Gadget*> gadgets;  // in list order, context gadget left out
    std::vector<MenuModel> menus;  // empty without a menu strip
    std::vector<DrawOp> drawing;
};

const WindowModel& ModelOf(const Window* window);
const GadgetModel& ModelOf(const Gadget* gadget);
Window* WindowOf(const Gadget* gadget);  // the window it is in, or null

// ---- Requesters -------------------------------------------------------------------------------

struct EasyRequestModel {
    std::string title;
    std::string body;                  // formatted; lines separated by '\n'
    std::vector<std::string> buttons;  // left to right
};

struct FileRequestModel {
    Window* window = nullptr;  // ASLFR_Window, or null
    std::string title;
    std::string positiveText;  // empty: the backend's own
    std::string negativeText;
    std::string initialDrawer;      // as the program gave it (an Amiga path)
    std::string initialHostDrawer;  // its host directory, empty when unknown
    std::string initialFile;
    std::string pattern;                             // Amiga pattern ("#?"), empty: none
    std::string hostPattern;                         // the same as a glob ("*")
    int left = -1, top = -1, width = 0, height = 0;  // -1, 0: the backend's choice
    bool saveMode = false;
    bool drawersOnly = false;
    bool rejectIcons = false;
    bool doPatterns = false;
    // The chooser's own texts in the program's language; empty: its own.
    struct ChooserTexts {
        std::string show, allFiles, customFilter, existingFile, favorites, addFavorites, manageFavorites, fileSystems,
            filename, newDirectory, newDirectoryTip, preview, save, showHidden;
    } chooserTexts;
};

struct FileChoice {
    std::string drawer;  // a host directory (or any path the dos calls accept)
    std::string file;
};

struct FontRequestModel {
    Window* window = nullptr;
    std::string title;
    std::string positiveText;
    std::string negativeText;
    FontSpec initial;
    int minHeight = 5;
    int maxHeight = 24;
    bool fixedWidthOnly = false;
};

struct FontChoice {
    FontSpec font;
    UBYTE style = FS_NORMAL;
    UBYTE flags = 0;
};

struct ScreenMode {
    ULONG displayID = 0;
    std::string name;
    int width = 0;
    int height = 0;
    int depth = 0;
};

struct ScreenModeRequestModel {
    Window* window = nullptr;
    std::string title;
    std::string positiveText;
    std::string negativeText;
    ULONG initialDisplayID = 0;
    std::vector<ScreenMode> modes;  // what may be chosen, never empty
};

// ---- The backend -----------------------------------------------------------------------------

// What changed in a window for windowChanged.
enum class WindowChange { Title, Geometry, Menus, Gadgets, Activate, ToFront };

class Backend {
public:
    virtual ~Backend() = default;

    // The screen. Called once when the "Workbench" screen is made.
    virtual ScreenInfo screenInfo() { return {}; }
    // Metrics of a font, or nullopt when the backend has no such font
    // (OpenDiskFont then fails). Fallback: topaz at 8 pixels only.
    virtual std::optional<FontMetrics> fontMetrics(const FontSpec& font);
    // The width of a text in a font. Fallback: the font's width per byte.
    virtual int textWidth(const FontSpec& font, std::string_view text);

    // Windows: show the model (gadgets and menus included); false when the
    // toolkit cannot, and OpenWindowTagList fails.
    virtual bool openWindow(Window* window) = 0;
    virtual void closeWindow(Window* window) = 0;
    virtual void windowChanged(Window*, WindowChange) {}
    // A gadget's model changed (text, number, rows, selection, disabled).
    virtual void gadgetChanged(Window*, Gadget*) {}
    // The drawing list changed (grown, or cleared for a refresh).
    virtual void drawingChanged(Window*) {}
    virtual void activateGadget(Window*, Gadget*) {}
    virtual void beep() {}

    // Modal requesters; run them through RunModalLoop in a toolkit backend.
    // easyRequest answers the index of the chosen button counted from the
    // left, or nullopt when it cannot be shown (EasyRequest then answers 0).
    // The ASL hooks answer nullopt for cancel. Fallbacks: nullopt.
    virtual std::optional<int> easyRequest(Window* window, const EasyRequestModel& request);
    virtual std::optional<FileChoice> fileRequest(const FileRequestModel& request);
    virtual std::optional<FontChoice> fontRequest(const FontRequestModel& request);
    virtual std::optional<ScreenMode> screenModeRequest(const ScreenModeRequestModel& request);

    // The GUI task's Wait: return once one of the signals has arrived (watch
    // TaskWakeFd(task), Fl::add_fd) or once the backend has posted input of
    // its own. Installed as the task's wait hook while it has windows open.
    virtual void waitForInput(Task* task, ULONG signals) = 0;
};

struct Bootstrap {
    bool (*available)();  // e.g. whether an X display can be opened
    std::unique_ptr<Backend> (*create)();
};

// A row of the table of displays: the name VORBIX_DISPLAY gives it and the
// backend's bootstrap, null when the program is built without it.
struct DisplayEntry {
    const char* name;
    const Bootstrap* bootstrap;
};
// The entry that VORBIX_DISPLAY's value (null or empty: not set) chooses
// from a table, or null with a message saying why none is chosen (no
// message when nothing was asked for and nothing is available).
struct DisplayChoice {
    const DisplayEntry* entry = nullptr;
    std::string problem;
};
DisplayChoice ChooseDisplay(std::span<const DisplayEntry> table, const char* wanted);
// The backend in use, chosen from the program's table on first call; null
// when there is none.
Backend* CurrentBackend();

// ---- The shared modal loop ---------------------------------------------------------------

// Every modal dialog of a backend runs through RunModalLoop: build shows the
// dialog (false when it cannot), waitOnce blocks for the next toolkit event
// and handles it, finished says whether a handler has closed the dialog,
// restore hides it and frees what build made. A second modal loop started
// while one runs is refused. Returns true when the dialog ran to its end.
struct ModalLoop {
    std::function<bool()> build;
    std::function<void()> waitOnce;
    std::function<bool()> finished;
    std::function<void()> restore;
};
bool RunModalLoop(const ModalLoop& loop);
bool ModalLoopRunning();

// ---- Input from the backend ---------------------------------------------------------------
// Each Post becomes an IntuiMessage on the window's UserPort when the
// window's IDCMP flags ask for that class (it is dropped otherwise), with
// the time, the qualifier and the mouse position filled in.

void PostGadgetDown(Window* window, Gadget* gadget, UWORD code = 0, UWORD qualifier = 0);
void PostGadgetUp(Window* window, Gadget* gadget, UWORD code = 0, UWORD qualifier = 0);
// The user edited a string gadget; its buffer takes the text (cut to its
// size). Post a GadgetUp when the edit ended with Return or Tab.
void SetStringText(Gadget* gadget, std::string_view text);
// The user selected a list view row; post a GadgetUp with the row as code.
void SetListSelection(Gadget* gadget, LONG row);
// Menu picks by numbers (sub = NOSUB for an item); several in one message
// are chained through NextSelect.
struct MenuPick {
    int menu;
    int item;
    int sub = NOSUB;
};
void PostMenuPick(Window* window, const std::vector<MenuPick>& picks, UWORD qualifier = 0);
void PostVanillaKey(Window* window, UWORD character, UWORD qualifier = 0);
void PostRawKey(Window* window, UWORD code, UWORD qualifier = 0);
void PostCloseWindow(Window* window);
void PostRefreshWindow(Window* window);
void PostMouseButtons(Window* window, UWORD code, int x, int y, UWORD qualifier = 0);
void PostMouseMove(Window* window, int x, int y);
void PostIntuiTicks(Window* window);
// The window the user moved the input focus to (null: none of ours).
void NoteActiveWindow(Window* window);
// The window that has the input focus, or null.
Window* ActiveWindow();
// The user moved the window (outer position on the screen). A zoom button
// calls ZipWindow (intuition.h), which answers with windowChanged(Geometry).
void NoteWindowMoved(Window* window, int left, int top);
// The signal bits of the UserPorts of the task's open windows.
ULONG WindowPortSignals(Task* task);
// The task's open windows, oldest first.
std::vector<Window*> OpenWindows();

}  // namespace platform::display
