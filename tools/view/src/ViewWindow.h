// The FLTK window of vorbix-view.
#pragma once

#include "Document.h"
#include "MappedFile.h"

#include <string>

namespace view {

// Shows the document until the person closes the window; returns the exit
// code (non-zero with a message on standard error when no display is
// reachable). A text is decoded while the window shows: its characters lie
// in file, which lets go of what has been decoded.
int RunViewWindow(const std::string& path, const Document& document, const MappedFile& file);

}  // namespace view
