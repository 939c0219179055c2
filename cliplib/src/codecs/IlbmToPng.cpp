// FORM ILBM to PNG: the viewer's decoder gives the pixels, so every mode it
// shows (1 to 8 planes, extra-halfbrite, HAM, 24 and 32 bits, masks)
// converts, with the colours the viewer shows. Rows go from the decoder to
// the PNG encoder one at a time; the picture is never held whole. Any other
// picture that uses at most 256 colours (HAM, deep, masked with many
// colours) is read twice: once to find them, once to write them indexed.
#include "ColourTable.h"
#include "PngCodec.h"

#include "IffFile.h"
#include "Ilbm.h"
#include "clip/Conversions.h"

#include <algorithm>

namespace clip {

namespace {

const view::IffForm* FirstPicture(const view::IffFile& file)
{
    const auto found = std::find_if(file.forms.begin(), file.forms.end(), view::IsPictureForm);
    return found == file.forms.end() ? nullptr : &*found;
}

using Colour = PngWriter::Colour;

Colour ColourOf(const view::Rgba& pixel) { return {pixel.red, pixel.green, pixel.blue, pixel.alpha}; }

// A picture of indexed colours keeps its indices; with a mask plane every
// colour also has a transparent twin, indices count + i, when they fit.
std::optional<std::vector<Colour>> PaletteOf(const view::IlbmDecoder& decoder)
{
    const std::span<const view::Rgba> colours = decoder.IndexedColours();
    const std::size_t twins = decoder.HasMaskPlane() ? colours.size() : 0;
    if (colours.empty() || colours.size() + twins > 256)
        return std::nullopt;
    std::vector<Colour> palette;
    for (const view::Rgba& colour : colours)
        palette.push_back(ColourOf(colour));
    for (std::size_t i = 0; i < twins; ++i)
        palette.push_back({colours[i].red, colours[i].green, colours[i].blue, 0});
    return palette;
}

std::optional<std::vector<std::uint8_t>> IndexedPng(view::IlbmDecoder& decoder, std::span<const Colour> palette,
                                                    std::size_t expected, std::string& error)
{
    std::optional<PngWriter> writer = PngWriter::Start(std::uint32_t(decoder.Width()), std::uint32_t(decoder.Height()),
                                                       PngWriter::Kind::Indexed, palette, error);
    if (!writer)
        return std::nullopt;
    writer->Reserve(expected);
    const std::size_t width = std::size_t(decoder.Width());
    const auto twin = std::uint8_t(decoder.IndexedColours().size());
    std::vector<std::uint8_t> row(width);
    for (int y = 0; y < decoder.Height(); ++y) {
        if (!decoder.ReadRow(error))
            return std::nullopt;
        const std::span<const std::uint8_t> indices = decoder.RowIndices();
        if (decoder.HasMaskPlane())
            for (std::size_t x = 0; x < width; ++x)
                row[x] = std::uint8_t(indices[x] + (decoder.Visible(x) ? 0 : twin));
        if (!writer->Row(decoder.HasMaskPlane() ? std::span<const std::uint8_t>(row) : indices, error))
            return std::nullopt;
    }
    return writer->Finish();
}

std::uint32_t Packed(const view::Rgba& pixel)
{
    return std::uint32_t(pixel.red) << 24 | std::uint32_t(pixel.green) << 16 | std::uint32_t(pixel.blue) << 8 |
           pixel.alpha;
}

// The colours of a picture when it uses at most 256, read by a
// decoder of its own, which stops at the first colour too many (on the
// first row, for a photograph); nullopt for more, or a picture that does not
// decode (whose fault the conversion itself then reports).
std::optional<ColourTable> CountColours(const view::IlbmChunks& chunks)
{
    std::string ignored;
    std::optional<view::IlbmDecoder> decoder = view::IlbmDecoder::Open(chunks, ignored);
    if (!decoder)
        return std::nullopt;
    ColourTable colours;
    std::vector<view::Rgba> pixels(std::size_t(decoder->Width()));
    for (int y = 0; y < decoder->Height(); ++y) {
        if (!decoder->ReadRow(ignored))
            return std::nullopt;
        decoder->RowPixels(pixels.data());
        for (const view::Rgba& pixel : pixels)
            if (!colours.IndexOf(Packed(pixel)))
                return std::nullopt;
    }
    return colours;
}

// A picture of few colours as an indexed PNG of those colours.
std::optional<std::vector<std::uint8_t>> FewColourPng(view::IlbmDecoder& decoder, ColourTable& colours,
                                                      std::size_t expected, std::string& error)
{
    std::vector<Colour> palette;
    for (const std::uint32_t colour : colours.Colours())
        palette.push_back(
            {std::uint8_t(colour >> 24), std::uint8_t(colour >> 16), std::uint8_t(colour >> 8), std::uint8_t(colour)});
    std::optional<PngWriter> writer = PngWriter::Start(std::uint32_t(decoder.Width()), std::uint32_t(decoder.Height()),
                                                       PngWriter::Kind::Indexed, palette, error);
    if (!writer)
        return std::nullopt;
    writer->Reserve(expected);
    const std::size_t width = std::size_t(decoder.Width());
    std::vector<view::Rgba> pixels(width);
    std::vector<std::uint8_t> row(width);
    for (int y = 0; y < decoder.Height(); ++y) {
        if (!decoder.ReadRow(error))
            return std::nullopt;
        decoder.RowPixels(pixels.data());
        for (std::size_t x = 0; x < width; ++x)
            row[x] = colours.IndexOf(Packed(pixels[x])).value_or(0);
        if (!writer->Row(row, error))
            return std::nullopt;
    }
    return writer->Finish();
}

// HAM and deep pictures of more than 256 colours, and indexed ones whose
// transparent twins do not fit: RGB, or RGBA when a pixel may be transparent.
std::optional<std::vector<std::uint8_t>> ColourPng(view::IlbmDecoder& decoder, std::size_t expected, std::string& error)
{
    const bool alpha = decoder.MayBeTransparent();
    std::optional<PngWriter> writer = PngWriter::Start(std::uint32_t(decoder.Width()), std::uint32_t(decoder.Height()),
                                                       alpha ? PngWriter::Kind::Rgba : PngWriter::Kind::Rgb, {}, error);
    if (!writer)
        return std::nullopt;
    writer->Reserve(expected);
    const std::size_t width = std::size_t(decoder.Width());
    std::vector<view::Rgba> pixels(alpha ? width : 0);
    // RGB rows come from the decoder as they are, with its one byte of room after them.
    std::vector<std::uint8_t> row(alpha ? width * 4 : width * 3 + 1);
    const std::span<const std::uint8_t> pixelBytes = std::span(row).first(width * (alpha ? 4 : 3));
    for (int y = 0; y < decoder.Height(); ++y) {
        if (!decoder.ReadRow(error))
            return std::nullopt;
        if (alpha) {
            decoder.RowPixels(pixels.data());
            std::uint8_t* out = row.data();
            for (const view::Rgba& pixel : pixels) {
                *out++ = pixel.red;
                *out++ = pixel.green;
                *out++ = pixel.blue;
                *out++ = pixel.alpha;
            }
        } else {
            decoder.RowRgb(row.data());
        }
        if (!writer->Row(pixelBytes, error))
            return std::nullopt;
    }
    return writer->Finish();
}

}  // namespace

bool IsPictureClip(Bytes clip)
{
    if (clip.size() < 12 || view::ReadBigEndian32(clip, 0) != view::MakeId("FORM"))
        return false;
    const std::uint32_t type = view::ReadBigEndian32(clip, 8);
    return type == view::MakeId("ILBM") || type == view::MakeId("PBM ");
}

std::optional<std::vector<std::uint8_t>> PngFromIlbm(Bytes clip, const PictureLimits& limits, std::string& error)
{
    const std::optional<view::IffFile> file = view::ReadIff(clip);
    const view::IffForm* form = file ? FirstPicture(*file) : nullptr;
    if (!form) {
        error = "the clip holds no picture (no FORM ILBM)";
        return std::nullopt;
    }
    const view::IlbmChunks chunks = view::CollectIlbmChunks(*form);
    if (chunks.header && chunks.header->size() >= 4) {
        error = CheckPictureSize(view::ReadBigEndian16(*chunks.header, 0), view::ReadBigEndian16(*chunks.header, 2),
                                 limits);
        if (!error.empty())
            return std::nullopt;
    }
    std::optional<view::IlbmDecoder> decoder = view::IlbmDecoder::Open(chunks, error);
    if (!decoder)
        return std::nullopt;
    if (const std::optional<std::vector<Colour>> palette = PaletteOf(*decoder))
        // The PNG is taken to be about as large as the packed ILBM it comes from.
        return IndexedPng(*decoder, *palette, clip.size(), error);
    if (std::optional<ColourTable> colours = CountColours(chunks))
        return FewColourPng(*decoder, *colours, clip.size(), error);
    return ColourPng(*decoder, clip.size(), error);
}

}  // namespace clip
