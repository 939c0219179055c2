/*
 * Decodes PNG bytes into RGBA pixels and encodes such pixels back, through libspng. DecodePng
 * reads the header first, has CheckPictureSize compare the pixel memory with the caller's limit,
 * and allocates after that. EncodePng writes RGBA, or RGB after dropping the alpha bytes. Failures
 * come back as nullopt with a sentence in error, and the Context pointer frees libspng's state on
 * each way out.
 */
#include "PngCodec.h"

#include <spng.h>

#include <cstdlib>
#include <memory>

namespace clip {

namespace {

// Ancillary chunks (text, ICC profiles) kept in memory while decoding; more is refused.
constexpr std::size_t ChunkLimit = 16u << 20;
constexpr std::uint8_t ColourTypeRgb = 2;
constexpr std::uint8_t ColourTypeRgba = 6;

struct ContextDeleter {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};
using Context = std::unique_ptr<spng_ctx, ContextDeleter>;

// Rounds up, so 1 byte reads as "1 MiB" and a need just over a limit of whole mebibytes shows as a
// larger number.
std::string MebibytesText(std::uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MiB"; }

}  // namespace

std::string CheckPictureSize(std::uint64_t width, std::uint64_t height, const PictureLimits& limits)
{
    // In 64 bits, because 65536x65536 pixels already need 2^34 bytes. PNG sides are below 2^31, so
    // their product times 4 still fits.
    const std::uint64_t needed = width * height * 4;
    if (needed <= limits.maxPixelBytes)
        return {};
    return "the picture is " + std::to_string(width) + "x" + std::to_string(height) + " pixels, which needs " +
           MebibytesText(needed) + " of memory, over the limit of " + MebibytesText(limits.maxPixelBytes);
}

std::optional<RgbaImage> DecodePng(Bytes png, const PictureLimits& limits, std::string& error)
{
    Context context(spng_ctx_new(0));
    if (!context) {
        error = "out of memory";
        return std::nullopt;
    }
    // Set before any chunk is read, or the limits would come too late for the chunks ahead of the
    // image data.
    spng_set_chunk_limits(context.get(), ChunkLimit, ChunkLimit);
    spng_ihdr header{};
    int status = spng_set_png_buffer(context.get(), png.data(), png.size());
    if (status == 0)
        status = spng_get_ihdr(context.get(), &header);
    if (status != 0) {
        error = std::string("the PNG does not decode: ") + spng_strerror(status);
        return std::nullopt;
    }
    // So far only the header's numbers are known; the check has to precede the resize, which
    // allocates what they ask for.
    if (error = CheckPictureSize(header.width, header.height, limits); !error.empty())
        return std::nullopt;
    RgbaImage image;
    image.width = header.width;
    image.height = header.height;
    image.pixels.resize(std::size_t(header.width) * header.height * 4);
    // SPNG_FMT_RGBA8 brings any PNG colour type and depth to 8-bit RGBA, and SPNG_DECODE_TRNS
    // turns a tRNS chunk into alpha.
    status =
        spng_decode_image(context.get(), image.pixels.data(), image.pixels.size(), SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
    if (status != 0) {
        error = std::string("the PNG does not decode: ") + spng_strerror(status);
        return std::nullopt;
    }
    return image;
}

std::optional<std::vector<std::uint8_t>> EncodePng(const RgbaImage& image, bool withAlpha, std::string& error)
{
    Context context(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!context) {
        error = "out of memory";
        return std::nullopt;
    }
    // Declared outside the if because pixels may point into it until the encoding is done.
    std::vector<std::uint8_t> rgb;
    const std::uint8_t* pixels = image.pixels.data();
    std::size_t length = image.pixels.size();
    if (!withAlpha) {
        rgb.reserve(length / 4 * 3);
        for (std::size_t i = 0; i < length; i += 4)
            rgb.insert(rgb.end(), pixels + i, pixels + i + 3);
        pixels = rgb.data();
        length = rgb.size();
    }
    spng_ihdr header{};
    header.width = image.width;
    header.height = image.height;
    header.bit_depth = 8;
    // Must agree with the bytes passed on: SPNG_FMT_PNG means that they are already laid out as
    // the header says.
    header.color_type = withAlpha ? ColourTypeRgba : ColourTypeRgb;
    spng_set_option(context.get(), SPNG_ENCODE_TO_BUFFER, 1);
    int status = spng_set_ihdr(context.get(), &header);
    if (status == 0)
        status = spng_encode_image(context.get(), pixels, length, SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    std::size_t size = 0;
    // Skipped after an earlier failure, so status keeps the first error and one branch reports
    // them all.
    void* buffer = status == 0 ? spng_get_png_buffer(context.get(), &size, &status) : nullptr;
    if (!buffer) {
        error = std::string("cannot write the PNG: ") + spng_strerror(status);
        return std::nullopt;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    std::vector<std::uint8_t> result(bytes, bytes + size);
    // The caller owns this buffer; the context's deleter does not free it.
    std::free(buffer);
    return result;
}

}  // namespace clip
