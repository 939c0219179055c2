// Building the assign table: the defaults from the XDG directories, then the
// user's "Assign NAME: /host/dir" lines, then VORBIX_ASSIGN_<NAME> variables.
#pragma once

#include "paths.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct AssignSources {
    std::string home;
    std::string dataHome;    // $XDG_DATA_HOME or ~/.local/share
    std::string configHome;  // $XDG_CONFIG_HOME or ~/.config
    std::string runtimeDirectory;
    std::vector<std::string> shareDirectories;
};

AssignTable DefaultAssignTable(const AssignSources& sources);

// Applies the lines of an assigns file: "Assign NAME: dir [dir ...]", blank
// lines and lines starting with ';' or '#' ignored. Directories are host
// absolute paths or start with "~/". Returns a message for each line that
// could not be used.
std::vector<std::string> ApplyAssignFile(AssignTable& table, std::string_view text, const std::string& home);

// Points an assign at one host directory (an override keeps the name's
// ownership); false when the directory is not absolute.
bool ApplyAssignOverride(AssignTable& table, std::string_view name, std::string_view directory,
                         const std::string& home);

// The file of the user's assigns: $XDG_CONFIG_HOME/vorbix/assigns.
std::string AssignFilePath();

}  // namespace platform
