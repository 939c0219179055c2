// The STRING target of X11 selections is ISO-8859-1 (ICCCM); the clip
// conversions speak UTF-8. These two cover that last step.
#pragma once

#include <string>
#include <string_view>

namespace bridge {

// ISO-8859-1 for UTF-8 text: characters beyond U+00FF become '?'; bytes
// that are no UTF-8 pass unchanged.
std::string Latin1FromUtf8(std::string_view utf8);
std::string Utf8FromLatin1(std::string_view latin1);

}  // namespace bridge
