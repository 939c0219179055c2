// FORM ILBM to PNG: the viewer's decoder gives the pixels, so every mode it
// shows (1 to 8 planes, extra-halfbrite, HAM, 24 and 32 bits, masks)
// converts, with the colours the viewer shows.
#include "PngCodec.h"

#include "IffFile.h"
#include "Ilbm.h"
#include "clip/Conversions.h"

#include <algorithm>

namespace clip {

namespace {

// Returns a pointer into file.forms, or null without a picture; the file must outlive it.
const view::IffForm* FirstPicture(const view::IffFile& file)
{
    const auto found = std::find_if(file.forms.begin(), file.forms.end(), view::IsPictureForm);
    return found == file.forms.end() ? nullptr : &*found;
}

RgbaImage RgbaOf(const view::Picture& picture)
{
    RgbaImage image;
    image.width = std::uint32_t(picture.width);
    image.height = std::uint32_t(picture.height);
    image.pixels.reserve(picture.pixels.size() * 4);
    for (const view::Rgba& pixel : picture.pixels)
        image.pixels.insert(image.pixels.end(), {pixel.red, pixel.green, pixel.blue, pixel.alpha});
    return image;
}

}  // namespace

// Looks at the first 12 bytes alone: "FORM", its size and the type at offset 8. True does not mean
// that the picture decodes.
bool IsPictureClip(Bytes clip)
{
    if (clip.size() < 12 || view::ReadBigEndian32(clip, 0) != view::MakeId("FORM"))
        return false;
    const std::uint32_t type = view::ReadBigEndian32(clip, 8);
    return type == view::MakeId("ILBM") || type == view::MakeId("PBM ");
}

std::optional<std::vector<std::uint8_t>> PngFromIlbm(Bytes clip, const PictureLimits& limits, std::string& error)
{
    // Kept in a local until the end because form points into it.
    const std::optional<view::IffFile> file = view::ReadIff(clip);
    const view::IffForm* form = file ? FirstPicture(*file) : nullptr;
    if (!form) {
        error = "the clip holds no picture (no FORM ILBM)";
        return std::nullopt;
    }
    const view::IlbmChunks chunks = view::CollectIlbmChunks(*form);
    // Width and height are the first two 16-bit words of the header. Checking them here refuses a
    // huge picture before its pixels are decoded into memory. A header shorter than 4 bytes goes
    // on to DecodeIlbm, whose result is checked next.
    if (chunks.header && chunks.header->size() >= 4) {
        error = CheckPictureSize(view::ReadBigEndian16(*chunks.header, 0), view::ReadBigEndian16(*chunks.header, 2),
                                 limits);
        if (!error.empty())
            return std::nullopt;
    }
    const std::optional<view::Picture> picture = view::DecodeIlbm(chunks, error);
    if (!picture)
        return std::nullopt;
    // One pixel with alpha other than 255 is enough to keep the alpha channel; a fully opaque
    // picture becomes a smaller RGB PNG.
    const bool transparent = std::any_of(picture->pixels.begin(), picture->pixels.end(),
                                         [](const view::Rgba& pixel) { return pixel.alpha != 255; });
    return EncodePng(RgbaOf(*picture), transparent, error);
}

}  // namespace clip
