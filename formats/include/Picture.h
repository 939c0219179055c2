// A decoded picture and what the viewer does with one: fit it into a window
// keeping the shape of its pixels, render it for display, write it as PPM.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace view {

struct Rgba {
    std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;  // row by row, width * height
    // Shape of one pixel on the display, width : height (a HIRES pixel is 1 : 2).
    int pixelWidth = 1;
    int pixelHeight = 1;
    std::string depthText;  // "5 bitplanes", "HAM6", "24-bit" ...

    Rgba& At(int x, int y) { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    const Rgba& At(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// The picture's size on the display with its pixel shape applied.
Size DisplaySize(const Picture& picture);

// The largest size with the display shape that fits into the area; pictures
// smaller than the area grow by a whole factor so that pixels stay sharp.
Size FitInto(Size picture, Size area);

// Packed RGB bytes of the picture scaled to the target size (nearest pixel),
// transparent pixels shown over a grey checkerboard.
std::vector<std::uint8_t> RenderForDisplay(const Picture& picture, Size target);

// Binary PPM (P6, maxval 255) of the colours; a PPM has no transparency, so
// every pixel is written with its own colour whatever its alpha.
void WritePpm(const Picture& picture, std::ostream& out);

}  // namespace view
