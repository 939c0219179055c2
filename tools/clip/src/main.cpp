// vorbix-clip: copy, paste, list, clear, info and watch the clipboard units
// from the command line.
#include "Commands.h"
#include "Options.h"

int main(int argc, char** argv)
{
    std::string error;
    const std::optional<clipcli::Options> options = clipcli::ParseOptions(argc, argv, error);
    if (!options) {
        clipcli::Complain(error + " (see vorbix-clip --help)");
        return clipcli::BadUsage;
    }
    return clipcli::RunCommand(*options);
}
