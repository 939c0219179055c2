/*
 * Turns a picture into 8-bit RGB triples, either resampled to a target size over a checkerboard or
 * written pixel for pixel as binary PPM. The two size helpers supply aspect-corrected and
 * area-fitted dimensions.
 */
#include "Picture.h"

#include <algorithm>

namespace view {

Size DisplaySize(const Picture& picture)
{
    return {picture.width * picture.pixelWidth, picture.height * picture.pixelHeight};
}

Size FitInto(Size picture, Size area)
{
    if (picture.width <= 0 || picture.height <= 0 || area.width <= 0 || area.height <= 0)
        return {0, 0};
    const double scale = std::min(double(area.width) / picture.width, double(area.height) / picture.height);
    // Enlargement uses whole factors so that source pixels stay equally large: 320x200 in 1000x700
    // gives 3.125, cut to 3, hence 960x600. Reductions keep their fraction.
    const double used = scale >= 1.0 ? double(int(scale)) : scale;
    // A very flat picture would otherwise round to zero: 1000x2 at 0.1 becomes 100x1.
    return {std::max(1, int(picture.width * used)), std::max(1, int(picture.height * used))};
}

std::vector<std::uint8_t> RenderForDisplay(const Picture& picture, Size target)
{
    std::vector<std::uint8_t> rgb;
    if (target.width <= 0 || target.height <= 0 || picture.pixels.empty())
        return rgb;
    rgb.reserve(std::size_t(target.width) * std::size_t(target.height) * 3);
    for (int y = 0; y < target.height; ++y) {
        // Nearest-neighbour sampling; the 64-bit product avoids overflow, and y below
        // target.height keeps the row below picture.height.
        const int sourceY = int(std::int64_t(y) * picture.height / target.height);
        for (int x = 0; x < target.width; ++x) {
            const int sourceX = int(std::int64_t(x) * picture.width / target.width);
            const Rgba& pixel = picture.At(sourceX, sourceY);
            // Squares are measured in target pixels, so scaling leaves their size unchanged.
            const int check = ((x / 8) + (y / 8)) % 2 ? 0xCC : 0x99;
            const auto blend = [&](int value) {
                // The weights sum to 255, so opaque pixels keep their exact value.
                return std::uint8_t((value * pixel.alpha + check * (255 - pixel.alpha)) / 255);
            };
            rgb.push_back(blend(pixel.red));
            rgb.push_back(blend(pixel.green));
            rgb.push_back(blend(pixel.blue));
        }
    }
    return rgb;
}

void WritePpm(const Picture& picture, std::ostream& out)
{
    out << "P6\n" << picture.width << ' ' << picture.height << "\n255\n";
    std::vector<char> row(std::size_t(picture.width) * 3);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const Rgba& pixel = picture.At(x, y);
            // Alpha is dropped here, not blended.
            row[std::size_t(x) * 3] = char(pixel.red);
            row[std::size_t(x) * 3 + 1] = char(pixel.green);
            row[std::size_t(x) * 3 + 2] = char(pixel.blue);
        }
        out.write(row.data(), std::streamsize(row.size()));
    }
}

}  // namespace view
