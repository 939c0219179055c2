// Puts the FLTK backend into the table of displays from a static
// initializer. The extern "C" symbol below is named by the link option of
// platform_fltk, so that the linker keeps this object in every program.
#include "display/fltk/fltk_backend.h"

extern "C" void VorbixFltkDisplayBootstrap() {}

namespace {

[[maybe_unused]] const bool registered = [] {
    platform::display::RegisterDisplayBootstrap(
        {"fltk", platform::display::fltk::XDisplayReachable, platform::display::fltk::CreateBackend});
    return true;
}();

}  // namespace
