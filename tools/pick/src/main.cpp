// vorbix-pick: asks the picker that stays running to show, hide or quit
// without loading the window's libraries, so that it shows at once. The
// first use, --once, --bind and the rest are the window program's
// (vorbix-pick-window, beside this one in the build, in libexec once
// installed), which then stays running as the picker.
#include "Resident.h"
#include "clip/BridgeLauncher.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    const std::string option = argc >= 2 ? argv[1] : "";
    if (argc <= 2 && (option.empty() || option == "--show") && pick::AskResident(pick::Request::Show))
        return 0;
    if (argc == 2 && (option == "--hide" || option == "--quit")) {
        if (!pick::AskResident(option == "--quit" ? pick::Request::Quit : pick::Request::Hide))
            std::fprintf(stderr, "vorbix-pick: no picker runs for this display\n");
        return 0;
    }
    const std::string window = clip::OwnProgram(VORBIX_WINDOW_PROGRAM, VORBIX_WINDOW_FROM_BIN);
    ::execv(window.c_str(), argv);
    std::fprintf(stderr, "vorbix-pick: cannot start the window (%s): %s\n", window.c_str(), std::strerror(errno));
    return 1;
}
