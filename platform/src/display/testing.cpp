// The display's test hooks: scripted input and dump of the headless display,
// failures of creation calls, missing fonts, another screen size.
#include "display/headless/dump.h"
#include "display/headless/headless.h"
#include "intuition/internal.h"
#include "platform/testing/display.h"

using platform::gui::Hooks;

void Testing_SetDisplayScript(const char* script)
{
    platform::display::headless::DumpSetEcho(false);
    // A null script counts as an empty text, which holds no commands.
    platform::display::headless::SetScript(script ? script : "", "a test");
}

std::string Testing_DisplayDump() { return platform::display::headless::DumpText(); }

// The number is a countdown for FailNow: 0 means no failure, 1 fails the next call, and 3 lets two
// calls pass and fails the third, after which it stands at 0 and calls succeed again.
void Testing_FailWindow(ULONG nth) { Hooks().window = nth; }
void Testing_FailGadget(ULONG nth) { Hooks().gadget = nth; }
void Testing_FailContext(ULONG nth) { Hooks().context = nth; }
void Testing_FailMenus(ULONG nth) { Hooks().menus = nth; }
void Testing_FailVisualInfo(ULONG nth) { Hooks().visualInfo = nth; }

void Testing_RemoveFont(const char* name)
{
    // Names add up over calls until Testing_ResetDisplay empties the list.
    if (name)
        Hooks().removedFonts.emplace_back(name);
}

void Testing_SetScreenSize(int width, int height)
{
    Hooks().screenWidth = width;
    Hooks().screenHeight = height;
    platform::gui::Workbench();
}

void Testing_ResetDisplay()
{
    // Assigning a fresh value clears the countdowns, fonts and screen size together.
    Hooks() = {};
    platform::display::headless::SetScript("", "a test");
    platform::display::headless::DumpReset();
    platform::display::headless::DumpSetEcho(false);
}
