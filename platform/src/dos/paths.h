// AmigaDOS path syntax on top of host directories: splitting a path into its
// volume and rest, walking components where an empty one means "up one", and
// the assign table that names host directories.
#pragma once

#include "name_table.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The host directories an assign stands for. An object is looked up in each
// in turn; a new one goes into the first. Vorbix creates the directories of
// an owned assign (CLIPS:, T:, RAM:, PROGDIR:) private to the user. Our own
// default places of the clips and the temporary files must stay private: one
// that is a link or another user's is refused. A directory the user assigned
// is used as it is.
struct AssignTarget {
    std::vector<std::string> directories;
    bool owned = false;
    bool mustBePrivate = false;
    // Set when the user points an assign that must be private elsewhere: the
    // directory chosen must be the user's and closed to others' writes.
    bool mustBeUsers = false;
};

using AssignTable = NameTable<AssignTarget>;

enum class PathKind { Relative, Volume, VolumeRoot, HostAbsolute };

struct PathPieces {
    PathKind kind;
    std::string_view volume;  // the name before ':' for Volume
    std::string_view rest;    // what follows the volume, root or host "/"
};

PathPieces SplitPath(std::string_view path);

// A host path with repeated and trailing slashes removed ("/" stays "/").
std::string TidyHostPath(std::string_view path);

// The host directory holding a tidy host path ("/" for "/" itself).
std::string HostParent(const std::string& path);

// Walks AmigaDOS components from a tidy host directory; an empty component
// (a leading '/', or "//") goes up one level, a trailing '/' adds nothing.
// nullopt when it would climb above the host root.
std::optional<std::string> WalkAmigaPath(std::string directory, std::string_view rest);

struct Resolution {
    std::string hostPath;
    const AssignTarget* assign = nullptr;  // the assign the path lies on, if any
};

// The host path an AmigaDOS path names, from currentDirectory (a host path)
// and the assigns; nullopt for an unknown volume. On an assign of several
// directories it is the first in which the object exists, else the first.
std::optional<Resolution> ResolveAmigaPath(std::string_view path, const std::string& currentDirectory,
                                           const AssignTable& assigns);

}  // namespace platform
