// The emulated devices, by name.
#include "exec/internal.h"

#include <cstring>

namespace platform {

DeviceDriver* FindDeviceDriver(const char* /*name*/)
{
    return nullptr;
}

}  // namespace platform
