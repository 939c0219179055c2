// Where our shared data lies: the catalogs (LOCALE:), the help document
// (HELP:) and the icon templates. A program finds them from its own place,
// so that an installed copy, a copy installed under another prefix or a
// DESTDIR, and the build tree each use their own files without any path
// compiled in.
#include "dos/host.h"
#include "dos/internal.h"

#include <sys/stat.h>

namespace platform {
namespace {

constexpr const char* ShareFolder = "/share/vorbix";

// Used only when no folder above the program holds our data, as for a
// program copied on its own into some other directory.
const char* const systemShareDirectories[] = {"/usr/local/share/vorbix", "/usr/share/vorbix"};

bool IsDirectory(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The share/vorbix folder nearest above the program: <prefix>/share/vorbix
// beside <prefix>/bin when installed, <build>/share/vorbix for a program
// (or test) somewhere in a build tree.
std::optional<std::string> NearestShareDirectory(const std::string& executableDirectory)
{
    std::string directory = TidyHostPath(executableDirectory);
    while (directory.starts_with("/")) {
        std::string candidate = TidyHostPath(directory + ShareFolder);
        if (IsDirectory(candidate))
            return candidate;
        if (directory == "/")
            break;
        directory = HostParent(directory);
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::string> ShareDirectories()
{
    if (std::optional<std::string> nearest = NearestShareDirectory(ExecutableDirectory()))
        return {*nearest};
    return {std::begin(systemShareDirectories), std::end(systemShareDirectories)};
}

}  // namespace platform
