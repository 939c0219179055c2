// gadtools: gadgets made from NewGadget records and tag lists (button,
// list view, text, number and string), menus made from NewMenu tables, and
// the message calls that go with them.
#pragma once

#include "platform/intuition.h"

// ---- Gadget kinds and label placement -------------------------------------------------------
#define GENERIC_KIND 0
#define BUTTON_KIND 1
#define CHECKBOX_KIND 2
#define INTEGER_KIND 3
#define LISTVIEW_KIND 4
#define MX_KIND 5
#define NUMBER_KIND 6
#define CYCLE_KIND 7
#define PALETTE_KIND 8
#define SCROLLER_KIND 9
#define SLIDER_KIND 11
#define STRING_KIND 12
#define TEXT_KIND 13

#define PLACETEXT_LEFT 0x0001
#define PLACETEXT_RIGHT 0x0002
#define PLACETEXT_ABOVE 0x0004
#define PLACETEXT_BELOW 0x0008
#define PLACETEXT_IN 0x0010
#define NG_HIGHLABEL 0x0020

// ---- Tags ------------------------------------------------------------------------------------
#define GT_TagBase (TAG_USER + 0x80000)
#define GTLV_Top (GT_TagBase + 5)
#define GTLV_Labels (GT_TagBase + 6)
#define GTLV_ReadOnly (GT_TagBase + 7)
#define GTLV_ScrollWidth (GT_TagBase + 8)
#define GTTX_Text (GT_TagBase + 11)
#define GTTX_CopyText (GT_TagBase + 12)
#define GTNM_Number (GT_TagBase + 13)
#define GTST_String (GT_TagBase + 45)
#define GTST_MaxChars (GT_TagBase + 46)
#define GTMN_FrontPen (GT_TagBase + 50)
#define GT_VisualInfo (GT_TagBase + 52)
#define GTLV_ShowSelected (GT_TagBase + 53)
#define GTLV_Selected (GT_TagBase + 54)
#define GTTX_Border (GT_TagBase + 57)
#define GTNM_Border (GT_TagBase + 58)
#define GT_Underscore (GT_TagBase + 64)
#define GTMN_NewLookMenus (GT_TagBase + 67)
#define GTLV_MakeVisible (GT_TagBase + 78)

// GTLV_Labels of ~0 detaches a list view's labels while the program
// rewrites them; null shows no rows.
#define GTLV_DETACHED ((struct List*)~(uintptr_t)0)

// ---- Gadgets ---------------------------------------------------------------------------------
struct NewGadget {
    WORD ng_LeftEdge;
    WORD ng_TopEdge;
    WORD ng_Width;
    WORD ng_Height;
    CONST_STRPTR ng_GadgetText;
    struct TextAttr* ng_TextAttr;
    UWORD ng_GadgetID;
    ULONG ng_Flags;
    APTR ng_VisualInfo;
    APTR ng_UserData;
};

// The drawing information of a screen that gadgets and menus need.
APTR GetVisualInfoA(struct Screen* screen, const struct TagItem* tags);
template <typename... Args>
APTR GetVisualInfo(struct Screen* screen, Args... tags)
{
    auto list = platform::TagListOf(tags...);
    return GetVisualInfoA(screen, list.data());
}
void FreeVisualInfo(APTR visualInfo);

// Starts a gadget list: *glistptr gets the (invisible) context gadget,
// which is also returned; gadgets are created after it.
struct Gadget* CreateContext(struct Gadget** glistptr);
// Makes a gadget of a kind linked after previous; null when previous is
// null (so a chain of calls fails as a whole) or when it cannot.
struct Gadget* CreateGadgetA(ULONG kind, struct Gadget* previous, const struct NewGadget* newGadget,
                             const struct TagItem* tags);
template <typename... Args>
struct Gadget* CreateGadget(ULONG kind, struct Gadget* previous, const struct NewGadget* newGadget, Args... tags)
{
    auto list = platform::TagListOf(tags...);
    return CreateGadgetA(kind, previous, newGadget, list.data());
}
// Frees a gadget list from CreateContext; null is accepted.
void FreeGadgets(struct Gadget* glist);

// Changes what a gadget shows (GTTX_Text, GTNM_Number, GTST_String,
// GTLV_Labels, GTLV_Selected, GTLV_Top, GTLV_ShowSelected, GA_Disabled).
// The window may be null while the gadget is not yet in a window.
void GT_SetGadgetAttrsA(struct Gadget* gadget, struct Window* window, struct Requester* requester,
                        const struct TagItem* tags);
template <typename... Args>
void GT_SetGadgetAttrs(struct Gadget* gadget, struct Window* window, struct Requester* requester, Args... tags)
{
    auto list = platform::TagListOf(tags...);
    GT_SetGadgetAttrsA(gadget, window, requester, list.data());
}
// Reads gadget attributes: each tag's data is the address of the answer, a
// ULONG for numbers (GTLV_Selected, GTLV_Top, GTNM_Number, GA_Disabled) and
// a pointer for GTST_String, GTTX_Text and GTLV_Labels. Returns how many
// tags were answered.
LONG GT_GetGadgetAttrsA(struct Gadget* gadget, struct Window* window, struct Requester* requester,
                        const struct TagItem* tags);
template <typename... Args>
LONG GT_GetGadgetAttrs(struct Gadget* gadget, struct Window* window, struct Requester* requester, Args... tags)
{
    auto list = platform::TagListOf(tags...);
    return GT_GetGadgetAttrsA(gadget, window, requester, list.data());
}

// Shows the GadTools gadgets of a window after it opened.
void GT_RefreshWindow(struct Window* window, struct Requester* requester);
// The next message of a window's UserPort, or null.
struct IntuiMessage* GT_GetIMsg(struct MsgPort* port);
void GT_ReplyIMsg(struct IntuiMessage* message);
// Bracket the program's redrawing after an IDCMP_REFRESHWINDOW.
void GT_BeginRefresh(struct Window* window);
void GT_EndRefresh(struct Window* window, BOOL complete);

// ---- Menus -----------------------------------------------------------------------------------
#define NM_END 0
#define NM_TITLE 1
#define NM_ITEM 2
#define NM_SUB 3
#define NM_BARLABEL ((STRPTR)-1)

#define NM_MENUDISABLED MENUENABLED
#define NM_ITEMDISABLED ITEMENABLED
#define NM_COMMANDSTRING COMMSEQ
#define NM_FLAGMASK (~(COMMSEQ | ITEMTEXT | HIGHFLAGS))
#define HIGHFLAGS 0x00C0

struct NewMenu {
    UBYTE nm_Type;
    CONST_STRPTR nm_Label;
    CONST_STRPTR nm_CommKey;
    UWORD nm_Flags;
    LONG nm_MutualExclude;
    APTR nm_UserData;
};

// The user data of a menu or item made by CreateMenus; it lies right after
// the structure.
#define GTMENU_USERDATA(menu) (*(APTR*)(((struct Menu*)(menu)) + 1))
#define GTMENUITEM_USERDATA(menuitem) (*(APTR*)(((struct MenuItem*)(menuitem)) + 1))

// Makes a menu strip from a NewMenu table ending with NM_END; null when it
// cannot.
struct Menu* CreateMenusA(const struct NewMenu* newMenu, const struct TagItem* tags);
template <typename... Args>
struct Menu* CreateMenus(const struct NewMenu* newMenu, Args... tags)
{
    auto list = platform::TagListOf(tags...);
    return CreateMenusA(newMenu, list.data());
}
// Places the menus and items for the screen of the visual info.
BOOL LayoutMenusA(struct Menu* menu, APTR visualInfo, const struct TagItem* tags);
template <typename... Args>
BOOL LayoutMenus(struct Menu* menu, APTR visualInfo, Args... tags)
{
    auto list = platform::TagListOf(tags...);
    return LayoutMenusA(menu, visualInfo, list.data());
}
// Frees a strip from CreateMenus; null is accepted.
void FreeMenus(struct Menu* menu);

// ---- Library base ----------------------------------------------------------------------------
struct GadToolsIFace : Interface {};

// The program's gadtools.library base and interface, null until opened.
extern struct Library* GadToolsBase;
extern struct GadToolsIFace* IGadTools;
