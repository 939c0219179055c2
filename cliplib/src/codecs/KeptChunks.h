// The walk over a clip's MIME chunks, shared by clips in memory, clip files
// and units: only chunk headers and type names are read.
#pragma once

#include "clip/Formats.h"

#include <functional>

namespace clip {

// Fills what it can of the buffer from the clip at the offset: the count,
// fewer at the clip's end, -1 on an error.
using ReadClipAt = std::function<std::int64_t(std::uint64_t offset, std::span<std::uint8_t> buffer)>;

// The kept formats of the clip; nullopt when a read failed.
std::optional<std::vector<KeptFormat>> ListKeptFormats(const ReadClipAt& readAt);

}  // namespace clip
