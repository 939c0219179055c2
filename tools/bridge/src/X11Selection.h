// The selection backend for X11 (and XWayland): XCB with XFixes for owner
// changes, INCR both ways, the clipboard-manager convention, and one bridge
// per display, told by the owner of a selection named after the screen.
#pragma once

#include "SelectionBackend.h"

#include <memory>
#include <string>

namespace bridge {

struct X11Options {
    std::string display;          // empty: $DISPLAY
    bool watchPrimary = false;    // also report owner changes of PRIMARY
    bool manageClipboard = true;  // answer SAVE_TARGETS as CLIPBOARD_MANAGER
};

enum class X11Start { Started, AlreadyRunning, NoDisplay, Failed };

struct X11Opened {
    X11Start status = X11Start::Failed;
    std::unique_ptr<SelectionBackend> backend;  // when Started
    std::string message;                        // what went wrong, otherwise
};

X11Opened OpenX11Selections(SelectionListener& listener, const X11Options& options);

enum class X11Quit { Ended, NoneRunning, NoDisplay, StillRunning };

// Asks the bridge running on the display to end and waits for it.
X11Quit QuitX11Bridge(const std::string& display, std::chrono::milliseconds wait);

}  // namespace bridge
