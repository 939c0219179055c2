// A GadTools window on the FLTK display for the window tests: the public
// screen and its visual info taken as a test begins, the window opened at
// 40,40 with the gadgets the test made, and everything given back as the
// test ends.
#pragma once

#include "platform/gadtools.h"
#include "platform/intuition.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace xtest {

class GadgetWindowTest : public ::testing::Test {
protected:
    // The FLTK display's public screen and its visual info.
    void LockScreen()
    {
        setenv("VORBIX_DISPLAY", "fltk", 1);
        screen = LockPubScreen(nullptr);
        ASSERT_NE(screen, nullptr);
        visualInfo = GetVisualInfo(screen, TAG_DONE);
    }
    // The window of that inner size and title with the gadgets, active, with
    // a drag bar and a close gadget, its gadgets drawn.
    void OpenWindow(ULONG innerWidth, ULONG innerHeight, const char* title, ULONG idcmp)
    {
        window = OpenWindowTags(nullptr, WA_Left, 40, WA_Top, 40, WA_InnerWidth, innerWidth, WA_InnerHeight,
                                innerHeight, WA_Gadgets, gadgets, WA_Title, title, WA_Flags,
                                WFLG_ACTIVATE | WFLG_DRAGBAR | WFLG_CLOSEGADGET, WA_IDCMP, idcmp, TAG_DONE);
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

    Screen* screen = nullptr;
    APTR visualInfo = nullptr;
    Gadget* gadgets = nullptr;
    Window* window = nullptr;
};

}  // namespace xtest
