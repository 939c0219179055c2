// A headless sway for the bridge's tests and benchmark, in a runtime
// directory of its own. sway refuses to run as root: then it runs as
// nobody, in a directory nobody owns; the programs under test connect to
// its socket by its path (WAYLAND_DISPLAY may be absolute).
#pragma once

#include "support/Processes.h"

#include <string>

namespace bridgetest {

class Sway {
public:
    Sway();
    ~Sway();
    Sway(const Sway&) = delete;
    Sway& operator=(const Sway&) = delete;

    // The compositor's socket, empty until it listens.
    std::string Socket() const;
    // Ends the compositor at once, as a crash would.
    void Kill();

private:
    std::string directory;
    std::string runtime;
    Running server;
};

}  // namespace bridgetest
