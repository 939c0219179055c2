/*
 * Makes sample data and reads or writes units and the bridge's icon for the tests; a unit that
 * cannot be read gives the same empty result as one without a clip.
 */
#include "BridgeClips.h"

#include <clip/Conversions.h>
#include <clip/Units.h>
#include <platform/icon.h>

namespace bridgetest {

std::string SampleText(std::size_t size)
{
    std::string text;
    for (std::size_t index = 0; text.size() < size; ++index)
        text += "row " + std::to_string(index) + " ✓ héllo\n";
    text.resize(size);
    return text;
}

std::string SamplePpm()
{
    // The length is given because the pixels contain zero bytes: 3 x 2 pixels of 3 bytes are 18.
    return "P6\n3 2\n255\n" + std::string("\xff\0\0\0\xff\0\0\0\xff\xff\xff\xff\0\0\0\x80\x80\x80", 18);
}

std::vector<std::uint8_t> UnitClip(int unit)
{
    std::string error;
    std::optional<clip::UnitClip> clip = clip::ReadUnit(unit, 256 << 20, error);
    return clip ? clip->bytes : std::vector<std::uint8_t>();
}

std::string UnitText(int unit)
{
    std::string error;
    return clip::Utf8FromTextClip(UnitClip(unit), error).value_or("");
}

bool WriteBridgeToolTypes(std::vector<const char*> toolTypes)
{
    // The tool types are an array ended by a null pointer, as C code expects.
    toolTypes.push_back(nullptr);
    DiskObject* icon = GetDefDiskObject(WBTOOL);
    icon->do_ToolTypes = const_cast<STRPTR*>(toolTypes.data());
    const bool written = PutDiskObject("PROGDIR:vorbix-bridge", icon);
    FreeDiskObject(icon);
    return written;
}

}  // namespace bridgetest
