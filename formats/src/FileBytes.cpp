#include "FileBytes.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace view {

std::optional<std::vector<std::uint8_t>> readWholeFile(const std::string& path, std::string& error)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        error = "cannot open '" + path + "': " + std::strerror(errno);
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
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
