// The demo window: a button, a list view, a text, a number and a string
// gadget, one menu whose items show the requesters, and an arc. Every
// IntuiMessage is printed as "class=<name> code=<n> gadget=<id>".
#include "DemoWindow.h"

#include <Quorvel.h>
#include <platform/gadtools.h>

#include <cstdio>

namespace {

// These serve as gadget ids and as indexes into demoGadgets, demoNGad and demoKinds, so the order
// must be the same in all of them.
enum { DemoButton, DemoList, DemoText, DemoNumber, DemoString, DemoGadgetCount };
// Starts at 1 because RunMenuItem uses 0 for an item without a number, such as the separator bar.
enum { MenuRequester = 1, MenuChoice, MenuString, MenuFile, MenuQuit };

// What OpenDemoWindow has acquired so far. Null means not acquired, which lets CloseDemoWindow
// clean up after a partial opening.
struct Screen* demoScreen = nullptr;
APTR demoVisualInfo = nullptr;
// Head of the gadget list. The whole list is freed through it, while demoGadgets only points into
// it.
struct Gadget* demoGList = nullptr;
struct Gadget* demoGadgets[DemoGadgetCount] = {};
struct Menu* demoMenus = nullptr;
struct Window* demoWindow = nullptr;

char rowTexts[3][16] = {"First row", "Second row", "Third row"};
struct Node rowNodes[3];
// The list view keeps using this list and its nodes after it is created, so they are not local to
// CreateDemoGadgets.
struct List rows;

// Top edges are counted from below the title bar, whose height is known only once the screen is
// locked. The visual info is filled in then too. The underscore marks P as the button's key.
struct NewGadget demoNGad[DemoGadgetCount] = {
    {20, 20, 120, 20, "_Press Me", nullptr, DemoButton, PLACETEXT_IN, nullptr, nullptr},
    {20, 70, 200, 100, "Rows:", nullptr, DemoList, PLACETEXT_ABOVE, nullptr, nullptr},
    {240, 70, 200, 20, "Text:", nullptr, DemoText, PLACETEXT_ABOVE, nullptr, nullptr},
    {240, 120, 80, 20, "Number:", nullptr, DemoNumber, PLACETEXT_ABOVE, nullptr, nullptr},
    {240, 170, 200, 20, "String:", nullptr, DemoString, PLACETEXT_ABOVE, nullptr, nullptr},
};
const ULONG demoKinds[DemoGadgetCount] = {BUTTON_KIND, LISTVIEW_KIND, TEXT_KIND, NUMBER_KIND, STRING_KIND};

// The user data holds the item's number cast to a pointer; it is never followed as one.
// RunMenuItem casts it back.
struct NewMenu demoNewMenu[] = {
    {NM_TITLE, "DEMO", nullptr, 0, 0, nullptr},
    {NM_ITEM, "Requester...", "R", 0, 0, reinterpret_cast<APTR>(MenuRequester)},
    {NM_ITEM, "Choice...", "C", 0, 0, reinterpret_cast<APTR>(MenuChoice)},
    {NM_ITEM, "String...", "S", 0, 0, reinterpret_cast<APTR>(MenuString)},
    {NM_ITEM, "File...", "F", 0, 0, reinterpret_cast<APTR>(MenuFile)},
    {NM_ITEM, NM_BARLABEL, nullptr, 0, 0, nullptr},
    {NM_ITEM, "Quit", "Q", 0, 0, reinterpret_cast<APTR>(MenuQuit)},
    {NM_END, nullptr, nullptr, 0, 0, nullptr},
};

const char* ClassName(ULONG messageClass)
{
    switch (messageClass) {
    case IDCMP_GADGETDOWN:
        return "GADGETDOWN";
    case IDCMP_GADGETUP:
        return "GADGETUP";
    case IDCMP_MENUPICK:
        return "MENUPICK";
    case IDCMP_CLOSEWINDOW:
        return "CLOSEWINDOW";
    case IDCMP_RAWKEY:
        return "RAWKEY";
    case IDCMP_VANILLAKEY:
        return "VANILLAKEY";
    case IDCMP_REFRESHWINDOW:
        return "REFRESHWINDOW";
    case IDCMP_MOUSEBUTTONS:
        return "MOUSEBUTTONS";
    case IDCMP_NEWSIZE:
        return "NEWSIZE";
    case IDCMP_CHANGEWINDOW:
        return "CHANGEWINDOW";
    default:
        return "OTHER";
    }
}

void PrintMessage(const struct IntuiMessage& message)
{
    bool gadgetEvent = message.Class == IDCMP_GADGETUP || message.Class == IDCMP_GADGETDOWN;
    // Only for gadget messages is IAddress taken as a Gadget. The others print -1, while the
    // button prints 0, its id.
    int gadget = gadgetEvent && message.IAddress ? static_cast<struct Gadget*>(message.IAddress)->GadgetID : -1;
    std::printf("class=%s code=%u gadget=%d\n", ClassName(message.Class), message.Code, gadget);
    // Sends the line out at once even when the output is a pipe or a file.
    std::fflush(stdout);
}

// Builds the row list, then the gadgets, each linked behind the previous one. Returns 0, or 3 when
// one could not be made; those made before it stay in demoGList to be freed.
int CreateDemoGadgets(void)
{
    NewList(&rows);
    for (int i = 0; i < 3; ++i) {
        rowNodes[i] = {};
        rowNodes[i].ln_Name = rowTexts[i];
        AddTail(&rows, &rowNodes[i]);
    }
    struct Gadget* previous = CreateContext(&demoGList);
    // CreateContext and CreateGadget return null on failure, so previous alone stops the loop and
    // tells the result.
    for (int i = 0; i < DemoGadgetCount && previous; ++i) {
        // A copy, so that the table keeps its offsets and a second opening doesn't add the title
        // bar twice.
        struct NewGadget description = demoNGad[i];
        description.ng_VisualInfo = demoVisualInfo;
        // With a top border of 3 and a font height of 8 the title bar takes 3 + 8 + 1 = 12, and
        // the button's top edge moves from 20 to 32.
        description.ng_TopEdge =
            static_cast<WORD>(description.ng_TopEdge + demoScreen->WBorTop + demoScreen->RastPort.TxHeight + 1);
        // One tag list serves the five kinds, since a gadget ignores tags that belong to another
        // kind.
        previous = demoGadgets[i] =
            CreateGadget(demoKinds[i], previous, &description, GT_Underscore, '_', GTLV_Labels, &rows, GTTX_Text,
                         "Hello", GTTX_Border, TRUE, GTNM_Number, 42, GTNM_Border, TRUE, GTST_MaxChars, 64, TAG_DONE);
    }
    return previous ? 0 : 3;
}

void ShowChoice(void)
{
    // The labels are set for this one request and taken back right after it. The answer then
    // replaces the number shown in the number gadget.
    SetReqButtons("ONE|TWO|CANCEL");
    int32 chosen = GetUserResponse("Pick one of three.", "Choice", nullptr);
    SetReqButtons(nullptr);
    GT_SetGadgetAttrs(demoGadgets[DemoNumber], demoWindow, nullptr, GTNM_Number, chosen, TAG_DONE);
}

void ShowString(void)
{
    // A null answer leaves the text gadget as it was.
    if (char* text = GetUserString(demoWindow, "Type something:", "String requester"))
        GT_SetGadgetAttrs(demoGadgets[DemoText], demoWindow, nullptr, GTTX_Text, text, TAG_DONE);
}

void ShowFile(void)
{
    // Static because a text gadget goes on using the caller's string unless told to copy it; a
    // local buffer would be gone after the return.
    static char path[FILEREQ_PATH_SIZE];
    struct TagItem tags[] = {{ASLFR_Window, reinterpret_cast<TAG_DATA>(demoWindow)},
                             {ASLFR_TitleText, reinterpret_cast<TAG_DATA>("Choose a file")},
                             {ASLFR_InitialDrawer, reinterpret_cast<TAG_DATA>("Vorbix:")},
                             {TAG_DONE, 0}};
    // A result of 0 or 1 leaves the text gadget unchanged.
    if (FileReq(path, tags) > 1)
        GT_SetGadgetAttrs(demoGadgets[DemoText], demoWindow, nullptr, GTTX_Text, path, TAG_DONE);
}

// Runs a menu item; false for Quit.
bool RunMenuItem(UWORD code)
{
    struct MenuItem* item = ItemAddress(demoMenus, code);
    // No item, or one without user data, gives 0, which matches no case and keeps the demo
    // running.
    switch (item ? reinterpret_cast<uintptr_t>(GTMENUITEM_USERDATA(item)) : 0) {
    case MenuRequester:
        UserInfo("This is an information requester.", "Requester");
        break;
    case MenuChoice:
        ShowChoice();
        break;
    case MenuString:
        ShowString();
        break;
    case MenuFile:
        ShowFile();
        break;
    case MenuQuit:
        return false;
    default:
        break;
    }
    return true;
}

}  // namespace

// Returns 0, or the number of the step that failed: 1 screen, 2 visual info, 3 gadgets, 4 menus, 5
// window. The order matters, as the later steps use what the earlier ones made. On failure the
// earlier results stay in the globals, where CloseDemoWindow can release them.
int OpenDemoWindow(void)
{
    // The lock keeps the screen from closing while the demo uses it.
    demoScreen = LockPubScreen("Workbench");
    if (!demoScreen)
        return 1;
    demoVisualInfo = GetVisualInfo(demoScreen, TAG_DONE);
    if (!demoVisualInfo)
        return 2;
    if (int failed = CreateDemoGadgets())
        return failed;
    demoMenus = CreateMenus(demoNewMenu, TAG_DONE);
    if (!demoMenus || !LayoutMenus(demoMenus, demoVisualInfo, TAG_DONE))
        return 4;
    demoWindow =
        OpenWindowTags(nullptr, WA_Left, 40, WA_Top, 40, WA_InnerWidth, 480, WA_InnerHeight, 300, WA_IDCMP,
                       IDCMP_GADGETUP | IDCMP_GADGETDOWN | IDCMP_MENUPICK | IDCMP_CLOSEWINDOW | IDCMP_RAWKEY |
                           IDCMP_VANILLAKEY | IDCMP_REFRESHWINDOW | IDCMP_MOUSEBUTTONS,
                       WA_Flags, WFLG_DRAGBAR | WFLG_DEPTHGADGET | WFLG_CLOSEGADGET | WFLG_ACTIVATE, WA_Gadgets,
                       demoGList, WA_Title, "Vorbix GUI demo", WA_CustomScreen, demoScreen, TAG_DONE);
    if (!demoWindow)
        return 5;
    SetMenuStrip(demoWindow, demoMenus);
    // GadTools needs this once after the window opens to finish drawing its gadgets.
    GT_RefreshWindow(demoWindow, nullptr);
    SetNotifyWindow(demoWindow);
    SetAPen(demoWindow->RPort, 1);
    drawArc(demoWindow, 400, 250, 3.0f, 360, 250);
    return 0;
}

// Runs until the close gadget or the Quit item is used. It needs a window that OpenDemoWindow has
// opened.
void HandleDemoIDCMP(void)
{
    for (bool running = true; running;) {
        struct IntuiMessage* message = GT_GetIMsg(demoWindow->UserPort);
        if (!message) {
            // Sleeps only when the port is empty, because one signal can stand for several
            // messages. After waking, the loop looks at the port again.
            Wait(1UL << demoWindow->UserPort->mp_SigBit);
            continue;
        }
        // Copied first, since the message belongs to the system again once it is replied to.
        // Replying before the work matters too: a requester may stay open for long.
        struct IntuiMessage copy = *message;
        GT_ReplyIMsg(message);
        PrintMessage(copy);
        if (copy.Class == IDCMP_CLOSEWINDOW)
            running = false;
        else if (copy.Class == IDCMP_MENUPICK && copy.Code != MENUNULL)
            running = RunMenuItem(copy.Code);
        else if (copy.Class == IDCMP_REFRESHWINDOW) {
            // Nothing is drawn by hand here, but the pair is still needed: it redraws the GadTools
            // gadgets and ends the window's refresh state.
            GT_BeginRefresh(demoWindow);
            GT_EndRefresh(demoWindow, TRUE);
        }
    }
}

// Releases things in the reverse order of their use: the menu strip leaves the window before the
// menus are freed, the window closes before its gadgets go, and the screen is unlocked last. The
// pointers are set to null, so a second call has nothing to release.
void CloseDemoWindow(void)
{
    if (demoWindow) {
        ClearMenuStrip(demoWindow);
        CloseWindow(demoWindow);
        demoWindow = nullptr;
    }
    FreeMenus(demoMenus);
    demoMenus = nullptr;
    FreeGadgets(demoGList);
    demoGList = nullptr;
    FreeVisualInfo(demoVisualInfo);
    demoVisualInfo = nullptr;
    if (demoScreen)
        UnlockPubScreen(nullptr, demoScreen);
    demoScreen = nullptr;
}
