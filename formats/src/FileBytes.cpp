#include "FileBytes.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace view {

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path, std::string& error)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        error = "cannot open '" + path + "': " + std::strerror(errno);
        return std::nullopt;
    }
    // Room for the whole file at once: growing by doubling would need up to
    // three times its size for a moment.
    std::vector<std::uint8_t> bytes;
    std::error_code sizeError;
    const std::uintmax_t expected = std::filesystem::file_size(path, sizeError);
    if (!sizeError && expected <= MaximumFileBytes)
        bytes.reserve(expected);
    char buffer[65536];
    while (stream.read(buffer, sizeof buffer) || stream.gcount() > 0) {
        bytes.insert(bytes.end(), buffer, buffer + stream.gcount());
        if (bytes.size() > MaximumFileBytes) {
            error = "'" + path + "' is too large to show (over 256 MiB)";
            return std::nullopt;
        }
    }
    if (stream.bad()) {
        error = "cannot read '" + path + "': " + std::strerror(errno);
        return std::nullopt;
    }
    return bytes;
}

}  // namespace view
