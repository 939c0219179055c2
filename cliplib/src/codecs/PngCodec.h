// PNG in and out through libspng, row by row: read as 8-bit RGBA pixels.
#pragma once

#include "clip/Conversions.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace clip {

// The sentence for a picture whose pixels would take more than the limit, or
// empty when it fits.
std::string CheckPictureSize(std::uint64_t width, std::uint64_t height, const PictureLimits& limits);

// Reads a PNG's rows one at a time, top to bottom, as 8-bit RGBA with tRNS
// applied; only an interlaced PNG, whose rows come in seven passes, is
// decoded whole. Opened again, a reader starts from the top again.
class PngReader {
public:
    // nullopt and a sentence in error when the PNG does not decode or is over the limit.
    static std::optional<PngReader> Open(Bytes png, const PictureLimits& limits, std::string& error);

    std::uint32_t Width() const;
    std::uint32_t Height() const;
    // Whether a pixel may be other than opaque: an alpha channel or tRNS.
    bool MayBeTransparent() const;
    // The next row into Width() * 4 bytes; false with a sentence in error.
    bool NextRow(std::span<std::uint8_t> row, std::string& error);

    PngReader(PngReader&&) noexcept;
    PngReader& operator=(PngReader&&) noexcept;
    ~PngReader();

private:
    struct State;
    explicit PngReader(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// Writes a PNG one row at a time as the rows come, compressing each as it
// is given; only the compressed bytes are kept.
class PngWriter {
public:
    enum class Kind { Indexed, Rgb, Rgba };
    struct Colour {
        std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
    };

    // Indexed pictures take their palette (at most 256 colours; alpha below
    // 255 goes into tRNS) and are written with the fewest bits per pixel
    // that hold an index. nullopt and a sentence in error when libspng refuses.
    static std::optional<PngWriter> Start(std::uint32_t width, std::uint32_t height, Kind kind,
                                          std::span<const Colour> palette, std::string& error);

    // Room for a PNG of about this many bytes, so that it is not copied as it grows.
    void Reserve(std::size_t bytes);
    // The next row: one index, three or four bytes a pixel as the kind says.
    bool Row(std::span<const std::uint8_t> row, std::string& error);
    // After the last row: the whole PNG.
    std::vector<std::uint8_t> Finish();

    PngWriter(PngWriter&&) noexcept;
    PngWriter& operator=(PngWriter&&) noexcept;
    ~PngWriter();

private:
    struct State;
    explicit PngWriter(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace clip
