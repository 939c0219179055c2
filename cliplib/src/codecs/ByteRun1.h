// ByteRun1 (PackBits) packing of one ILBM row, the compression every
// Amiga reader of ILBM pictures understands.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace clip {

// Appends the packed row to out: runs of three or more equal bytes as a
// repeat, everything else as literals of at most 128 bytes.
void PackByteRun1(std::span<const std::uint8_t> row, std::vector<std::uint8_t>& out);

}  // namespace clip
