// vorbix-view: shows a file in a window (text, picture, AmigaGuide or hex
// dump), or with --to-ppm / --text writes a picture or text to standard
// output. The window is vorbix-view-window's: this program loads no toolkit,
// so that the outputs start at once.
#include "ViewCommand.h"
#include "clip/BridgeLauncher.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

int StartWindow(char** argv)
{
    const std::string program = clip::OwnProgram(VORBIX_WINDOW_PROGRAM, VORBIX_WINDOW_FROM_BIN);
    ::execv(program.c_str(), argv);
    return view::ViewFailure("cannot start the window (" + program + "): " + std::strerror(errno));
}

}  // namespace

int main(int argc, char** argv)
{
    return view::RunViewCommand(argc, argv, [argv](const view::ViewCommand&) { return StartWindow(argv); });
}
