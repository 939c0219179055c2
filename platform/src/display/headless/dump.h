// The headless display's dump: a text of what a person would have seen,
// written as it happens to the VORBIX_DUMP file or stdout, and kept in
// memory for tests.
#pragma once

#include "display/backend.h"

#include <string>

namespace platform::display::headless {

// Adds lines to the dump (each ends with a newline).
void DumpWrite(const std::string& text);
std::string DumpText();
// Where the dump goes besides memory: the VORBIX_DUMP file, else stdout
// unless toStdout is false.
void DumpSetEcho(bool toStdout);
void DumpReset();

// A window as it looks: title, gadgets with their labels and contents,
// non-empty list rows, menus and drawn texts.
std::string DescribeWindow(const Window* window);
std::string DescribeRequest(const EasyRequestModel& request);

}  // namespace platform::display::headless
