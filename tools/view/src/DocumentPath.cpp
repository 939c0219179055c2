#include "DocumentPath.h"

#include "platform/dos.h"

#include <string_view>
#include <sys/stat.h>

namespace view {

namespace {

bool Exists(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

// A name is looked up in HELP: only when it stays inside its folders: no
// volume, no host absolute path, and no empty, "." or ".." component (an
// AmigaDOS path would read an empty one as "parent", the host one "..").
bool StaysInsideHelp(std::string_view name)
{
    if (name.empty() || name.front() == '/' || name.find(':') != std::string_view::npos)
        return false;
    while (true) {
        const std::size_t slash = name.find('/');
        const std::string_view part = name.substr(0, slash);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (slash == std::string_view::npos)
            return true;
        name.remove_prefix(slash + 1);
    }
}

}  // namespace

std::string LocateDocument(const std::string& name)
{
    if (Exists(name) || !StaysInsideHelp(name))
        return name;
    const std::string helpPath = "HELP:" + name;
    const BPTR lock = Lock(helpPath.c_str(), ACCESS_READ);
    if (!lock)
        return name;
    char hostPath[4096];
    const bool named = NameFromLock(lock, hostPath, sizeof hostPath);
    UnLock(lock);
    return named ? std::string(hostPath) : name;
}

}  // namespace view
