// Vorbix, the clipboard manager: answers --help and --version without
// opening a window, else runs the program.
#include "Vorbix.h"
#include "VorbixStart.h"

#include <VorbixVersion.h>
#include <platform/dos.h>

#include <cstdio>
#include <cstring>

namespace {

void PrintUsage(const char* name)
{
    std::printf("Usage: %s [--help | --version]\n"
                "Vorbix lists the clipboard units that hold clips and lets you view, edit, load,\n"
                "make, save and delete them. Its settings are the tool types of its icon in\n"
                "$XDG_CONFIG_HOME/vorbix; set VORBIX_DISPLAY=headless and VORBIX_SCRIPT=<file>\n"
                "to run it without a display.\n",
                name);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        PrintUsage(argv[0]);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        // The program's own version string stays in the binary and About.
        return vorbix::PrintVersion("vorbix") ? 0 : 1;
    }
    SetupProgramFromArgument(argc > 0 ? argv[0] : nullptr);
    return VorbixMain(argc, argv);
}
