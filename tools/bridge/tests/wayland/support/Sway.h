// A headless sway for the bridge's and the picker's tests and the bridge's
// benchmark, in a runtime directory of its own. sway refuses to run as
// root: then it runs as nobody, in a directory nobody owns; the programs
// under test connect to its socket by its path (WAYLAND_DISPLAY may be
// absolute).
#pragma once

#include "support/Processes.h"

#include <string>

namespace bridgetest {

class Sway {
public:
    // xwayland: with an Xwayland server for X11 programs, open to this user.
    explicit Sway(bool xwayland = false);
    ~Sway();
    Sway(const Sway&) = delete;
    Sway& operator=(const Sway&) = delete;

    // The compositor's socket, empty until it listens.
    std::string Socket() const;
    // Its IPC socket (SWAYSOCK), empty until it listens.
    std::string IpcSocket() const;
    // The Xwayland server's display (":1"), empty without one.
    std::string XDisplay() const { return xDisplay; }
    // Ends the compositor at once, as a crash would.
    void Kill();

private:
    std::string directory;
    std::string runtime;
    std::string xDisplay;
    Running server;
    std::string Named(const std::string& prefix, const std::string& suffix) const;
};

}  // namespace bridgetest
