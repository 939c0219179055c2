// What the bridge's tests do with units and settings on either desktop:
// sample texts, the unit's clip as bytes or text, the bridge's tool types.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bridgetest {

// Rows of text with characters beyond Latin-1, cut to size bytes.
std::string SampleText(std::size_t size);
// A 3x2 picture of six colours, as a binary PPM.
std::string SamplePpm();
// The unit's clip (empty when it holds none), and its text as UTF-8.
std::vector<std::uint8_t> UnitClip(int unit = 0);
std::string UnitText(int unit = 0);
// Writes the bridge's icon, PROGDIR:vorbix-bridge.info, with the tool types.
bool WriteBridgeToolTypes(std::vector<const char*> toolTypes);

}  // namespace bridgetest
