// The FLTK window of vorbix-ed.
#pragma once

#include <string>

namespace ed {

// Edits the file (an empty, unnamed text when path is empty) until the
// person quits; returns the exit code.
int runEditorWindow(const std::string& path);

}  // namespace ed
