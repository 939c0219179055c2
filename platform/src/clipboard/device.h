// clipboard.device's driver, for the table of devices.
#pragma once

#include "exec/internal.h"

namespace platform {

DeviceDriver* ClipboardDriver();

}  // namespace platform
