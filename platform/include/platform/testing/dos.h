// dos's test hooks.
#pragma once

#include "platform/types.h"
