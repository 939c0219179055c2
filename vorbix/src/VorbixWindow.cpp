// The main window: the screen it opens on, the gadget and menu tables whose
// user data is each entry's handler, the event loop that dispatches to
// them, and the About, Help and Quit operations.
#include "VorbixWindow.h"

#include "ClipList.h"
#include "ClipLoad.h"
#include "ClipSave.h"
#include "ClipView.h"
#include "VorbixCatalog.h"
#include "VorbixReq.h"
#include "VorbixTools.h"

#include <Quorvel.h>
#include <platform/diskfont.h>
#include <platform/dos.h>

#include <cctype>
#include <cstdio>
#include <cstring>

// Builds the main window from static tables and runs the program's event loop. OpenDBCScreen must
// come first: it sets the screen, font and visual info from which OpenDBCWindow makes the gadgets
// and menus. HandleDBCIDCMP then copies each message into the shared DBCMsg and passes it to the
// function held in a gadget's or menu item's user data, or to the key functions. A handler answers
// 1 to keep the loop going, and a confirmed quit answers 0. CloseDBCWindow goes before
// CloseDBCScreen, since the gadgets and menus use the visual info that the latter frees.
struct FontLayout CFont = {};

namespace {

// Accepts a function of any signature, so the compiler does not check the table entries.
// GadgetEvent casts back to a function taking the message code, MenuEvent to one without
// arguments; a handler put into the wrong table would be called through the wrong type.
template <typename Handler>
APTR HandlerData(Handler handler)
{
    return reinterpret_cast<APTR>(handler);
}

// Mouse buttons, mouse moves and ticks have no case in DispatchDBCMessage, but GadTools needs them
// to scroll the list views. With both key classes set, a key that maps to one character arrives as
// a vanilla key, and others, such as Help, as raw keys.
constexpr ULONG DBCIDCMP = IDCMP_REFRESHWINDOW | IDCMP_MOUSEBUTTONS | IDCMP_MOUSEMOVE | IDCMP_GADGETDOWN |
                           IDCMP_GADGETUP | IDCMP_MENUPICK | IDCMP_CLOSEWINDOW | IDCMP_RAWKEY | IDCMP_VANILLAKEY |
                           IDCMP_INTUITICKS;
constexpr ULONG DBCFlags = WFLG_DRAGBAR | WFLG_DEPTHGADGET | WFLG_CLOSEGADGET | WFLG_ACTIVATE | WFLG_HASZOOM;
// Pins the combined bits: 0x7C for refresh, mouse and gadget events, 0x700 for menu, close and raw
// key, 0x600000 for vanilla keys and ticks. A change to either set of flags needs its number
// changed here too.
static_assert(DBCIDCMP == 0x60077C && DBCFlags == 0x2000100E);

// The zoomed window: left, top, width, height.
WORD DBCZoom[4] = {200, 0, 300, 25};

}  // namespace

// The order must be that of the DBC_ ids, since CreateDBCGadgets stores gadgets by position and
// other code looks them up by id. Entries with null user data only display something, and
// GadgetEvent ignores them.
struct NewGadget DBCNGad[DBC_CNT] = {
    {241, 156, 94, 20, "_View Clip", &Helvetica13, DBC_ViewClip, PLACETEXT_IN, nullptr, HandlerData(ViewClipClicked)},
    {241, 183, 94, 20, "_Make Clip", &Helvetica13, DBC_MakeClip, PLACETEXT_IN, nullptr, HandlerData(MakeClipClicked)},
    {10, 46, 215, 280, "Clip List:", &Helvetica13, DBC_ClipList, PLACETEXT_ABOVE, nullptr, HandlerData(ClipLVClicked)},
    {455, 46, 290, 176, "Tool Types:", &Helvetica13, DBC_ToolTypes, PLACETEXT_ABOVE | NG_HIGHLABEL, nullptr,
     HandlerData(ToolTypesClicked)},
    {317, 75, 75, 20, "Clip Size (bytes):", &Helvetica13, DBC_ClipSize, PLACETEXT_ABOVE, nullptr, nullptr},
    {241, 126, 90, 20, "Clip Type:", &Helvetica13, DBC_ClipType, PLACETEXT_ABOVE, nullptr, nullptr},
    {455, 220, 290, 20, nullptr, &Helvetica13, DBC_ToolTypeString, 0, nullptr, HandlerData(TTypeStringClicked)},
    {241, 210, 94, 20, "Delete Clip", &Helvetica13, DBC_Delete, PLACETEXT_IN, nullptr, HandlerData(DeleteClicked)},
    {243, 269, 502, 20, "Status:", &Helvetica13, DBC_Status, PLACETEXT_ABOVE, nullptr, nullptr},
    {10, 328, 199, 21, nullptr, &Helvetica13, DBC_ClipName, 0, nullptr, nullptr},
    {344, 126, 61, 20, "Clip #:", &Helvetica13, DBC_ClipNumber, PLACETEXT_ABOVE, nullptr, nullptr},
    {30, 5, 160, 20, "_Update Clip List", &Helvetica13, DBC_Update, PLACETEXT_IN, nullptr,
     HandlerData(UpdateBtClicked)},
};

UWORD DBCGTypes[DBC_CNT] = {
    BUTTON_KIND, BUTTON_KIND, LISTVIEW_KIND, LISTVIEW_KIND, TEXT_KIND,   TEXT_KIND,
    STRING_KIND, BUTTON_KIND, TEXT_KIND,     TEXT_KIND,     NUMBER_KIND, BUTTON_KIND,
};

// The lists follow the order of DBCNGad and are read in one pass. A gadget without options still
// needs its TAG_DONE, as Delete Clip has; without it, the gadgets after it would get their
// neighbours' tags.
struct TagItem DBCGTags[] = {
    {GT_Underscore, '_'}, {TAG_DONE, 0},  // View Clip
    {GT_Underscore, '_'}, {TAG_DONE, 0},  // Make Clip
    {LAYOUTA_Spacing, 3}, {GTLV_ShowSelected, 0},
    {GTLV_Selected, 0},   {TAG_DONE, 0},  // Clip List
    {LAYOUTA_Spacing, 3}, {GTLV_ShowSelected, 0},
    {GTLV_Selected, 0},   {TAG_DONE, 0},  // Tool Types
    {GTTX_Border, TRUE},  {TAG_DONE, 0},  // Clip Size
    {GTTX_Border, TRUE},  {TAG_DONE, 0},  // Clip Type
    {GTST_MaxChars, 512}, {STRINGA_Justification, GACT_STRINGLEFT},
    {TAG_DONE, 0},                        // edit field
    {TAG_DONE, 0},                        // Delete Clip
    {GTTX_Border, TRUE},  {TAG_DONE, 0},  // Status
    {GTTX_Border, TRUE},  {TAG_DONE, 0},  // clip path
    {GTNM_Border, TRUE},  {TAG_DONE, 0},  // Clip #
    {GT_Underscore, '_'}, {TAG_DONE, 0},  // Update
};

// Title and bars carry null user data, which MenuEvent answers with 1. A new entry needs its
// DBCMenu_ constant at the same position.
struct NewMenu DBCNMenu[DBCMenu_CNT] = {
    {NM_TITLE, "PROJECT", nullptr, 0, 0, nullptr},
    {NM_ITEM, "Load...", "L", 0, 0, HandlerData(LoadMI)},
    {NM_ITEM, "Save", "S", 0, 0, HandlerData(SaveMI)},
    {NM_ITEM, NM_BARLABEL, nullptr, 0, 0, nullptr},
    {NM_ITEM, "Edit Text...", nullptr, 0, 0, HandlerData(TextEditMI)},
    {NM_ITEM, "Edit Image...", nullptr, 0, 0, HandlerData(ImageEditMI)},
    {NM_ITEM, "Clip History...", nullptr, 0, 0, HandlerData(PickerMI)},
    {NM_ITEM, NM_BARLABEL, nullptr, 0, 0, nullptr},
    {NM_ITEM, "About..", "I", 0, 0, HandlerData(AboutMI)},
    {NM_ITEM, "Help...", "H", 0, 0, HandlerData(HelpMI)},
    {NM_ITEM, "Quit", "Q", 0, 0, HandlerData(QuitMI)},
    {NM_END, nullptr, nullptr, 0, 0, nullptr},
};

namespace {

// The plain keys; upper and lower case act alike.
struct VanillaKey {
    char key;
    LONG (*operation)(void);
};

// The two button handlers expect a message code, so lambdas without captures wrap them to fit the
// argumentless pointer and pass 0.
const VanillaKey DBCKeys[] = {
    {'h', HelpMI},
    {'i', AboutMI},
    {'l', LoadMI},
    {'m', [] { return MakeClipClicked(0); }},
    {'q', QuitMI},
    {'s', SaveMI},
    {'v', [] { return ViewClipClicked(0); }},
};

LONG CreateDBCGadgets(void)
{
    // The context starts DBCGList, so gadgets made before a failure hang on that list and
    // CloseDBCWindow can still free them.
    struct Gadget* previous = CreateContext(&DBCGList);
    if (!previous)
        return -1;
    const struct TagItem* tags = DBCGTags;
    for (int i = 0; i < DBC_CNT; ++i) {
        // The edges are scaled in a copy. Scaling the table itself would move the gadgets again
        // each time the window is opened.
        struct NewGadget ng = DBCNGad[i];
        ng.ng_VisualInfo = VisualInfo;
        ng.ng_TextAttr = &Helvetica13;
        ng.ng_LeftEdge = static_cast<WORD>(CFont.LeftOffset + ComputeX(CFont.FontWidth, DBCNGad[i].ng_LeftEdge));
        ng.ng_TopEdge = static_cast<WORD>(CFont.TopOffset + ComputeY(CFont.FontHeight, DBCNGad[i].ng_TopEdge));
        previous = CreateGadgetA(DBCGTypes[i], previous, &ng, tags);
        if (!previous)
            return -2;
        DBCGadgets[i] = previous;
        // Steps past the current TAG_DONE to the next gadget's list, which keeps tags in step with
        // i.
        tags = NextTagList(tags);
    }
    return 0;
}

LONG CreateDBCMenus(void)
{
    DBCMenus = CreateMenus(DBCNMenu, GTMN_FrontPen, 0, TAG_DONE);
    if (!DBCMenus)
        return -3;
    LayoutMenus(DBCMenus, VisualInfo, GTMN_NewLookMenus, TRUE, TAG_DONE);
    return 0;
}

// The message code goes to the handler as its argument; for a list view it is the number of the
// clicked row, as ToolTypesClicked expects.
LONG GadgetEvent(void)
{
    auto* gadget = static_cast<struct Gadget*>(DBCMsg.IAddress);
    if (!gadget || !gadget->UserData)
        return 1;
    return reinterpret_cast<GadgetHandler>(gadget->UserData)(DBCMsg.Code);
}

// Only the first item of a multiple pick is handled.
LONG MenuEvent(void)
{
    if (DBCMsg.Code == MENUNULL)
        return 1;
    struct MenuItem* item = ItemAddress(DBCMenus, DBCMsg.Code);
    if (!item || !GTMENUITEM_USERDATA(item))
        return 1;
    return reinterpret_cast<MenuHandler>(GTMENUITEM_USERDATA(item))();
}

LONG DispatchDBCMessage(void)
{
    switch (DBCMsg.Class) {
    case IDCMP_GADGETDOWN:
    case IDCMP_GADGETUP:
        return GadgetEvent();
    case IDCMP_MENUPICK:
        return MenuEvent();
    case IDCMP_CLOSEWINDOW:
        return DBCCloseWindow();
    case IDCMP_RAWKEY:
        return DBCRawKey(&DBCMsg);
    case IDCMP_VANILLAKEY:
        return DBCVanillaKey(DBCMsg.Code);
    case IDCMP_REFRESHWINDOW:
        // Intuition expects a refresh message to be answered by this pair even when nothing is
        // drawn between; TRUE marks the damage as fully repaired.
        GT_BeginRefresh(DBCWnd);
        GT_EndRefresh(DBCWnd, TRUE);
        return 1;
    default:
        return 1;
    }
}

// The help document as the viewer can find it: a bare name that is not in
// the current directory is looked for in HELP:, where Vorbix installs it.
const char* HelpDocument(char* buffer, size_t size)
{
    // A name with a drawer or volume differs from its own FilePart and is returned unchanged. A
    // bare "manual" missing here becomes "HELP:manual" if that exists, else stays "manual". The
    // result may point into buffer, which must outlive its use.
    if (StringComp(FilePart(TTHelpFile), TTHelpFile) != 0 || FileExists(TTHelpFile))
        return TTHelpFile;
    std::snprintf(buffer, size, "HELP:%s", TTHelpFile);
    return FileExists(buffer) ? buffer : TTHelpFile;
}

}  // namespace

// An error return leaves what was already obtained in the globals, for CloseDBCScreen to release.
LONG OpenDBCScreen(void)
{
    struct Screen* active = GetActiveScreen();
    DBCFont = OpenDiskFont(&Helvetica13);
    if (!DBCFont)
        return -5;
    Font = &Attr;
    struct Screen* publicScreen = LockPubScreen(PubScreenName);
    if (!publicScreen)
        return -1;
    // The window opens on the screen the user is working on.
    if (!active || active == publicScreen) {
        // The public screen stays locked while the window uses it, and UnlockFlag records that
        // CloseDBCScreen owes the unlock. Another active screen is used without a lock, so there
        // the flag must be 0.
        DBCScr = publicScreen;
        UnlockFlag = 1;
    } else {
        UnlockPubScreen(nullptr, publicScreen);
        DBCScr = active;
        UnlockFlag = 0;
    }
    ComputeFont(DBCScr, Font, &CFont, 0, 0);
    VisualInfo = GetVisualInfo(DBCScr, TAG_DONE);
    return VisualInfo ? 0 : -2;
}

void CloseDBCScreen(void)
{
    if (VisualInfo)
        FreeVisualInfo(VisualInfo);
    VisualInfo = nullptr;
    if (UnlockFlag == 1 && DBCScr)
        UnlockPubScreen(nullptr, DBCScr);
    DBCScr = nullptr;
    UnlockFlag = 0;
    if (DBCFont)
        CloseFont(DBCFont);
    DBCFont = nullptr;
}

// Needs the results of OpenDBCScreen. On an error the gadgets and menus made so far remain, and
// CloseDBCWindow takes them down.
LONG OpenDBCWindow(void)
{
    ComputeFont(DBCScr, Font, &CFont, DBCWidth, DBCHeight);
    const UWORD width = ComputeX(CFont.FontWidth, DBCWidth);
    const UWORD height = ComputeY(CFont.FontHeight, DBCHeight);
    const LONG left = (DBCScr->Width - DBCWidth) / 2;
    const LONG top = (DBCScr->Height - DBCHeight) / 2;
    if (LONG error = CreateDBCGadgets())
        return error;
    if (LONG error = CreateDBCMenus())
        return error;
    DBCWnd = OpenWindowTags(nullptr, WA_Left, left, WA_Top, top, WA_Width, width + CFont.LeftOffset + DBCScr->WBorRight,
                            WA_Height, height + CFont.TopOffset + DBCScr->WBorBottom, WA_IDCMP, DBCIDCMP, WA_Flags,
                            DBCFlags, WA_NewLookMenus, TRUE, WA_Gadgets, DBCGList, WA_Title, DBCWdt, WA_Zoom, DBCZoom,
                            WA_ScreenTitle, ScrTitle, WA_CustomScreen, DBCScr, TAG_DONE);
    if (!DBCWnd)
        return -4;
    SetMenuStrip(DBCWnd, DBCMenus);
    GT_RefreshWindow(DBCWnd, nullptr);
    return 0;
}

// Copes with a partly opened window and with a second call, since each pointer is cleared once
// released. The order matters: the menu strip is detached before its menus are freed, and the
// window is closed before the gadgets it shows are freed.
void CloseDBCWindow(void)
{
    if (DBCMenus) {
        if (DBCWnd)
            ClearMenuStrip(DBCWnd);
        FreeMenus(DBCMenus);
        DBCMenus = nullptr;
    }
    if (DBCWnd)
        CloseWindow(DBCWnd);
    DBCWnd = nullptr;
    if (DBCGList)
        FreeGadgets(DBCGList);
    DBCGList = nullptr;
    for (struct Gadget*& gadget : DBCGadgets)
        gadget = nullptr;
}

LONG HandleDBCIDCMP(void)
{
    LONG result = 1;
    // The low 16 bits of the answer decide. After a quit DBCWnd is null, so the loop must end
    // without touching the port again.
    while (static_cast<WORD>(result) == 1) {
        struct IntuiMessage* message = GT_GetIMsg(DBCWnd->UserPort);
        if (!message) {
            // Sleeps until the window port or the clipboard watch signals. The port is read again
            // in both cases, so a message that arrived together with a clip change is not missed.
            if (Wait(1UL << DBCWnd->UserPort->mp_SigBit | ClipWatchSignals()) & ClipWatchSignals())
                ClipsChanged();
            continue;
        }
        // The message is copied and replied to before dispatch, because a handler may close the
        // window and its port with it, and a replied message may no longer be read.
        CopyMem(message, &DBCMsg, sizeof DBCMsg);
        GT_ReplyIMsg(message);
        result = DispatchDBCMessage();
    }
    return result;
}

LONG DBCCloseWindow(void)
{
    if (AskUserSure(CMsg(MSG_QUIT_SURE, "Are you sure that you are done?")) != 1)
        return 1;
    // The icon is written while the window is still open. A failed write is reported by
    // UpdateMyIcon and does not stop the quit.
    UpdateMyIcon(VorbixPgmName);
    CloseDBCWindow();
    return 0;
}

LONG QuitMI(void) { return DBCCloseWindow(); }

LONG DBCVanillaKey(LONG code)
{
    // The cast keeps codes above 127 from reaching tolower as negative values, which it does not
    // allow. 'Q' becomes 'q' and finds QuitMI; a key not in the table answers 1.
    const int key = std::tolower(static_cast<unsigned char>(code));
    for (const VanillaKey& entry : DBCKeys)
        if (entry.key == key)
            return entry.operation();
    return 1;
}

LONG DBCRawKey(struct IntuiMessage* message)
{
    if (message && message->Code == RAWKEY_HELP)
        return HelpMI();
    return 1;
}

namespace {

// The program's name with the version and date of its version string:
// "vorbix 2.0 (15.12.2026)".
void ProgramWithVersion(char* output, size_t size)
{
    // The search starts after "$VER: " and stops at the blank behind the name, so the text copied
    // begins with that blank and runs through ')'. In the example above that is 17 characters.
    // Without a ')' the length is 0 and the name stands alone.
    const char* version = std::strchr(VorbixVersion + std::strlen("$VER: "), ' ');
    const char* end = version ? std::strchr(version, ')') : nullptr;
    const int length = end ? (int)(end + 1 - version) : 0;
    std::snprintf(output, size, "%s%.*s", VorbixPgmName, length, version ? version : "");
}

}  // namespace

LONG AboutMI(void)
{
    char program[PGMNAME_SIZE];
    ProgramWithVersion(program, sizeof program);
    std::snprintf(ErrMsg, ERRMSG_SIZE, CMsg(MSG_ABOUT_TEXT, BuiltInMsg(MSG_ABOUT_TEXT)), program,
                  CMsg(MSG_ABOUT_AUTHOR, BuiltInMsg(MSG_ABOUT_AUTHOR)),
                  CMsg(MSG_ABOUT_CONTACT, BuiltInMsg(MSG_ABOUT_CONTACT)));
    UserInfo(ErrMsg, CMsg(MSG_ABOUT_TITLE, "About the program..."));
    SetReqButtons(CMsg(MSG_BUTTONS_CONTINUE, "CONTINUE|ABORT!"));
    SetStatus(CMsg(MSG_WAITING, "Waiting for User input."));
    return 1;
}

LONG PickerMI(void)
{
    RunMyCommandBeside("vorbix-pick");
    return 1;
}

LONG HelpMI(void)
{
    char helpPath[ERRMSG_SIZE];
    // helpPath has to live until the viewer command has been started, as document may point into
    // it.
    const char* document = HelpDocument(helpPath, sizeof helpPath);
    RunCommandOn(TTHelpViewer, document, TRUE);
    return 1;
}
