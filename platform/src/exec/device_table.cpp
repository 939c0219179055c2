// The emulated devices, by name.
#include "clipboard/device.h"
#include "exec/internal.h"

#include <cstring>

namespace platform {

DeviceDriver* FindDeviceDriver(const char* name)
{
    if (std::strcmp(name, "clipboard.device") == 0)
        return ClipboardDriver();
    return nullptr;
}

}  // namespace platform
