// The selection backend for Wayland compositors with a data-control
// protocol (KDE Plasma, Sway, Hyprland, river, labwc, niri...): one bridge
// per Wayland display, told by a lock file in the runtime directory.
#pragma once

#include "SelectionBackend.h"

#include <chrono>
#include <memory>
#include <string>

namespace bridge {

struct WaylandOptions {
    bool watchPrimary = false;  // also report new offers of the primary selection
    bool keepSecrets = false;   // a secret that left the clipboard may be offered again
};

enum class WaylandStart { Started, AlreadyRunning, NoDisplay, NoDataControl, Failed };

struct WaylandOpened {
    WaylandStart status = WaylandStart::Failed;
    std::unique_ptr<SelectionBackend> backend;  // when Started
    std::string protocol;                       // the data-control global in use
    std::string message;                        // what went wrong, otherwise
};

WaylandOpened OpenWaylandSelections(SelectionListener& listener, const WaylandOptions& options);

enum class WaylandQuit { Ended, NoneRunning, NoDisplay, StillRunning };

// Asks the bridge running on the Wayland display to end and waits for it.
WaylandQuit QuitWaylandBridge(std::chrono::milliseconds wait);

}  // namespace bridge
