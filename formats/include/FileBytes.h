// Reading a whole file into memory, for the programs that show or edit one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace view {

// Files larger than this are refused rather than read.
constexpr std::size_t MaximumFileBytes = std::size_t(256) << 20;

// Reads a whole file; nullopt and a sentence in error when it cannot.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path, std::string& error);

}  // namespace view
