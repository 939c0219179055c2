// The FLTK window of vorbix-view.
#pragma once

#include "Document.h"

#include <string>

namespace view {

// Shows the document until the person closes the window; returns the exit
// code (non-zero with a message on standard error when no display is reachable).
int runViewWindow(const std::string& path, const Document& document);

}  // namespace view
