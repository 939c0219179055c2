// The headless display: windows and gadgets exist only as data, input comes
// from a script, and a dump records what a person would have seen.
#pragma once

#include "display/backend.h"

namespace platform::display {

extern const Bootstrap HeadlessBootstrap;

namespace headless {
// Replaces the script (origin names it in messages).
void SetScript(std::string_view text, std::string origin);
}  // namespace headless

}  // namespace platform::display
