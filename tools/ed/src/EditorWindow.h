// The FLTK window of vorbix-ed.
#pragma once

#include <string>

namespace ed {

// Edits the file (an empty, unnamed text when path is empty) until the
// person quits; returns the exit code.
int RunEditorWindow(const std::string& path);

}  // namespace ed
