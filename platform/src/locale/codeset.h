// Text conversion for the files other systems wrote: catalogs and icons hold
// 8-bit Latin-1 text, the program works in UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// IANA MIBenum numbers of the code sets a catalog names (0 = the Amiga
// default, Latin-1).
inline constexpr unsigned long CodeSetDefault = 0;
inline constexpr unsigned long CodeSetLatin1 = 4;
inline constexpr unsigned long CodeSetUtf8 = 106;

bool IsValidUtf8(std::string_view text);
std::string Latin1ToUtf8(std::string_view text);

// UTF-8 text as Latin-1, or nullopt when it holds a character Latin-1 lacks
// (or is no valid UTF-8).
std::optional<std::string> Utf8ToLatin1(std::string_view text);

// Text of an unknown 8-bit origin as UTF-8: kept when it already is valid
// UTF-8, else read as Latin-1.
std::string AsUtf8(std::string_view text);

// Text of a catalog in the code set it declares, as UTF-8.
std::string CatalogTextToUtf8(std::string_view text, unsigned long codeSet);

}  // namespace platform
