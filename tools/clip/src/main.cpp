// vorbix-clip: copy, paste, list, clear, info and watch the clipboard units
// from the command line.
#include "Commands.h"
#include "Options.h"

#include <csignal>

int main(int argc, char** argv)
{
    // A write past the file size limit (ulimit -f) then fails with EFBIG and
    // is reported like any other, instead of killing the program.
    std::signal(SIGXFSZ, SIG_IGN);
    std::string error;
    const std::optional<clipcli::Options> options = clipcli::ParseOptions(argc, argv, error);
    if (!options) {
        clipcli::Complain(error + " (see vorbix-clip --help)");
        return clipcli::BadUsage;
    }
    return clipcli::RunCommand(*options);
}
