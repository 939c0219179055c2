// A demo window on the headless display for the tests of windows, gadgets,
// menus and scripted input: a button, a list view of three rows, a string
// and a text gadget, and a menu strip.
#pragma once

#include "platform/gadtools.h"
#include "platform/testing.h"

#include <gtest/gtest.h>

namespace demo {

// Holds the tables and the fixture that put a small window on the display and take it down again.
// SetUp resets the display, gets the screen and fills the rows; the test then calls Build, which
// may stop part way and leaves what it has made in the members. TearDown releases whatever the
// members hold, so a test that closes or frees something itself must put null or a replacement
// there. NextMessage needs the window to be open. The two handler values are made-up addresses,
// meant for comparing and not for calling.
inline const APTR HandlerA = reinterpret_cast<APTR>(0x1001);
inline const APTR HandlerB = reinterpret_cast<APTR>(0x1002);

inline char labelA[] = "_View Clip";
inline char labelList[] = "Clip List:";
// The empty name in the middle makes a row without text that still takes up number 1, so "three"
// stays row 2.
inline char rowNames[3][8] = {"one", "", "three"};

// Menu numbers follow from the order here, bar included, so inserting or moving an entry changes
// the numbers the tests expect. NM_END has to stay last, as it ends the table.
inline const NewMenu menuTable[] = {
    {NM_TITLE, "PROJECT", nullptr, 0, 0, nullptr},  {NM_ITEM, "Load...", "L", 0, 0, HandlerA},
    {NM_ITEM, NM_BARLABEL, nullptr, 0, 0, nullptr}, {NM_ITEM, "Quit", "Q", 0, 0, HandlerB},
    {NM_TITLE, "EXTRA", nullptr, 0, 0, nullptr},    {NM_ITEM, "Tools", nullptr, 0, 0, nullptr},
    {NM_SUB, "Hammer", nullptr, 0, 0, HandlerA},    {NM_END, nullptr, nullptr, 0, 0, nullptr},
};

struct DemoWindow : ::testing::Test {
    Screen* screen = nullptr;
    APTR visualInfo = nullptr;
    Gadget* glist = nullptr;
    Gadget* button = nullptr;
    Gadget* listView = nullptr;
    Gadget* field = nullptr;
    Gadget* display = nullptr;
    Menu* menus = nullptr;
    Window* window = nullptr;
    // The list view refers to this list and its nodes without copying them, so both must live as
    // long as the gadgets.
    List rows{};
    Node nodes[3]{};

    void SetUp() override
    {
        Testing_ResetDisplay();
        screen = LockPubScreen("Workbench");
        ASSERT_NE(screen, nullptr);
        visualInfo = GetVisualInfo(screen, TAG_DONE);
        // An empty Exec list has pointers to itself, so the zeroed header must go through NewList
        // before the first AddTail.
        NewList(&rows);
        for (int i = 0; i < 3; ++i) {
            nodes[i].ln_Name = rowNames[i];
            AddTail(&rows, &nodes[i]);
        }
    }

    bool Build()
    {
        // CreateGadget returns null when its previous gadget is null, so a failed context or
        // gadget carries through to the last call, and one check there covers them all.
        Gadget* last = CreateContext(&glist);
        NewGadget ng{10, 20, 90, 20, labelA, nullptr, 0, PLACETEXT_IN, visualInfo, HandlerA};
        last = button = CreateGadget(BUTTON_KIND, last, &ng, GT_Underscore, '_', TAG_DONE);
        ng = {10, 50, 200, 100, labelList, nullptr, 1, PLACETEXT_ABOVE, visualInfo, HandlerB};
        last = listView = CreateGadget(LISTVIEW_KIND, last, &ng, GTLV_Labels, &rows, GTLV_Selected, 0, TAG_DONE);
        ng = {220, 50, 100, 20, nullptr, nullptr, 2, 0, visualInfo, HandlerA};
        last = field = CreateGadget(STRING_KIND, last, &ng, GTST_MaxChars, 5, TAG_DONE);
        ng = {220, 80, 100, 20, "Status:", nullptr, 3, PLACETEXT_ABOVE, visualInfo, nullptr};
        last = display = CreateGadget(TEXT_KIND, last, &ng, GTTX_Text, "ready", GTTX_Border, TRUE, TAG_DONE);
        if (!last)
            return false;
        menus = CreateMenus(menuTable, GTMN_FrontPen, 0, TAG_DONE);
        if (!menus || !LayoutMenus(menus, visualInfo, TAG_DONE))
            return false;
        window = OpenWindowTags(nullptr, WA_Left, 5, WA_Top, 6, WA_Width, 400, WA_Height, 300, WA_IDCMP,
                                IDCMP_GADGETUP | IDCMP_GADGETDOWN | IDCMP_MENUPICK | IDCMP_CLOSEWINDOW | IDCMP_RAWKEY |
                                    IDCMP_VANILLAKEY | IDCMP_REFRESHWINDOW | IDCMP_MOUSEBUTTONS,
                                WA_Flags, WFLG_DRAGBAR | WFLG_CLOSEGADGET | WFLG_ACTIVATE | WFLG_HASZOOM, WA_Gadgets,
                                glist, WA_Title, "Demo", WA_CustomScreen, screen, TAG_DONE);
        if (!window)
            return false;
        SetMenuStrip(window, menus);
        GT_RefreshWindow(window, nullptr);
        return true;
    }

    void TearDown() override
    {
        if (window) {
            // The strip comes off and the window closes before the menus and gadgets it uses are
            // freed. The calls below also run after a Build that stopped early, with null in the
            // members it did not reach.
            ClearMenuStrip(window);
            CloseWindow(window);
        }
        FreeMenus(menus);
        FreeGadgets(glist);
        FreeVisualInfo(visualInfo);
        UnlockPubScreen(nullptr, screen);
        Testing_ResetDisplay();
    }

    // The next message, waiting for the script to produce it; copied and
    // replied as the program's loops do.
    IntuiMessage NextMessage()
    {
        // The port is asked before waiting, because one signal can stand for several messages;
        // waiting first could sleep while one is queued. After waking, the port is asked again,
        // since a signal does not promise a message.
        IntuiMessage* message;
        while (!(message = GT_GetIMsg(window->UserPort)))
            Wait(1UL << window->UserPort->mp_SigBit);
        IntuiMessage copy = *message;
        GT_ReplyIMsg(message);
        return copy;
    }
};

}  // namespace demo

using demo::DemoWindow;
