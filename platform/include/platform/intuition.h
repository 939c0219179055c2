// intuition: the "Workbench" public screen, windows with their message
// ports, gadgets, menus, IntuiMessages and EasyRequest. Screens and windows
// are our own objects; the display backend chosen at start-up shows them
// (the toolkit's window stands for the window's inner area, the window
// manager's frame for the Amiga border and title bar).
#pragma once

#include "platform/exec.h"
#include "platform/graphics.h"
#include "platform/tagcall.h"

// ---- IDCMP classes (what a window reports on its UserPort) -------------------------
#define IDCMP_SIZEVERIFY 0x00000001UL
#define IDCMP_NEWSIZE 0x00000002UL
#define IDCMP_REFRESHWINDOW 0x00000004UL
#define IDCMP_MOUSEBUTTONS 0x00000008UL
#define IDCMP_MOUSEMOVE 0x00000010UL
#define IDCMP_GADGETDOWN 0x00000020UL
#define IDCMP_GADGETUP 0x00000040UL
#define IDCMP_REQSET 0x00000080UL
#define IDCMP_MENUPICK 0x00000100UL
#define IDCMP_CLOSEWINDOW 0x00000200UL
#define IDCMP_RAWKEY 0x00000400UL
#define IDCMP_REQVERIFY 0x00000800UL
#define IDCMP_REQCLEAR 0x00001000UL
#define IDCMP_MENUVERIFY 0x00002000UL
#define IDCMP_NEWPREFS 0x00004000UL
#define IDCMP_DISKINSERTED 0x00008000UL
#define IDCMP_DISKREMOVED 0x00010000UL
#define IDCMP_ACTIVEWINDOW 0x00040000UL
#define IDCMP_INACTIVEWINDOW 0x00080000UL
#define IDCMP_DELTAMOVE 0x00100000UL
#define IDCMP_VANILLAKEY 0x00200000UL
#define IDCMP_INTUITICKS 0x00400000UL
#define IDCMP_IDCMPUPDATE 0x00800000UL
#define IDCMP_MENUHELP 0x01000000UL
#define IDCMP_CHANGEWINDOW 0x02000000UL
#define IDCMP_GADGETHELP 0x04000000UL

// Qualifiers of input events (IntuiMessage.Qualifier).
#define IEQUALIFIER_LSHIFT 0x0001
#define IEQUALIFIER_RSHIFT 0x0002
#define IEQUALIFIER_CAPSLOCK 0x0004
#define IEQUALIFIER_CONTROL 0x0008
#define IEQUALIFIER_LALT 0x0010
#define IEQUALIFIER_RALT 0x0020
#define IEQUALIFIER_LCOMMAND 0x0040
#define IEQUALIFIER_RCOMMAND 0x0080
#define IEQUALIFIER_RELATIVEMOUSE 0x8000

// Raw key codes the backends produce for keys without a character.
#define RAWKEY_HELP 0x5F
#define RAWKEY_ESC 0x45
#define RAWKEY_DEL 0x46
#define RAWKEY_CRSRUP 0x4C
#define RAWKEY_CRSRDOWN 0x4D
#define RAWKEY_CRSRRIGHT 0x4E
#define RAWKEY_CRSRLEFT 0x4F
#define RAWKEY_F1 0x50
#define IECODE_UP_PREFIX 0x80
#define SELECTDOWN 0x68
#define SELECTUP 0xE8
#define MENUDOWN 0x69
#define MENUUP 0xE9

// ---- Window flags ---------------------------------------------------------------------
#define WFLG_SIZEGADGET 0x00000001UL
#define WFLG_DRAGBAR 0x00000002UL
#define WFLG_DEPTHGADGET 0x00000004UL
#define WFLG_CLOSEGADGET 0x00000008UL
#define WFLG_SIZEBRIGHT 0x00000010UL
#define WFLG_SIZEBBOTTOM 0x00000020UL
#define WFLG_SMART_REFRESH 0x00000000UL
#define WFLG_SIMPLE_REFRESH 0x00000040UL
#define WFLG_SUPER_BITMAP 0x00000080UL
#define WFLG_BACKDROP 0x00000100UL
#define WFLG_REPORTMOUSE 0x00000200UL
#define WFLG_GIMMEZEROZERO 0x00000400UL
#define WFLG_BORDERLESS 0x00000800UL
#define WFLG_ACTIVATE 0x00001000UL
#define WFLG_WINDOWACTIVE 0x00002000UL
#define WFLG_RMBTRAP 0x00010000UL
#define WFLG_NOCAREREFRESH 0x00020000UL
#define WFLG_NEWLOOKMENUS 0x00200000UL
#define WFLG_ZOOMED 0x10000000UL
#define WFLG_HASZOOM 0x20000000UL

// ---- OpenWindowTags tags ----------------------------------------------------------------
#define WA_Dummy (TAG_USER + 99)
#define WA_Left (WA_Dummy + 0x01)
#define WA_Top (WA_Dummy + 0x02)
#define WA_Width (WA_Dummy + 0x03)
#define WA_Height (WA_Dummy + 0x04)
#define WA_DetailPen (WA_Dummy + 0x05)
#define WA_BlockPen (WA_Dummy + 0x06)
#define WA_IDCMP (WA_Dummy + 0x07)
#define WA_Flags (WA_Dummy + 0x08)
#define WA_Gadgets (WA_Dummy + 0x09)
#define WA_Title (WA_Dummy + 0x0B)
#define WA_ScreenTitle (WA_Dummy + 0x0C)
#define WA_CustomScreen (WA_Dummy + 0x0D)
#define WA_MinWidth (WA_Dummy + 0x0F)
#define WA_MinHeight (WA_Dummy + 0x10)
#define WA_MaxWidth (WA_Dummy + 0x11)
#define WA_MaxHeight (WA_Dummy + 0x12)
#define WA_InnerWidth (WA_Dummy + 0x13)
#define WA_InnerHeight (WA_Dummy + 0x14)
#define WA_PubScreenName (WA_Dummy + 0x15)
#define WA_PubScreen (WA_Dummy + 0x16)
#define WA_Zoom (WA_Dummy + 0x1A)
#define WA_SizeGadget (WA_Dummy + 0x1E)
#define WA_DragBar (WA_Dummy + 0x1F)
#define WA_DepthGadget (WA_Dummy + 0x20)
#define WA_CloseGadget (WA_Dummy + 0x21)
#define WA_Activate (WA_Dummy + 0x26)
#define WA_RMBTrap (WA_Dummy + 0x27)
#define WA_SimpleRefresh (WA_Dummy + 0x29)
#define WA_SmartRefresh (WA_Dummy + 0x2A)
#define WA_AutoAdjust (WA_Dummy + 0x2D)
#define WA_NewLookMenus (WA_Dummy + 0x30)
#define WA_BusyPointer (WA_Dummy + 0x35)

// ---- Texts, gadgets and string gadgets --------------------------------------------------------
// A text drawn relative to a position, chained by NextText.
struct IntuiText {
    UBYTE FrontPen;
    UBYTE BackPen;
    UBYTE DrawMode;
    WORD LeftEdge;
    WORD TopEdge;
    struct TextAttr* ITextFont;
    STRPTR IText;
    struct IntuiText* NextText;
};

// An image; GadTools menus use one for a separator bar.
struct Image {
    WORD LeftEdge;
    WORD TopEdge;
    WORD Width;
    WORD Height;
    WORD Depth;
    UWORD* ImageData;
    UBYTE PlanePick;
    UBYTE PlaneOnOff;
    struct Image* NextImage;
};

#define GFLG_GADGHCOMP 0x0000
#define GFLG_GADGIMAGE 0x0004
#define GFLG_SELECTED 0x0080
#define GFLG_DISABLED 0x0100
#define GFLG_LABELITEXT 0x0000

#define GACT_RELVERIFY 0x0001
#define GACT_IMMEDIATE 0x0002
#define GACT_TOGGLESELECT 0x0100
#define GACT_STRINGLEFT 0x0000
#define GACT_STRINGCENTER 0x0200
#define GACT_STRINGRIGHT 0x0400
#define GACT_LONGINT 0x0800

#define GTYP_BOOLGADGET 0x0001
#define GTYP_PROPGADGET 0x0003
#define GTYP_STRGADGET 0x0004
#define GTYP_GADTOOLS 0x0100

#define GA_Dummy (TAG_USER + 0x30000)
#define GA_Disabled (GA_Dummy + 14)
#define GA_TabCycle (GA_Dummy + 36)
#define STRINGA_Dummy (TAG_USER + 0x32000)
#define STRINGA_Justification (STRINGA_Dummy + 0x0010)
#define LAYOUTA_Dummy (TAG_USER + 0x38000)
#define LAYOUTA_Spacing (LAYOUTA_Dummy + 0x0002)

struct GadgetState;  // the platform's side of a gadget

// A gadget of a window. GadTools makes them (gadtools.h); GadgetText is the
// label, UserData the program's, SpecialInfo a StringInfo for a string
// gadget. gg_State is private to the platform.
struct Gadget {
    struct Gadget* NextGadget;
    WORD LeftEdge;
    WORD TopEdge;
    WORD Width;
    WORD Height;
    UWORD Flags;
    UWORD Activation;
    UWORD GadgetType;
    APTR GadgetRender;
    APTR SelectRender;
    struct IntuiText* GadgetText;
    LONG MutualExclude;
    APTR SpecialInfo;
    UWORD GadgetID;
    APTR UserData;
    struct GadgetState* gg_State;
};

// The text of a string gadget: Buffer holds at most MaxChars - 1 characters.
struct StringInfo {
    STRPTR Buffer;
    STRPTR UndoBuffer;
    WORD BufferPos;
    WORD MaxChars;
    WORD DispPos;
    WORD UndoPos;
    WORD NumChars;
    WORD DispCount;
    WORD CLeft;
    WORD CTop;
    APTR Extension;
    LONG LongInt;
    APTR AltKeyMap;
};

// ---- Menus ----------------------------------------------------------------------------------
#define MENUENABLED 0x0001
#define MIDRAWN 0x0100

#define CHECKIT 0x0001
#define ITEMTEXT 0x0002
#define COMMSEQ 0x0004
#define MENUTOGGLE 0x0008
#define ITEMENABLED 0x0010
#define HIGHCOMP 0x0040
#define CHECKED 0x0100

// A menu pick code holds the menu, item and sub-item numbers; MENUNULL
// means no pick, and NextSelect of the picked item leads to the next pick.
#define MENUNULL 0xFFFF
#define NOMENU 0x001F
#define NOITEM 0x003F
#define NOSUB 0x001F
#define MENUNUM(code) ((code)&0x1F)
#define ITEMNUM(code) (((code) >> 5) & 0x003F)
#define SUBNUM(code) (((code) >> 11) & 0x001F)
#define SHIFTMENU(n) ((n)&0x1F)
#define SHIFTITEM(n) (((n)&0x3F) << 5)
#define SHIFTSUB(n) (((n)&0x1F) << 11)
#define FULLMENUNUM(menu, item, sub) (SHIFTSUB(sub) | SHIFTITEM(item) | SHIFTMENU(menu))

struct MenuItem {
    struct MenuItem* NextItem;
    WORD LeftEdge;
    WORD TopEdge;
    WORD Width;
    WORD Height;
    UWORD Flags;
    LONG MutualExclude;
    APTR ItemFill;  // an IntuiText with ITEMTEXT, else an Image
    APTR SelectFill;
    BYTE Command;  // the command key with COMMSEQ
    struct MenuItem* SubItem;
    UWORD NextSelect;
};

struct Menu {
    struct Menu* NextMenu;
    WORD LeftEdge;
    WORD TopEdge;
    WORD Width;
    WORD Height;
    UWORD Flags;
    CONST_STRPTR MenuName;
    struct MenuItem* FirstItem;
};

// ---- Screens and windows ---------------------------------------------------------------------
// A screen; the only one is the "Workbench" public screen, the display. Its
// WBor* are the border sizes of the windows on it, Font its text font.
struct Screen {
    struct Screen* NextScreen;
    struct Window* FirstWindow;
    WORD LeftEdge;
    WORD TopEdge;
    WORD Width;
    WORD Height;
    WORD MouseY;
    WORD MouseX;
    UWORD Flags;
    STRPTR Title;
    STRPTR DefaultTitle;
    BYTE BarHeight;
    BYTE BarVBorder;
    BYTE BarHBorder;
    BYTE MenuVBorder;
    BYTE MenuHBorder;
    BYTE WBorTop;
    BYTE WBorLeft;
    BYTE WBorRight;
    BYTE WBorBottom;
    struct TextAttr* Font;
    struct RastPort RastPort;
    APTR UserData;
    APTR ExtData;
};

struct Requester;

// A window. Width and Height include the borders; the inner area starts at
// BorderLeft, BorderTop. Input arrives as IntuiMessages on UserPort (null
// while IDCMPFlags is 0). ExtData is private to the platform.
struct Window {
    struct Window* NextWindow;
    WORD LeftEdge;
    WORD TopEdge;
    WORD Width;
    WORD Height;
    WORD MouseY;
    WORD MouseX;
    WORD MinWidth;
    WORD MinHeight;
    UWORD MaxWidth;
    UWORD MaxHeight;
    ULONG Flags;
    struct Menu* MenuStrip;
    STRPTR Title;
    struct Requester* FirstRequest;
    struct Screen* WScreen;
    struct RastPort* RPort;
    BYTE BorderLeft;
    BYTE BorderTop;
    BYTE BorderRight;
    BYTE BorderBottom;
    struct Gadget* FirstGadget;
    STRPTR ScreenTitle;
    APTR UserData;
    struct MsgPort* UserPort;
    struct MsgPort* WindowPort;
    ULONG IDCMPFlags;
    APTR ExtData;
};

// One input event of a window. IAddress is the gadget of a gadget event.
struct IntuiMessage {
    struct Message ExecMessage;
    ULONG Class;
    UWORD Code;
    UWORD Qualifier;
    APTR IAddress;
    WORD MouseX;
    WORD MouseY;
    ULONG Seconds;
    ULONG Micros;
    struct Window* IDCMPWindow;
    struct IntuiMessage* SpecialLink;
};

// The fields of an old-style window description; OpenWindowTagList takes
// the tags alone, so callers pass null.
struct NewWindow;

// The "Workbench" screen (name null or "Workbench"), locked, or null when
// there is no display.
struct Screen* LockPubScreen(CONST_STRPTR name);
void UnlockPubScreen(CONST_STRPTR name, struct Screen* screen);

// Opens a window from WA_ tags on the display; null when it cannot.
struct Window* OpenWindowTagList(const struct NewWindow* newWindow, const struct TagItem* tags);
template <typename... Args>
struct Window* OpenWindowTags(const struct NewWindow* newWindow, Args... tags)
{
    auto list = platform::TagListOf(tags...);
    return OpenWindowTagList(newWindow, list.data());
}
// Closes a window; its unreplied messages are dropped. Null is accepted.
void CloseWindow(struct Window* window);
// Changes the classes reported; the UserPort is made or removed as needed.
BOOL ModifyIDCMP(struct Window* window, ULONG flags);
// Sets the window title and the screen title (each kept by reference); a
// title of (STRPTR)-1 stays as it was.
void SetWindowTitles(struct Window* window, CONST_STRPTR windowTitle, CONST_STRPTR screenTitle);
// Switches a window with WFLG_HASZOOM between its size and its zoom box.
void ZipWindow(struct Window* window);
void ActivateWindow(struct Window* window);
void WindowToFront(struct Window* window);
// Gives the keyboard to a string gadget of the window.
BOOL ActivateGadget(struct Gadget* gadget, struct Window* window, struct Requester* requester);
// Redraws count gadgets of the list from gadget on (count -1: all).
void RefreshGList(struct Gadget* gadget, struct Window* window, struct Requester* requester, LONG count);
// Flashes the display.
void DisplayBeep(struct Screen* screen);

// ---- Menus of a window -------------------------------------------------------------------------
BOOL SetMenuStrip(struct Window* window, struct Menu* menu);
BOOL ResetMenuStrip(struct Window* window, struct Menu* menu);
void ClearMenuStrip(struct Window* window);
// The menu item (or sub-item) that a menu pick code names, or null.
struct MenuItem* ItemAddress(const struct Menu* menuStrip, UWORD menuNumber);

// ---- Texts ----------------------------------------------------------------------------------
// Draws the chain of texts at left, top (plus each text's own offsets).
void PrintIText(struct RastPort* rp, const struct IntuiText* text, WORD left, WORD top);
// The width in pixels of a text in its font (the screen's when it has none).
LONG IntuiTextLength(const struct IntuiText* text);

// ---- Requesters ----------------------------------------------------------------------------
struct EasyStruct {
    ULONG es_StructSize;
    ULONG es_Flags;
    CONST_STRPTR es_Title;
    CONST_STRPTR es_TextFormat;
    CONST_STRPTR es_GadgetFormat;
    struct Screen* es_Screen;
    struct TagItem* es_TagList;
};

// Shows a modal requester over the window: the title, the body formatted
// from es_TextFormat with the arguments (%ld, %lu, %lx, %d, %u, %x, %s, %c
// and %%; any other % sequence is shown as it stands), and the buttons of
// es_GadgetFormat ("A|B|C"). Returns the chosen button: the rightmost is 0,
// the others 1, 2, ... from the left. args is an array of pointer-sized
// values (TAG_DATA), one per placeholder.
LONG EasyRequestArgs(struct Window* window, const struct EasyStruct* easyStruct, ULONG* idcmp, CONST_APTR args);
namespace platform {
LONG EasyRequestWithArgs(struct Window* window, const struct EasyStruct* easyStruct, const TAG_DATA* args,
                         std::size_t count);
}
template <typename... Args>
LONG EasyRequest(struct Window* window, const struct EasyStruct* easyStruct, ULONG* idcmp, Args... args)
{
    (void)idcmp;
    const TAG_DATA values[sizeof...(Args) + 1] = {platform::TagValue(args)..., 0};
    return platform::EasyRequestWithArgs(window, easyStruct, values, sizeof...(Args));
}

// ---- Library base ----------------------------------------------------------------------------
// intuition.library's base: the window with the input focus and its screen.
// Read them between LockIBase and UnlockIBase.
struct IntuitionBase {
    struct Library LibNode;
    struct Window* ActiveWindow;
    struct Screen* ActiveScreen;
    struct Screen* FirstScreen;
};

ULONG LockIBase(ULONG dontKnow);
void UnlockIBase(ULONG lock);

struct IntuitionIFace : Interface {};

// The program's intuition.library base and interface, null until opened.
extern struct IntuitionBase* IntuitionBase;
extern struct IntuitionIFace* IIntuition;
