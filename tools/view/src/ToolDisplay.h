// Opening the X display for the host tools, with a clear message and a
// non-zero result instead of FLTK's own exit when no display is reachable.
#pragma once

namespace view {

// Opens the display; false (after a message on standard error naming the
// program) when none is reachable.
bool OpenToolDisplay(const char* program);

}  // namespace view
