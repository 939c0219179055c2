// PNG to FORM ILBM: a palette picture with exactly the PNG's colours when it
// has at most 256 and is opaque (or has a clean mask), else a 24-bit
// picture; every plane row packed with ByteRun1.
#include "BitMatrix.h"
#include "ByteRun1.h"
#include "IffBuilder.h"
#include "PngCodec.h"

#include "clip/Conversions.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace clip {

namespace {

constexpr std::array<std::uint8_t, 8> PngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t MostPaletteColours = 256;
// BMHD stores each side in 16 bits.
constexpr std::uint32_t LargestSide = 0xFFFF;
constexpr std::uint8_t MaskingPlane = 1;
constexpr std::uint8_t CompressionByteRun1 = 1;
constexpr std::uint8_t FlagFullColourMap = 0x80;
constexpr int DeepPlanes = 24;

// Opaque has alpha 255 throughout, Mask has 0 and 255, and Partial has some value between, which a
// one-bit mask cannot hold.
enum class Transparency { Opaque, Mask, Partial };

// The first partial alpha settles the answer; a 0 does not, since a partial one may still follow.
Transparency FindTransparency(const RgbaImage& image)
{
    Transparency found = Transparency::Opaque;
    for (std::size_t i = 3; i < image.pixels.size(); i += 4) {
        const std::uint8_t alpha = image.pixels[i];
        if (alpha != 0 && alpha != 255)
            return Transparency::Partial;
        if (alpha == 0)
            found = Transparency::Mask;
    }
    return found;
}

// Blends each gun with white by its alpha; the added 127 rounds to the nearest value. A gun of 100
// at alpha 128 gives (12800 + 32385 + 127) / 255 = 177. Alpha 0 gives pure white. Afterwards the
// picture is opaque and needs no mask.
void CompositeOverWhite(RgbaImage& image)
{
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        const unsigned alpha = image.pixels[i + 3];
        for (std::size_t gun = i; gun < i + 3; ++gun)
            image.pixels[gun] = std::uint8_t((image.pixels[gun] * alpha + 255 * (255 - alpha) + 127) / 255);
        image.pixels[i + 3] = 255;
    }
}

// Red sits in the low byte, so in a 24-bit picture planes 0 to 7 are red, 8 to 15 green and 16 to
// 23 blue. Alpha is left out: a transparent pixel's colour still counts as a palette colour.
std::uint32_t ColourAt(const RgbaImage& image, std::size_t pixel)
{
    const std::uint8_t* p = &image.pixels[pixel * 4];
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
}

// The picture's colours in order of appearance and each pixel's index, or
// nothing when there are more than a palette holds.
struct Palette {
    std::vector<std::uint32_t> colours;
    std::vector<std::uint8_t> indices;
};

std::optional<Palette> FindPalette(const RgbaImage& image)
{
    Palette palette;
    std::unordered_map<std::uint32_t, std::uint8_t> index;
    const std::size_t count = std::size_t(image.width) * image.height;
    palette.indices.resize(count);
    for (std::size_t pixel = 0; pixel < count; ++pixel) {
        const std::uint32_t colour = ColourAt(image, pixel);
        // With 256 colours known, the cast turns the next index into 0, but the check below
        // returns before that index is used.
        auto [entry, added] = index.try_emplace(colour, std::uint8_t(palette.colours.size()));
        if (added) {
            if (palette.colours.size() == MostPaletteColours)
                return std::nullopt;
            palette.colours.push_back(colour);
        }
        palette.indices[pixel] = entry->second;
    }
    return palette;
}

// The smallest number of planes, at least one, whose indices reach all the colours: 1 or 2 colours
// give 1, 16 give 4, 17 give 5 and 256 give 8.
int PlanesFor(std::size_t colours)
{
    int planes = 1;
    while ((std::size_t(1) << planes) < colours)
        ++planes;
    return planes;
}

// Writes the rows of the BODY: every plane row, then the mask row, each
// packed. Eight pixels' values become eight plane bytes at a time: with
// pixel 0 in the matrix's top byte, the transpose puts bit p of every
// pixel into byte p, pixel 0 at its top bit, as a plane row holds them.
class PlanarWriter {
public:
    // Plane rows are padded to 16 bits: a width of 5 gives 2 bytes, 17 gives 4. The value row
    // covers the padding too, so the last group of eight can be read in full. The initialisers use
    // rowBytes_ for the two buffers, which relies on it being declared before them.
    PlanarWriter(const RgbaImage& image, int planes, bool mask)
        : image_(image), planes_(planes), mask_(mask), rowBytes_((image.width + 15) / 16 * 2),
          rows_(std::size_t(planes) * rowBytes_), values_(rowBytes_ * 8)
    {
    }

    // Appends the packed rows to out. valueOf receives a pixel's number in the whole picture, not
    // its column, and returns a palette index or a 24-bit colour.
    template <typename ValueOf>
    void WriteRows(std::vector<std::uint8_t>& out, ValueOf valueOf)
    {
        for (std::uint32_t y = 0; y < image_.height; ++y) {
            const std::size_t first = std::size_t(y) * image_.width;
            for (std::uint32_t x = 0; x < image_.width; ++x)
                values_[x] = valueOf(first + x);
            // One group covers eight planes: 4 planes take one pass and 24 take three. The groups
            // must be done before the packing, which reads rows_. Each plane row is packed by
            // itself, so no run crosses into the next row.
            for (int group = 0; group * 8 < planes_; ++group)
                SpreadGroup(group);
            for (int plane = 0; plane < planes_; ++plane)
                PackByteRun1(std::span(rows_).subspan(std::size_t(plane) * rowBytes_, rowBytes_), out);
            if (mask_)
                WriteMask(out, first);
        }
    }

private:
    void SpreadGroup(int group)
    {
        // The last group may have fewer than eight planes; the surplus matrix bytes are not
        // stored, as rows_ has no room for them.
        const int count = std::min(8, planes_ - group * 8);
        const int shift = group * 8;
        // Stops at the last byte that holds a pixel. With a width of 17 that is column 2, and the
        // padding byte after it keeps the zero from the constructor.
        for (std::size_t column = 0; column * 8 < image_.width; ++column) {
            std::uint64_t matrix = 0;
            // The first pixel is shifted up into the top byte, as the transpose needs.
            for (std::size_t i = 0; i < 8; ++i)
                matrix = matrix << 8 | ((values_[column * 8 + i] >> shift) & 0xFF);
            matrix = view::Transpose8x8(matrix);
            for (int plane = 0; plane < count; ++plane)
                rows_[std::size_t(shift + plane) * rowBytes_ + column] = std::uint8_t(matrix >> (8 * plane));
        }
    }

    // Sets a bit for an opaque pixel, leftmost pixel in the top bit: x = 10 is bit 0x20 of byte 1.
    // Padding bits stay 0.
    void WriteMask(std::vector<std::uint8_t>& out, std::size_t first)
    {
        std::vector<std::uint8_t> plane(rowBytes_, 0);
        for (std::uint32_t x = 0; x < image_.width; ++x)
            if (image_.pixels[(first + x) * 4 + 3] == 255)
                plane[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
        PackByteRun1(plane, out);
    }

    // A reference, so the image must outlive the writer.
    const RgbaImage& image_;
    int planes_;
    bool mask_;
    std::size_t rowBytes_;
    std::vector<std::uint8_t> rows_;     // every plane's row, one after the other
    std::vector<std::uint32_t> values_;  // the row's pixel values, zero past its end
};

// Builds the 20 bytes of BMHD, whose order of fields is fixed by the format. The casts to 16 bits
// keep the sides whole because IlbmFromPng refuses larger pictures first.
std::vector<std::uint8_t> Bitmap(const RgbaImage& image, int planes, bool mask, bool fullColourMap)
{
    std::vector<std::uint8_t> header;
    AppendBigEndian16(header, std::uint16_t(image.width));
    AppendBigEndian16(header, std::uint16_t(image.height));
    AppendBigEndian32(header, 0);  // position x, y
    header.push_back(std::uint8_t(planes));
    header.push_back(mask ? MaskingPlane : 0);
    header.push_back(CompressionByteRun1);
    header.push_back(fullColourMap ? FlagFullColourMap : 0);
    AppendBigEndian16(header, 0);  // transparent colour
    header.push_back(1);           // square pixels
    header.push_back(1);
    AppendBigEndian16(header, std::uint16_t(image.width));
    AppendBigEndian16(header, std::uint16_t(image.height));
    return header;
}

// Looks for a palette first, since the answer sets the number of planes, the header flag, whether
// there is a CMAP and what the pixel values are. Without one the picture gets 24 planes.
std::vector<std::uint8_t> IlbmOf(const RgbaImage& image, bool mask)
{
    FormBuilder form("ILBM");
    const std::optional<Palette> palette = FindPalette(image);
    const int planes = palette ? PlanesFor(palette->colours.size()) : DeepPlanes;
    form.AddChunk("BMHD", Bitmap(image, planes, mask, palette.has_value()));
    if (palette) {
        std::vector<std::uint8_t> map;
        // Low byte first, which is red as ColourAt packs it. The entries keep the order of the
        // indices that BODY refers to.
        for (const std::uint32_t colour : palette->colours)
            map.insert(map.end(), {std::uint8_t(colour), std::uint8_t(colour >> 8), std::uint8_t(colour >> 16)});
        form.AddChunk("CMAP", map);
    }
    // The rows are packed straight into the form's own bytes, so nothing else may be added until
    // EndChunk.
    form.BeginChunk("BODY");
    PlanarWriter writer(image, planes, mask);
    if (palette)
        writer.WriteRows(form.Data(), [&](std::size_t pixel) { return palette->indices[pixel]; });
    else
        writer.WriteRows(form.Data(), [&](std::size_t pixel) { return ColourAt(image, pixel); });
    form.EndChunk();
    return form.Finish();
}

}  // namespace

// Fewer than 8 bytes is simply no PNG; the size test also keeps std::equal from reading past the
// end.
bool LooksLikePng(Bytes bytes)
{
    return bytes.size() >= PngSignature.size() && std::equal(PngSignature.begin(), PngSignature.end(), bytes.begin());
}

std::optional<IlbmResult> IlbmFromPng(Bytes png, const PictureLimits& limits, std::string& error)
{
    std::optional<RgbaImage> image = DecodePng(png, limits, error);
    if (!image)
        return std::nullopt;
    // Must precede IlbmOf: a width of 65537 would be cut to 1 in the header.
    if (image->width > LargestSide || image->height > LargestSide) {
        error = "the picture is " + std::to_string(image->width) + "x" + std::to_string(image->height) +
                " pixels; an ILBM picture holds at most " + std::to_string(LargestSide) + " pixels each way";
        return std::nullopt;
    }
    IlbmResult result;
    // Taken before the compositing, which overwrites the alpha. A Partial picture is therefore
    // written without a mask, and its fully transparent pixels turn white.
    const Transparency transparency = FindTransparency(*image);
    if (transparency == Transparency::Partial) {
        CompositeOverWhite(*image);
        result.warning = "the picture's partial transparency was composited over white (ILBM has only a mask)";
    }
    result.ilbm = IlbmOf(*image, transparency == Transparency::Mask);
    return result;
}

}  // namespace clip
