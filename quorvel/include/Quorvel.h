// Quorvel: the shared GUI and system helpers of Vorbix, one header per concern.
#pragma once

#include <Lumbrel.h>

#if __has_include("quorvel/Libraries.h")
#include "quorvel/Libraries.h"
#endif
#if __has_include("quorvel/Requesters.h")
#include "quorvel/Requesters.h"
#endif
#if __has_include("quorvel/StringRequester.h")
#include "quorvel/StringRequester.h"
#endif
#include "quorvel/ListView.h"
#if __has_include("quorvel/ToolTypes.h")
#include "quorvel/ToolTypes.h"
#endif
#if __has_include("quorvel/FileRequesters.h")
#include "quorvel/FileRequesters.h"
#endif
#include "quorvel/Colour.h"
#include "quorvel/Utilities.h"
