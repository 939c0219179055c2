// Reading and writing host file descriptors for the streamed transfers.
#pragma once

#include "clip/Units.h"

#include <platform/hostio.h>

#include <cstdint>
#include <span>
#include <string>

namespace clip {

// Large enough that the device moves a block without copying it through its own buffer.
constexpr std::size_t TransferBlock = 256 * 1024;

// Calls readPiece(done) for the next piece until wanted bytes came or it
// returns 0 (the end): the count, or -1 when a piece failed.
template <typename ReadPiece>
std::int64_t ReadUntilFull(std::size_t wanted, ReadPiece readPiece)
{
    std::size_t done = 0;
    while (done < wanted) {
        const std::int64_t got = readPiece(done);
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += std::size_t(got);
    }
    return std::int64_t(done);
}

// Reads until the buffer is full or the input ends: the count, -1 on an error (errno set).
std::int64_t ReadInput(int input, std::span<std::uint8_t> buffer);
// Writes everything; false on an error (errno set).
bool WriteOutput(int output, std::span<const std::uint8_t> bytes);

// The host directory an assign ("T:") stands for; empty when it does not resolve.
std::string HostDirectoryOf(const char* amigaPath);

// A sentence for the failure of a host call, from errno.
std::string HostError(const std::string& what);

}  // namespace clip
