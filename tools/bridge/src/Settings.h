// The bridge's settings: the tool types of its own icon,
// PROGDIR:vorbix-bridge.info, made from the installed template on the first
// start, as Amiga programs keep theirs.
#pragma once

#include <platform/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bridge {

struct Settings {
    ULONG unit = 0;                        // CLIPUNIT
    ULONG history = 0;                     // HISTORY: units U..U+n-1 keep the last n copies
    bool followPrimary = false;            // PRIMARY=YES
    std::uint64_t maxBytes = 64ull << 20;  // MAXSIZE
    bool skipSecrets = true;               // SECRETS=SKIP (KEEP stores them)
};

// The tool types as the template holds them, and as a missing icon is made.
extern const char* const DefaultToolTypes[];

// The settings of a tool-type array; each value it cannot read keeps its
// default and adds a sentence to warnings.
Settings SettingsFromToolTypes(CONST_STRPTR const* toolTypes, std::vector<std::string>& warnings);

// A size with an optional K, M or G (1024-based): "64M", "1048576".
std::optional<std::uint64_t> ParseSize(std::string_view text);

// The settings in PROGDIR:vorbix-bridge.info, writing the icon first when
// it is missing.
Settings LoadSettings(std::vector<std::string>& warnings);

}  // namespace bridge
