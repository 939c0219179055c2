// Whole-file reading and replacing on the host, for the small files icon and
// locale load at once: icons and catalogs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

using Bytes = std::vector<std::uint8_t>;

// The bytes of a regular file of at most maxSize bytes; nullopt when it is
// missing, unreadable, not a regular file or larger.
std::optional<Bytes> ReadFileBytes(const std::string& hostPath, std::size_t maxSize);

// Replaces the file with bytes through a temporary file in the same
// directory and a rename, so that the file is either the old one or the new
// one, never a mixture. A link at the path is refused (ELOOP): neither it nor
// the file it names is touched. Keeps the old file's permission bits (a new
// icon is private). On any failure the errno, with the old file untouched.
int ReplaceFileBytes(const std::string& hostPath, const Bytes& bytes);

}  // namespace platform
