// The bridge's icon with the tool types that set the clipboard's history,
// written where the device reads it (PROGDIR:vorbix-bridge.info).
#pragma once

#include "platform/icon.h"

#include <string>
#include <vector>

namespace historytest {

// Writes the icon with these tool types ("CLIPUNIT=0", "HISTORY=4", ...).
inline bool WriteBridgeIcon(const std::vector<std::string>& toolTypes)
{
    DiskObject* icon = GetDefDiskObject(WBTOOL);
    if (!icon)
        return false;
    std::vector<STRPTR> array;
    for (const std::string& toolType : toolTypes)
        array.push_back(const_cast<STRPTR>(toolType.c_str()));
    array.push_back(nullptr);
    icon->do_ToolTypes = array.data();
    const bool written = PutDiskObject("PROGDIR:vorbix-bridge", icon);
    FreeDiskObject(icon);
    return written;
}

// A history of length units from clipUnit.
inline bool WriteHistory(int clipUnit, int length)
{
    return WriteBridgeIcon({"CLIPUNIT=" + std::to_string(clipUnit), "HISTORY=" + std::to_string(length)});
}

}  // namespace historytest
