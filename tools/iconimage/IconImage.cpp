/*
 * Turns the bytes of a classic icon into a square RGBA picture and then into PAM text and pixels.
 * DecodeIconImage proves the headers and planes are present before ReadPlanes indexes them, so the
 * low-level readers do no bounds checks of their own. RenderSquare crops and centres the drawing
 * at its own scale first, then hands that square to Enlarged or Reduced depending on the wanted
 * size. No state is shared: each step returns a new value, and pen 0 stays transparent throughout.
 */
#include "IconImage.h"

#include <algorithm>
#include <array>

namespace iconimage {

namespace {

// File offsets of a classic Workbench icon (the DiskObject header and the
// image header that follows it).
constexpr std::size_t HeaderSize = 78;
// Drawer data sits between the two headers only when the long at DrawerDataOffset is non-zero; the
// image header then starts at byte 134 instead of 78.
constexpr std::size_t DrawerDataSize = 56;
constexpr std::size_t ImageHeaderSize = 20;
constexpr std::size_t MagicOffset = 0x00;
constexpr std::size_t GadgetRenderOffset = 0x16;
constexpr std::size_t DrawerDataOffset = 0x42;
constexpr std::uint16_t IconMagic = 0xE310;
// Three planes give pens 0 to 7, exactly the entries of WorkbenchColours.
constexpr int MaxDepth = 3;

struct Colour {
    std::uint8_t red, green, blue;
};

// The eight pens of the Workbench screen the icons were drawn for.
constexpr std::array<Colour, 8> WorkbenchColours = {{{0xaa, 0xaa, 0xaa},
                                                     {0x00, 0x00, 0x00},
                                                     {0xff, 0xff, 0xff},
                                                     {0x66, 0x88, 0xbb},
                                                     {0x99, 0x99, 0x99},
                                                     {0xbb, 0xbb, 0xbb},
                                                     {0xbb, 0xaa, 0x99},
                                                     {0xff, 0xaa, 0x22}}};

// High byte first: 0xE3, 0x10 reads as 0xE310. The caller must know that offset + 1 is inside
// bytes.
std::uint16_t Word(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(bytes[offset] << 8 | bytes[offset + 1]);
}

std::uint32_t Long(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    // The high word is widened before the shift, because a uint16_t would otherwise be promoted to
    // a signed int.
    return std::uint32_t(Word(bytes, offset)) << 16 | Word(bytes, offset + 2);
}

// A stored plane holds the bits of each plane the PlanePick mask names, in
// order; the other planes are all ones or all zeros after PlaneOnOff.
PenImage ReadPlanes(std::span<const std::uint8_t> planes, int width, int height, int depth, std::uint8_t pick,
                    std::uint8_t onOff)
{
    // Rows are padded to whole 16-bit words: a width of 16 takes 2 bytes, 17 takes 4.
    const int rowBytes = (width + 15) / 16 * 2;
    PenImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height), 0)};
    int stored = 0;
    for (int plane = 0; plane < MaxDepth; ++plane) {
        // Once depth stored planes are used up, further bits of pick fall back to onOff, so a mask
        // naming too many planes does not read past the data.
        const bool picked = pick >> plane & 1 && stored < depth;
        const std::size_t start = static_cast<std::size_t>(stored * height * rowBytes);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // The leftmost pixel is the highest bit: x = 10 is read from byte 1, shifted right
                // by 5.
                const bool bit = picked ? planes[start + y * rowBytes + x / 8] >> (7 - x % 8) & 1 : onOff >> plane & 1;
                image.pens[static_cast<std::size_t>(y * width + x)] |= static_cast<std::uint8_t>(bit << plane);
            }
        // Only a picked plane uses up stored data. With pick 0x02 and depth 1, stored plane 0
        // becomes bit 1 of the pen.
        stored += picked ? 1 : 0;
    }
    return image;
}

struct Box {
    int left, top, right, bottom;  // right and bottom excluded
};

Box DrawnBox(const PenImage& image)
{
    // The box starts inside out, so the first drawn pixel sets all four sides.
    Box box{image.width, image.height, 0, 0};
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.At(x, y) != 0)
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                       std::max(box.bottom, y + 1)};
    // With nothing drawn, right is still 0 and the inside-out box is replaced by an empty one.
    return box.right > box.left ? box : Box{0, 0, 0, 0};
}

// The drawn part centred in a transparent square of its larger side.
RgbaImage SquareOfDrawing(const PenImage& image)
{
    const Box box = DrawnBox(image);
    // The 1 gives an icon with nothing drawn a one-pixel transparent square, so that Enlarged
    // never divides by a zero width.
    const int side = std::max({box.right - box.left, box.bottom - box.top, 1});
    RgbaImage square{side, side, std::vector<std::uint8_t>(static_cast<std::size_t>(side * side * 4), 0)};
    // An odd remainder goes to the right or bottom: a 5x2 drawing gets one empty row above and two
    // below.
    const int left = (side - (box.right - box.left)) / 2, top = (side - (box.bottom - box.top)) / 2;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) {
            const std::uint8_t pen = image.At(x, y);
            if (pen == 0)
                continue;
            const Colour colour = WorkbenchColours[pen % WorkbenchColours.size()];
            std::uint8_t* pixel =
                &square.pixels[static_cast<std::size_t>(((top + y - box.top) * side + left + x - box.left) * 4)];
            pixel[0] = colour.red, pixel[1] = colour.green, pixel[2] = colour.blue, pixel[3] = 0xff;
        }
    return square;
}

RgbaImage Enlarged(const RgbaImage& square, int size)
{
    // Needs size to be at least the square's side, as RenderSquare ensures. Side 4 at size 10
    // gives factor 2 and offset 1, a transparent border one pixel wide.
    const int factor = size / square.width;
    const int offset = (size - square.width * factor) / 2;
    RgbaImage result{size, size, std::vector<std::uint8_t>(static_cast<std::size_t>(size * size * 4), 0)};
    for (int y = 0; y < square.width * factor; ++y)
        for (int x = 0; x < square.width * factor; ++x)
            std::copy_n(&square.pixels[static_cast<std::size_t>((y / factor * square.width + x / factor) * 4)], 4,
                        &result.pixels[static_cast<std::size_t>(((offset + y) * size + offset + x) * 4)]);
    return result;
}

// Each result pixel averages the source area it covers, colours weighted by
// their opacity so that the transparent background does not darken edges.
RgbaImage Reduced(const RgbaImage& square, int size)
{
    RgbaImage result{size, size, std::vector<std::uint8_t>(static_cast<std::size_t>(size * size * 4), 0)};
    const int side = square.width;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            std::array<long, 4> sum{};
            long area = 0;
            // The end of one range is the start of the next, so the areas meet without gap or
            // overlap: 5 rows reduced to 2 are split into rows 0-1 and 2-4.
            for (int sy = y * side / size; sy < (y + 1) * side / size; ++sy)
                for (int sx = x * side / size; sx < (x + 1) * side / size; ++sx) {
                    const std::uint8_t* source = &square.pixels[static_cast<std::size_t>((sy * side + sx) * 4)];
                    for (int channel = 0; channel < 3; ++channel)
                        sum[channel] += source[channel] * source[3];
                    sum[3] += source[3];
                    ++area;
                }
            std::uint8_t* pixel = &result.pixels[static_cast<std::size_t>((y * size + x) * 4)];
            // A wholly transparent area has no weight to divide by and stays zero. One opaque 255
            // beside one transparent pixel keeps colour 255 and gets alpha 127.
            for (int channel = 0; channel < 3 && sum[3] > 0; ++channel)
                pixel[channel] = static_cast<std::uint8_t>(sum[channel] / sum[3]);
            pixel[3] = static_cast<std::uint8_t>(area ? sum[3] / area : 0);
        }
    return result;
}

}  // namespace

std::optional<PenImage> DecodeIconImage(std::span<const std::uint8_t> bytes, std::string& error)
{
    // The checks run in order of position: each one proves that the bytes the next reads are
    // there.
    if (bytes.size() < HeaderSize || Word(bytes, MagicOffset) != IconMagic) {
        error = "not a classic Workbench icon";
        return std::nullopt;
    }
    if (Long(bytes, GadgetRenderOffset) == 0) {
        error = "the icon has no image";
        return std::nullopt;
    }
    const std::size_t header = HeaderSize + (Long(bytes, DrawerDataOffset) != 0 ? DrawerDataSize : 0);
    if (bytes.size() < header + ImageHeaderSize) {
        error = "the icon ends before its image";
        return std::nullopt;
    }
    // The sizes are signed words, so 0xFFFF becomes -1 and is refused below.
    const int width = static_cast<std::int16_t>(Word(bytes, header + 4));
    const int height = static_cast<std::int16_t>(Word(bytes, header + 6));
    const int depth = static_cast<std::int16_t>(Word(bytes, header + 8));
    if (width <= 0 || height <= 0 || depth <= 0 || depth > MaxDepth) {
        error = "the icon's image is " + std::to_string(width) + "x" + std::to_string(height) + "x" +
                std::to_string(depth) + " (1 to " + std::to_string(MaxDepth) + " planes are read)";
        return std::nullopt;
    }
    // The limits above keep this product within an int: at most 3 * 32767 * 4096.
    const std::size_t planesSize = static_cast<std::size_t>(depth * height * ((width + 15) / 16 * 2));
    const std::span<const std::uint8_t> planes = bytes.subspan(header + ImageHeaderSize);
    if (planes.size() < planesSize) {
        error = "the icon ends inside its image";
        return std::nullopt;
    }
    return ReadPlanes(planes.first(planesSize), width, height, depth, bytes[header + 14], bytes[header + 15]);
}

RgbaImage RenderSquare(const PenImage& image, int size)
{
    const RgbaImage square = SquareOfDrawing(image);
    // An equal size takes the enlarging path with factor 1, which copies the square unchanged.
    return size >= square.width ? Enlarged(square, size) : Reduced(square, size);
}

std::string PamFile(const RgbaImage& image)
{
    std::string file = "P7\nWIDTH " + std::to_string(image.width) + "\nHEIGHT " + std::to_string(image.height) +
                       "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    file.append(image.pixels.begin(), image.pixels.end());
    return file;
}

}  // namespace iconimage
