// PNG in and out through libspng, as 8-bit RGBA pixels.
#pragma once

#include "clip/Conversions.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace clip {

struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // red, green, blue, alpha; row by row
};

// The sentence for a picture whose pixels would take more than the limit, or
// empty when it fits.
std::string CheckPictureSize(std::uint64_t width, std::uint64_t height, const PictureLimits& limits);

// nullopt and a sentence in error when the PNG does not decode or is over the limit.
std::optional<RgbaImage> DecodePng(Bytes png, const PictureLimits& limits, std::string& error);

// A PNG of the pixels: RGBA when withAlpha, else RGB (alpha dropped).
std::optional<std::vector<std::uint8_t>> EncodePng(const RgbaImage& image, bool withAlpha, std::string& error);

}  // namespace clip
