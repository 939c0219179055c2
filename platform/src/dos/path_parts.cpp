// FilePart, PathPart and AddPart: the AmigaDOS rules for taking paths apart
// and joining them, on the text alone.
#include "platform/dos.h"

#include <cstring>
#include <string>

STRPTR FilePart(CONST_STRPTR path)
{
    if (!path)
        return nullptr;
    const char* name = path;
    for (const char* c = path; *c; ++c)
        if (*c == '/' || *c == ':')
            name = c + 1;
    return const_cast<STRPTR>(name);
}

STRPTR PathPart(CONST_STRPTR path)
{
    if (!path)
        return nullptr;
    const char* end = FilePart(path);
    // A slash right after the volume, the start or another slash is part of
    // the directory ("up one"); only a single separating slash is cut off.
    if (end > path && end[-1] == '/') {
        const char* slash = end - 1;
        if (slash > path && slash[-1] != '/' && slash[-1] != ':')
            end = slash;
    }
    return const_cast<STRPTR>(end);
}

namespace {

// The directory after the name's leading slashes: each removes one component
// of the directory, as long as it has one.
std::string ClimbForSlashes(std::string directory, const char*& name)
{
    // "a/b/" names the same directory as "a/b".
    if (*name == '/' && directory.size() > 1 && directory.back() == '/' && directory[directory.size() - 2] != '/' &&
        directory[directory.size() - 2] != ':')
        directory.pop_back();
    while (*name == '/') {
        size_t volumeEnd = directory.find(':');
        size_t start = volumeEnd == std::string::npos ? 0 : volumeEnd + 1;
        if (directory.size() == start)
            break;
        size_t slash = directory.rfind('/');
        if (slash == 0)
            directory.erase(1);  // the parent of a host directory in "/" is "/"
        else
            directory.erase(slash == std::string::npos || slash < start ? start : slash);
        ++name;
    }
    return directory;
}

std::string JoinedPath(const char* directory, const char* name)
{
    if (const char* colon = std::strchr(name, ':')) {
        if (colon != name)
            return name;
        const char* volumeEnd = std::strchr(directory, ':');
        return std::string(directory, volumeEnd ? volumeEnd + 1 : directory) + (name + 1);
    }
    std::string joined = ClimbForSlashes(directory, name);
    if (!*name)
        return joined;
    if (!joined.empty() && joined.back() != '/' && joined.back() != ':')
        joined += '/';
    return joined + name;
}

}  // namespace

BOOL AddPart(STRPTR dirname, CONST_STRPTR filename, ULONG size)
{
    if (!dirname || !filename)
        return FALSE;
    std::string joined = JoinedPath(dirname, filename);
    if (joined.size() + 1 > size)
        return FALSE;
    std::memcpy(dirname, joined.c_str(), joined.size() + 1);
    return TRUE;
}
