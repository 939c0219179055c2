// The picture of a classic Workbench icon as the desktop's icon themes want
// it: square, at a given size, with the background transparent.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace iconimage {

// Pens of the icon's image: 0 is the background.
struct PenImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pens;  // row by row

    std::uint8_t At(int x, int y) const { return pens[static_cast<std::size_t>(y * width + x)]; }
};

// Pixels as red, green, blue, alpha, row by row.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// The first image of a classic icon file's bytes, or nullopt with a reason
// in error when the bytes hold none that can be read.
std::optional<PenImage> DecodeIconImage(std::span<const std::uint8_t> bytes, std::string& error);

// The drawn part of the image (every pen but the background) in the
// Workbench colours, centred in a size x size square: enlarged by the
// largest whole factor that fits, so its pixels stay sharp, or averaged
// down when it is larger than the square.
RgbaImage RenderSquare(const PenImage& image, int size);

// A netpbm PAM file (RGB_ALPHA) of the pixels.
std::string PamFile(const RgbaImage& image);

}  // namespace iconimage
