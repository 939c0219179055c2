// The STRING target of X11 selections is ISO-8859-1 (ICCCM); the clip
// conversions speak UTF-8. These two cover that last step.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace bridge {

// Rewrites UTF-8 text as ISO-8859-1 in place, characters beyond U+00FF as
// '?': the length of the result. Bytes that are no UTF-8 stay unchanged.
std::size_t Latin1InPlace(std::span<std::uint8_t> text);
std::string Utf8FromLatin1(std::string_view latin1);

}  // namespace bridge
