// Texts in FLTK's label syntax. GadTools marks a shortcut letter with an
// underscore before it; FLTK underlines the letter after an '&' and reads
// '@' as the start of a symbol, so both are doubled where they are meant
// literally.
#pragma once

#include <string>
#include <string_view>

namespace platform::display::fltk {

// The label as FLTK should draw it, the letter after the mark underlined;
// mark 0 means the label marks no letter.
std::string ToolkitLabel(std::string_view label, char mark);

// The letter the mark selects, in lower case, or 0 when there is none.
char ShortcutLetter(std::string_view label, char mark);

}  // namespace platform::display::fltk
