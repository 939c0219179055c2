// Path resolution without any process state: the assigns and the current
// directory come in as arguments, so every rule is testable on its own.
#include "dos/paths.h"

#include <sys/stat.h>

namespace platform {
namespace {

void AppendComponent(std::string& directory, std::string_view name)
{
    // "/" already ends in its slash: "/" and "a" give "/a", "/a" and "b" give "/a/b".
    if (directory != "/")
        directory += '/';
    directory += name;
}

bool GoUp(std::string& directory)
{
    if (directory == "/")
        return false;
    directory = HostParent(directory);
    return true;
}

// Uses lstat, so a link counts as existing even when its target is gone.
bool Exists(const std::string& hostPath)
{
    struct stat status;
    return lstat(hostPath.c_str(), &status) == 0;
}

}  // namespace

std::string HostParent(const std::string& path)
{
    size_t slash = path.rfind('/');
    // "/a/b" gives "/a". For "/a" the slash is at 0 and the cut would leave an empty string, hence
    // "/".
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// The pieces are views into the given text, which must outlive them. The leading slash is tested
// first, so "/a:b" is a host path and not a volume.
PathPieces SplitPath(std::string_view path)
{
    if (!path.empty() && path.front() == '/')
        return {PathKind::HostAbsolute, {}, path.substr(1)};
    size_t colon = path.find(':');
    if (colon == std::string_view::npos)
        return {PathKind::Relative, {}, path};
    if (colon == 0)
        return {PathKind::VolumeRoot, {}, path.substr(1)};
    // "Work:a/b" gives the volume "Work" and the rest "a/b".
    return {PathKind::Volume, path.substr(0, colon), path.substr(colon + 1)};
}

// Repeated slashes are dropped while copying, so at most one is left at the end to remove:
// "//a///b/" becomes "/a/b". Components such as ".." stay as they are.
std::string TidyHostPath(std::string_view path)
{
    std::string tidy;
    for (char c : path) {
        if (c == '/' && !tidy.empty() && tidy.back() == '/')
            continue;
        tidy += c;
    }
    if (tidy.size() > 1 && tidy.back() == '/')
        tidy.pop_back();
    return tidy;
}

// From "/home/u", the rest "/x//y" climbs to "/home", adds "x", climbs back to "/home" and ends at
// "/home/y". With "x/" nothing is left after the slash, so the loop ends without climbing.
std::optional<std::string> WalkAmigaPath(std::string directory, std::string_view rest)
{
    while (!rest.empty()) {
        size_t slash = rest.find('/');
        std::string_view name = rest.substr(0, slash);
        if (name.empty()) {
            if (!GoUp(directory))
                return std::nullopt;
        } else {
            AppendComponent(directory, name);
        }
        // The last component has no slash after it. Going on would compute npos + 1, which wraps
        // to 0, removes nothing and repeats the component forever.
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    return directory;
}

std::optional<Resolution> ResolveAmigaPath(std::string_view path, const std::string& currentDirectory,
                                           const AssignTable& assigns)
{
    PathPieces pieces = SplitPath(path);
    switch (pieces.kind) {
    case PathKind::HostAbsolute:
        // Host paths are not walked, so a double slash in them is collapsed and does not mean "up
        // one".
        return Resolution{TidyHostPath(path), nullptr};
    case PathKind::VolumeRoot:
        if (auto walked = WalkAmigaPath("/", pieces.rest))
            return Resolution{*walked, nullptr};
        return std::nullopt;
    case PathKind::Relative:
        if (auto walked = WalkAmigaPath(TidyHostPath(currentDirectory), pieces.rest))
            return Resolution{*walked, nullptr};
        return std::nullopt;
    case PathKind::Volume:
        break;
    }
    // A name with a slash before the colon, as in "a/b:c", is not looked up and so fails like an
    // unknown volume. The pointer found goes into the Resolution, so it is valid only as long as
    // the table's entry.
    const AssignTarget* assign =
        pieces.volume.find('/') == std::string_view::npos ? assigns.find(pieces.volume) : nullptr;
    if (!assign)
        return std::nullopt;
    std::optional<std::string> first;
    for (const std::string& directory : assign->directories) {
        std::optional<std::string> walked = WalkAmigaPath(TidyHostPath(directory), pieces.rest);
        // The rest climbs above the root from this directory, but may still fit under a deeper
        // one.
        if (!walked)
            continue;
        if (Exists(*walked))
            return Resolution{*walked, assign};
        if (!first)
            first = walked;
    }
    // The assign has no directories, or the rest climbed too far from each of them.
    if (!first)
        return std::nullopt;
    return Resolution{*first, assign};
}

}  // namespace platform
