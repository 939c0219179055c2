/*
 * Connects the unit code to the host system: it resolves an assign to a host path, and reads and
 * writes descriptors so that short transfers are carried on and errno stays usable for HostError.
 */
#include "HostIo.h"

#include <platform/dos.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace clip {

namespace {

constexpr std::size_t HostPathLength = 4096;

}  // namespace

std::string HostDirectoryOf(const char* amigaPath)
{
    BPTR lock = Lock(amigaPath, ACCESS_READ);
    if (!lock)
        return {};
    std::vector<char> path(HostPathLength);
    const bool named = NameFromLock(lock, path.data(), LONG(path.size()));
    // The name has been copied into path by now, so the lock is released whether or not that
    // worked.
    UnLock(lock);
    return named ? std::string(path.data()) : std::string();
}

std::int64_t ReadInput(int input, std::span<std::uint8_t> buffer)
{
    return ReadUntilFull(buffer.size(), [&](std::size_t done) {
        ssize_t got;
        // A signal that interrupts the read must not count as an error; the same piece is asked
        // for again.
        while ((got = read(input, buffer.data() + done, buffer.size() - done)) < 0 && errno == EINTR) {
        }
        return std::int64_t(got);
    });
}

bool WriteOutput(int output, std::span<const std::uint8_t> bytes)
{
    const platform::host::HostResult result = platform::host::WriteAll(output, bytes);
    errno = result.error;
    return bool(result);
}

std::string HostError(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace clip
