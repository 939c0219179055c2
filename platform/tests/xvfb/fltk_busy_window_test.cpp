// A window on the FLTK display while its task runs a command synchronously:
// it is drawn again when uncovered, and the clicks and keys given meanwhile
// are dropped rather than delivered once the command has ended. Clicks go
// through the X server (xdotool); without a display or xdotool the test is
// skipped (77). The window as drawn during the command is left beside the
// test as fltk_busy_window.ppm.
#include "platform/dos.h"
#include "platform/gadtools.h"
#include "support/x_windows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int Skipped = 77;
constexpr const char* Title = "Busy test";

using namespace std::chrono_literals;

using xtest::Has;

class FltkBusyWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY") || !Has("xdotool")) {
            std::fprintf(stderr, "skipped: needs DISPLAY and xdotool\n");
            std::exit(Skipped);
        }
        setenv("VORBIX_DISPLAY", "fltk", 1);
        screen = LockPubScreen(nullptr);
        ASSERT_NE(screen, nullptr);
        visualInfo = GetVisualInfo(screen, TAG_DONE);
        Gadget* last = CreateContext(&gadgets);
        NewGadget button{20, 20, 120, 24, "Press", nullptr, 1, PLACETEXT_IN, visualInfo, nullptr};
        ASSERT_NE(CreateGadget(BUTTON_KIND, last, &button, TAG_DONE), nullptr);
        window = OpenWindowTags(nullptr, WA_Left, 40, WA_Top, 40, WA_InnerWidth, 300, WA_InnerHeight, 200, WA_Gadgets,
                                gadgets, WA_Title, Title, WA_Flags, WFLG_ACTIVATE | WFLG_DRAGBAR | WFLG_CLOSEGADGET,
                                WA_IDCMP, IDCMP_GADGETUP | IDCMP_VANILLAKEY | IDCMP_MOUSEBUTTONS | IDCMP_CLOSEWINDOW,
                                TAG_DONE);
        ASSERT_NE(window, nullptr);
        GT_RefreshWindow(window, nullptr);
    }
    void TearDown() override
    {
        if (window)
            CloseWindow(window);
        FreeGadgets(gadgets);
        FreeVisualInfo(visualInfo);
        UnlockPubScreen(nullptr, screen);
    }

    // Lets the window take input for a while, as an idle program does; the
    // classes of the messages that came.
    std::vector<ULONG> Idle(std::chrono::milliseconds time)
    {
        std::vector<ULONG> classes;
        BYTE bit = AllocSignal(-1);
        Task* task = FindTask(nullptr);
        std::thread timer([&] {
            std::this_thread::sleep_for(time);
            Signal(task, 1UL << bit);
        });
        const ULONG port = 1UL << window->UserPort->mp_SigBit;
        while (!(Wait(port | (1UL << bit)) & (1UL << bit)))
            while (IntuiMessage* message = GT_GetIMsg(window->UserPort)) {
                classes.push_back(message->Class);
                GT_ReplyIMsg(message);
            }
        timer.join();
        FreeSignal(bit);
        while (IntuiMessage* message = GT_GetIMsg(window->UserPort)) {
            classes.push_back(message->Class);
            GT_ReplyIMsg(message);
        }
        return classes;
    }

    Screen* screen = nullptr;
    APTR visualInfo = nullptr;
    Gadget* gadgets = nullptr;
    Window* window = nullptr;
};

TEST_F(FltkBusyWindow, IsDrawnAndDropsInputWhileACommandRuns)
{
    Idle(800ms);
    const std::string id = xtest::FindWindow(Title);
    ASSERT_FALSE(id.empty()) << "the window did not appear";
    const unsigned long xWindow = std::stoul(id);
    const xtest::Picture idle = xtest::Photograph(xWindow);
    ASSERT_GT(idle.width, 0);

    xtest::Picture busy;
    std::thread user([&] {
        std::this_thread::sleep_for(500ms);
        std::system(("xdotool mousemove --sync --window " + id + " 80 32 click 1 key x").c_str());
        xtest::CoverAndUncover(xWindow);
        std::this_thread::sleep_for(700ms);
        busy = xtest::Photograph(xWindow);
    });
    EXPECT_EQ(SystemTags("sleep 2.5", TAG_DONE), 0);
    user.join();
    xtest::SavePicture(busy, "fltk_busy_window.ppm");

    EXPECT_TRUE(busy == idle) << "the window was not drawn again while the command ran";
    EXPECT_EQ(Idle(800ms), std::vector<ULONG>{}) << "input given during the command was delivered";

    std::system(("xdotool mousemove --sync --window " + id + " 80 32 click 1").c_str());
    EXPECT_EQ(Idle(800ms), std::vector<ULONG>{IDCMP_GADGETUP}) << "the window takes input again";
}

}  // namespace
