// Windows, gadgets and menus made from tables on the headless display, the
// failure hooks, and scripted input arriving as IntuiMessages.
#include "support/demo_window.h"

#include <string>
#include <vector>

namespace {

using namespace demo;

// Drives window, gadget and menu calls through the demo fixture and looks at the structures, the
// messages and the display's dump that result. Each test calls Build itself, so that it can set a
// script or arm a failure hook beforehand. Scripted lines then arrive one after another through
// NextMessage. Tests that close the window or free gadgets early reset the member, because
// TearDown releases what it finds there.
TEST_F(DemoWindow, TablesBecomeAWindowWithGadgetsAndMenus)
{
    ASSERT_TRUE(Build());
    // The top border is the screen's border plus the height of its font plus one: a border of 2
    // and a font of 8 would give 11.
    EXPECT_EQ(window->BorderTop, screen->WBorTop + screen->Font->ta_YSize + 1);
    EXPECT_EQ(window->Width, 400);
    ASSERT_NE(window->UserPort, nullptr);
    EXPECT_EQ(button->UserData, HandlerA);
    // CreateContext puts a gadget of its own at the head of the list, so the button is the second
    // one.
    EXPECT_EQ(glist->NextGadget, button);

    MenuItem* load = ItemAddress(menus, FULLMENUNUM(0, 0, NOSUB));
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(GTMENUITEM_USERDATA(load), HandlerA);
    EXPECT_EQ(load->Command, 'L');
    EXPECT_TRUE(load->Flags & COMMSEQ);
    // Item 1 is the bar, which can be addressed like other items but has no text.
    EXPECT_FALSE(ItemAddress(menus, FULLMENUNUM(0, 1, NOSUB))->Flags & ITEMTEXT);
    EXPECT_EQ(GTMENUITEM_USERDATA(ItemAddress(menus, FULLMENUNUM(1, 0, 0))), HandlerA);
    EXPECT_EQ(ItemAddress(menus, MENUNULL), nullptr);
    EXPECT_EQ(ItemAddress(menus, FULLMENUNUM(0, 9, NOSUB)), nullptr);

    GT_SetGadgetAttrs(display, window, nullptr, GTTX_Text, "Transfer complete.", TAG_DONE);
    // The dump is taken after closing and must still show the window, with the status text set
    // last. Clearing the member keeps TearDown from closing the window a second time.
    CloseWindow(window);
    window = nullptr;
    std::string dump = Testing_DisplayDump();
    EXPECT_NE(dump.find("window \"Demo\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("button \"_View Clip\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("0: \"one\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("2: \"three\""), std::string::npos) << dump;
    EXPECT_EQ(dump.find("1: \"\""), std::string::npos) << "empty rows are not shown\n" << dump;
    EXPECT_NE(dump.find("text \"Status:\": \"Transfer complete.\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"Load...\" [L] --- \"Quit\" [Q]"), std::string::npos) << dump;
}

TEST_F(DemoWindow, FailureHooksFailEachCreationStep)
{
    // The lambdas capture nothing and so convert to plain function pointers; each hook is armed
    // only when its own case begins.
    struct Case {
        const char* what;
        void (*arm)();
    } cases[] = {
        {"context", [] { Testing_FailContext(1); }},
        {"third gadget", [] { Testing_FailGadget(3); }},
        {"menus", [] { Testing_FailMenus(1); }},
        {"window", [] { Testing_FailWindow(1); }},
    };
    for (const Case& failure : cases) {
        failure.arm();
        EXPECT_FALSE(Build()) << failure.what;
        EXPECT_EQ(window, nullptr) << failure.what;
        // What Build made before it stopped is freed here, since the next Build overwrites both
        // members. Setting them to null also keeps TearDown from freeing the same things again.
        FreeMenus(menus);
        menus = nullptr;
        FreeGadgets(glist);
        glist = nullptr;
    }
    // SetUp already has its visual info, so this hook is tried with a direct call. The Build after
    // it works with the one from SetUp and finds no hook still armed.
    Testing_FailVisualInfo(1);
    EXPECT_EQ(GetVisualInfo(screen, TAG_DONE), nullptr);
    EXPECT_TRUE(Build()) << "each hook fails once";
}

TEST_F(DemoWindow, ScriptedInputArrivesAsMessages)
{
    // After the comment come eight lines for eight messages. The line with two menu picks gives
    // one message, whose code is the first pick.
    Testing_SetDisplayScript("# one event a line\n"
                             "gadget \"View Clip\"\n"
                             "gadget \"Clip List:\" 2\n"
                             "type #2 123456789\n"
                             "key v\n"
                             "rawkey help\n"
                             "menu PROJECT/Quit\n"
                             "menu 0/0 EXTRA/Tools/Hammer\n"
                             "close\n");
    ASSERT_TRUE(Build());
    struct Expected {
        ULONG messageClass;
        UWORD code;
        Gadget* gadget;
    };
    const Expected expected[] = {
        {IDCMP_GADGETUP, 0, button},
        {IDCMP_GADGETUP, 2, listView},
        {IDCMP_GADGETUP, 13, field},
        {IDCMP_VANILLAKEY, 'v', nullptr},
        {IDCMP_RAWKEY, RAWKEY_HELP, nullptr},
        {IDCMP_MENUPICK, FULLMENUNUM(0, 2, NOSUB), nullptr},
        {IDCMP_MENUPICK, FULLMENUNUM(0, 0, NOSUB), nullptr},
        {IDCMP_CLOSEWINDOW, 0, nullptr},
    };
    for (const Expected& want : expected) {
        IntuiMessage message = NextMessage();
        EXPECT_EQ(message.Class, want.messageClass);
        EXPECT_EQ(message.Code, want.code);
        EXPECT_EQ(message.IDCMPWindow, window);
        if (want.gadget) {
            EXPECT_EQ(message.IAddress, want.gadget);
        }
    }
    // 99 is not a row, so a call that stored nothing could not pass for a result. The return value
    // counts the attributes that were filled in.
    ULONG selected = 99;
    STRPTR text = nullptr;
    EXPECT_EQ(GT_GetGadgetAttrs(listView, window, nullptr, GTLV_Selected, &selected, TAG_DONE), 1);
    EXPECT_EQ(selected, 2u);
    GT_GetGadgetAttrs(field, window, nullptr, GTST_String, &text, TAG_DONE);
    EXPECT_STREQ(text, "12345") << "GTST_MaxChars 5 keeps five characters";
    EXPECT_STREQ(static_cast<StringInfo*>(field->SpecialInfo)->Buffer, "12345");

    MenuItem* first = ItemAddress(menus, FULLMENUNUM(0, 0, NOSUB));
    // This has to be fatal: ItemAddress gives null for MENUNULL, and GTMENUITEM_USERDATA would
    // then read through it.
    ASSERT_NE(first->NextSelect, MENUNULL) << "the second pick follows through NextSelect";
    EXPECT_EQ(GTMENUITEM_USERDATA(ItemAddress(menus, first->NextSelect)), HandlerA);
    EXPECT_EQ(ItemAddress(menus, first->NextSelect), ItemAddress(menus, FULLMENUNUM(1, 0, 0)));
}

TEST_F(DemoWindow, ClassesNotAskedForAreDropped)
{
    Testing_SetDisplayScript("key x\nrawkey help\nclose\n");
    ASSERT_TRUE(Build());
    // The classes are cut down before the first message is fetched, so the two key lines leave
    // nothing behind and the close is the first to arrive.
    ModifyIDCMP(window, IDCMP_CLOSEWINDOW);
    EXPECT_EQ(NextMessage().Class, IDCMP_CLOSEWINDOW);
}

TEST_F(DemoWindow, ZoomSwitchesToTheZoomBoxAndBack)
{
    ASSERT_TRUE(Build());
    CloseWindow(window);
    // The zoom box is given as left, top, width and height.
    const WORD zoom[4] = {200, 0, 300, 25};
    window = OpenWindowTags(nullptr, WA_Left, 10, WA_Top, 20, WA_Width, 500, WA_Height, 300, WA_Zoom, zoom, WA_Flags,
                            WFLG_HASZOOM | WFLG_DRAGBAR, WA_Title, "Z", TAG_DONE);
    ASSERT_NE(window, nullptr);
    // Each call swaps the two boxes: the first goes to 200, 0 with 300 by 25, the second back to
    // left edge 10 and width 500, and WFLG_ZOOMED tells which one is in use.
    ZipWindow(window);
    EXPECT_EQ(window->LeftEdge, 200);
    EXPECT_EQ(window->TopEdge, 0);
    EXPECT_EQ(window->Width, 300);
    EXPECT_EQ(window->Height, 25);
    EXPECT_TRUE(window->Flags & WFLG_ZOOMED);
    ZipWindow(window);
    EXPECT_EQ(window->LeftEdge, 10);
    EXPECT_EQ(window->Width, 500);
    EXPECT_FALSE(window->Flags & WFLG_ZOOMED);
}

TEST_F(DemoWindow, ActiveWindowFollowsOpeningAndClosing)
{
    ASSERT_TRUE(Build());
    Window* second =
        OpenWindowTags(nullptr, WA_Title, "Second", WA_Flags, WFLG_ACTIVATE, WA_IDCMP, IDCMP_GADGETUP, TAG_DONE);
    ASSERT_NE(second, nullptr);
    // The library's base is the IntuitionBase structure itself, with LibNode at its start, hence
    // the cast. Its fields are read between LockIBase and UnlockIBase, and the lock is given back
    // before CloseWindow, which changes the active window.
    auto* base = reinterpret_cast<struct IntuitionBase*>(OpenLibrary("intuition.library", 50));
    ASSERT_NE(base, nullptr);
    ULONG lock = LockIBase(0);
    EXPECT_EQ(base->ActiveWindow, second);
    UnlockIBase(lock);
    // The second window is not a member of the fixture, so it must be closed here; the first then
    // has to become active again.
    CloseWindow(second);
    lock = LockIBase(0);
    EXPECT_EQ(base->ActiveWindow, window);
    EXPECT_EQ(base->ActiveScreen, screen);
    UnlockIBase(lock);
    CloseLibrary(&base->LibNode);
}

using DemoWindowDeathTest = DemoWindow;

// The alias gives this suite a name ending in DeathTest, which GoogleTest runs ahead of the other
// suites.
TEST_F(DemoWindowDeathTest, RunEndsWhenTheScriptEndsOrNamesNothing)
{
    // In this style the child starts the test program afresh and runs only this test up to the
    // statement, instead of going on from a fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In turn, the script has no line left while the program waits, names a gadget that does not
    // exist, and answers a requester when none is open. Each must end the process with code 70
    // instead of leaving it waiting.
    const char* scripts[] = {"", "gadget \"No Such Button\"\n", "answer YES\n"};
    for (const char* script : scripts) {
        EXPECT_EXIT(
            {
                Testing_SetDisplayScript(script);
                Build();
                NextMessage();
            },
            ::testing::ExitedWithCode(70), "headless display")
            << script;
    }
}

}  // namespace
