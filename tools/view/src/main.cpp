// vorbix-view: shows a file in a window (text, picture, AmigaGuide or hex
// dump), or with --to-ppm / --text writes a picture or text to standard
// output. The window is vorbix-view-window's: this program loads no toolkit,
// so that the outputs start at once.
#include "ViewCommand.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

constexpr const char* WindowProgramName = VORBIX_WINDOW_PROGRAM;
constexpr const char* WindowProgramFromHere = VORBIX_WINDOW_FROM_BIN;

bool IsProgram(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

// Beside this program in the build, else where it is installed.
std::string WindowProgram()
{
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    const std::string self = length > 0 ? std::string(path, std::size_t(length)) : std::string();
    const std::string directory = self.substr(0, self.find_last_of('/') + 1);
    const std::string beside = directory + WindowProgramName;
    return IsProgram(beside) ? beside : directory + WindowProgramFromHere;
}

int StartWindow(char** argv)
{
    const std::string program = WindowProgram();
    ::execv(program.c_str(), argv);
    return view::ViewFailure("cannot start the window (" + program + "): " + std::strerror(errno));
}

}  // namespace

int main(int argc, char** argv)
{
    return view::RunViewCommand(argc, argv, [argv](const view::ViewCommand&) { return StartWindow(argv); });
}
