/*
 * Makes and reads the picture files that tests compare against. An Image goes out as PNG through
 * WritePng or as binary PPM through PpmOf, and comes back in through ReadPng. ReadPnm parses PPM
 * or PBM bytes into a Pnm, filling rgb for the first and bits for the second. The readers return
 * nullopt for input they cannot take. The functions share no state, and each PNG call creates and
 * frees its own libspng context.
 */
#include "pictures.h"

#include <spng.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace pictures {

// Copies the first three of every four bytes, so two pixels of 8 bytes give 6; the size of rgba
// must be a multiple of four.
std::vector<std::uint8_t> Image::Rgb() const
{
    std::vector<std::uint8_t> rgb;
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        rgb.insert(rgb.end(), rgba.begin() + long(i), rgba.begin() + long(i) + 3);
    return rgb;
}

// One entry a pixel, in the order of the pixels; partial alpha such as 254 counts as not opaque.
std::vector<bool> Image::Opaque() const
{
    std::vector<bool> opaque;
    for (std::size_t i = 3; i < rgba.size(); i += 4)
        opaque.push_back(rgba[i] == 255);
    return opaque;
}

std::vector<std::uint8_t> WritePng(const Image& image)
{
    spng_ctx* context = spng_ctx_new(SPNG_CTX_ENCODER);
    // Must come before the encoding, so that libspng collects the PNG in a buffer of its own for
    // spng_get_png_buffer.
    spng_set_option(context, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr header{};
    header.width = image.width;
    header.height = image.height;
    header.bit_depth = 8;
    // Colour type 6 is RGB with alpha, so SPNG_FMT_PNG takes the rgba bytes as they are.
    header.color_type = 6;
    spng_set_ihdr(context, &header);
    spng_encode_image(context, image.rgba.data(), image.rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    std::size_t size = 0;
    int error = 0;
    auto* buffer = static_cast<std::uint8_t*>(spng_get_png_buffer(context, &size, &error));
    std::vector<std::uint8_t> png(buffer, buffer + size);
    // The buffer belongs to the caller once fetched, and freeing the context does not release it.
    std::free(buffer);
    spng_ctx_free(context);
    return png;
}

std::optional<Image> ReadPng(const std::vector<std::uint8_t>& png)
{
    spng_ctx* context = spng_ctx_new(0);
    spng_set_png_buffer(context, png.data(), png.size());
    spng_ihdr header{};
    std::optional<Image> image;
    if (spng_get_ihdr(context, &header) == 0) {
        image.emplace();
        image->width = header.width;
        image->height = header.height;
        image->rgba.resize(std::size_t(header.width) * header.height * 4);
        // SPNG_DECODE_TRNS turns a tRNS chunk into alpha; any nonzero status drops the half-filled
        // image.
        if (spng_decode_image(context, image->rgba.data(), image->rgba.size(), SPNG_FMT_RGBA8, SPNG_DECODE_TRNS))
            image.reset();
    }
    spng_ctx_free(context);
    return image;
}

std::vector<std::uint8_t> PpmOf(const Image& image)
{
    const std::string header = "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
    std::vector<std::uint8_t> ppm(header.begin(), header.end());
    const std::vector<std::uint8_t> rgb = image.Rgb();
    ppm.insert(ppm.end(), rgb.begin(), rgb.end());
    return ppm;
}

std::optional<Pnm> ReadPnm(const std::vector<std::uint8_t>& bytes)
{
    std::string text(bytes.begin(), bytes.end());
    std::istringstream in(text);
    std::string magic;
    Pnm pnm;
    int maximum = 255;
    in >> magic >> pnm.width >> pnm.height;
    // P4 has no maximum value after the height; reading one would eat into the bits.
    if (magic == "P6")
        in >> maximum;
    if (!in || (magic != "P6" && magic != "P4") || maximum != 255)
        return std::nullopt;
    // One whitespace byte ends the header: in "P6\n2 1\n255\n" the stream stops at 10, after the
    // last digit, and the pixels start at 11. Skipping more whitespace could swallow pixel bytes.
    const std::size_t start = std::size_t(in.tellg()) + 1;
    if (magic == "P6") {
        pnm.rgb.assign(bytes.begin() + long(start), bytes.end());
        if (pnm.rgb.size() != std::size_t(pnm.width) * pnm.height * 3)
            return std::nullopt;
        return pnm;
    }
    // PBM rows are padded to whole bytes: 10 pixels take 2 bytes, and pixel 9 is mask 0x40 of the
    // second.
    const std::size_t rowBytes = (pnm.width + 7) / 8;
    if (bytes.size() - start != rowBytes * pnm.height)
        return std::nullopt;
    for (std::uint32_t y = 0; y < pnm.height; ++y)
        for (std::uint32_t x = 0; x < pnm.width; ++x)
            pnm.bits.push_back(bytes[start + y * rowBytes + x / 8] & (0x80 >> (x % 8)));
    return pnm;
}

std::vector<std::uint8_t> ReadFile(const std::string& path)
{
    // A file that does not open reads as an empty vector, not as an error.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

}  // namespace pictures
