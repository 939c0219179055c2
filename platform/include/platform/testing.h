// Test hooks of the platform: fault injection, captured command runs,
// scripted input. Compiled in, inert until a test switches one on.
#pragma once

#include "platform/testing/clipboard.h"
#include "platform/testing/display.h"
#include "platform/testing/dos.h"
#include "platform/testing/exec.h"
