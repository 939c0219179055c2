// The desktop bridge as the other programs see it: whether one runs for the
// display, and starting one when none does. A running bridge holds a lock
// file named after its display in the private runtime directory (T:), so
// that any backend of it (X11, Wayland) is found the same way.
#pragma once

#include <platform/hostio.h>

#include <string>

namespace clip {

// Whether a desktop is there for a bridge: $WAYLAND_DISPLAY or $DISPLAY set.
bool DisplayPresent();

// Whether a bridge runs for one of the displays of the environment.
bool BridgeRunning();

// Starts vorbix-bridge when a display is there and no bridge runs: the one
// beside the running program, else the one on PATH, run directly (never
// through a shell). It waits, a few seconds at most, until the bridge has
// taken the display or given up. Whether a bridge runs afterwards.
// VORBIX_START_BRIDGE=0 in the environment turns this off.
bool StartBridgeIfNeeded();

// The lock the bridge holds while it serves display (as the environment
// names it: ":0", "wayland-0"); an invalid descriptor, with a sentence in
// error, when it cannot be made or another process holds it (then
// heldByAnother, when given, is set).
platform::host::FileDescriptor HoldBridgeLock(const std::string& display, std::string& error,
                                              bool* heldByAnother = nullptr);

// A file of a program for one display in the private runtime directory:
// T:<program>-<display><suffix>, the display's name made safe for a file
// name; empty when T: does not resolve.
std::string DisplayRuntimePath(const char* program, const std::string& display, const char* suffix);

// The unit the bridge bridges: CLIPUNIT of its icon, as the history reads it; 0 without one.
unsigned BridgeClipUnit();

// A program of our own that is not on PATH, such as a window program in
// libexec: named name beside the running program (as in the build), else
// at fromHere, a path relative to the running program's directory (where
// it is installed).
std::string OwnProgram(const char* name, const char* fromHere);

}  // namespace clip
