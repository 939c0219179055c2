// The host side of dos.library for the other emulated libraries: where an
// AmigaDOS path lies on the Linux file system, and the private directories
// Vorbix keeps there.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The host path of an AmigaDOS path (assigns resolved, relative to the
// current dir), or nullopt for an unknown volume. A directory Vorbix owns
// (CLIPS:, T:, RAM:, PROGDIR:) is created, private, when a path on it is
// resolved; one of our default places that is not ours alone is refused.
std::optional<std::string> HostPathOf(std::string_view amigaPath);

// The private per-user runtime directory (T: and RAM:), created 0700 on
// first use and tightened to it; nullopt, with a message on standard error,
// when it is a link or another user's.
std::optional<std::string> RuntimeDirectory();

// Our directory of the user's data, $XDG_DATA_HOME/vorbix (not created).
std::string DataDirectory();

// Creates a directory and its missing parents, private to the user (0700);
// an existing one is used as it is. True when it exists afterwards.
bool MakePrivateDirectory(const std::string& hostPath);

// The host directory holding the running executable.
std::string ExecutableDirectory();

// The directories holding our installed (or built) shared data, most
// specific first: catalogs, the help document, the icon template. It is the
// share/vorbix folder nearest above the running program, else the system's.
std::vector<std::string> ShareDirectories();

// The user's home directory ($HOME, else the password database).
std::string HomeDirectory();

}  // namespace platform
