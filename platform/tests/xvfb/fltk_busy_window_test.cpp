// A window on the FLTK display while its task runs a command synchronously:
// it is drawn again when uncovered, and the clicks and keys given meanwhile
// are dropped rather than delivered once the command has ended. Clicks go
// through the X server (xdotool); without a display or xdotool the test is
// skipped (77). The window as drawn during the command is left beside the
// test as fltk_busy_window.ppm.
#include "platform/dos.h"
#include "platform/gadtools.h"
#include "support/gadget_window.h"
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

class FltkBusyWindow : public xtest::GadgetWindowTest {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY") || !Has("xdotool")) {
            std::fprintf(stderr, "skipped: needs DISPLAY and xdotool\n");
            std::exit(Skipped);
        }
        ASSERT_NO_FATAL_FAILURE(LockScreen());
        Gadget* last = CreateContext(&gadgets);
        NewGadget button{20, 20, 120, 24, "Press", nullptr, 1, PLACETEXT_IN, visualInfo, nullptr};
        ASSERT_NE(CreateGadget(BUTTON_KIND, last, &button, TAG_DONE), nullptr);
        OpenWindow(300, 200, Title, IDCMP_GADGETUP | IDCMP_VANILLAKEY | IDCMP_MOUSEBUTTONS | IDCMP_CLOSEWINDOW);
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
