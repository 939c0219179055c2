// Colours follow the Amiga's display rather than netpbm where the two part:
// HAM rows start from colour register 0, and colour maps written with 4-bit
// guns (all low nibbles zero) are shown at full range, as the hardware does.
#include "Ilbm.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace view {

namespace {

constexpr std::uint32_t ModeHam = 0x0800;
constexpr std::uint32_t ModeHalfBrite = 0x0080;
constexpr std::uint32_t ModeHires = 0x8000;
constexpr std::uint32_t ModeSuperHires = 0x0020;
constexpr std::uint32_t ModeLace = 0x0004;
constexpr std::uint8_t FlagFullColourMap = 0x80;
constexpr std::uint64_t MaximumPixels = std::uint64_t(1) << 26;
// ByteRun1 turns two bytes into at most 128, so a packed row needs at least this share.
constexpr std::uint64_t BestPacking = 64;

enum class Masking { None = 0, Plane = 1, TransparentColour = 2, Lasso = 3 };

struct Header {
    int width = 0;
    int height = 0;
    int planes = 0;
    Masking masking = Masking::None;
    int compression = 0;
    std::uint8_t flags = 0;
    int transparentColour = 0;
    int xAspect = 0;
    int yAspect = 0;
};

Header ParseHeader(Bytes bytes)
{
    Header header;
    header.width = ReadBigEndian16(bytes, 0);
    header.height = ReadBigEndian16(bytes, 2);
    header.planes = bytes[8];
    header.masking = Masking(bytes[9] & 3);
    header.compression = bytes[10];
    header.flags = bytes[11];
    header.transparentColour = ReadBigEndian16(bytes, 12);
    header.xAspect = bytes[14];
    header.yAspect = bytes[15];
    return header;
}

class ColourMap {
public:
    ColourMap(std::optional<Bytes> bytes, std::uint8_t headerFlags)
    {
        if (!bytes)
            return;
        for (std::size_t i = 0; i + 3 <= bytes->size(); i += 3)
            colours_.push_back({(*bytes)[i], (*bytes)[i + 1], (*bytes)[i + 2], 255});
        fourBit_ = !(headerFlags & FlagFullColourMap) && !colours_.empty() &&
                   std::all_of(colours_.begin(), colours_.end(),
                               [](const Rgba& c) { return ((c.red | c.green | c.blue) & 0x0F) == 0; });
    }

    bool empty() const { return colours_.empty(); }
    std::size_t size() const { return colours_.size(); }

    // The entry as stored, black beyond the end of the map.
    Rgba Raw(std::uint32_t index) const { return index < colours_.size() ? colours_[index] : Rgba{}; }

    // A colour built from stored values, at the precision the map was written in.
    Rgba Shown(Rgba colour) const
    {
        if (!fourBit_)
            return colour;
        const auto widen = [](std::uint8_t v) { return std::uint8_t((v & 0xF0) | (v >> 4)); };
        return {widen(colour.red), widen(colour.green), widen(colour.blue), colour.alpha};
    }

    // Extra-halfbrite: the gun halved as the display halves it.
    Rgba Halved(std::uint32_t index) const
    {
        const Rgba colour = Raw(index);
        const std::uint8_t keep = fourBit_ ? 0xF0 : 0xFF;
        return {std::uint8_t((colour.red >> 1) & keep), std::uint8_t((colour.green >> 1) & keep),
                std::uint8_t((colour.blue >> 1) & keep), 255};
    }

private:
    std::vector<Rgba> colours_;
    bool fourBit_ = false;
};

enum class Mode { Palette, Greyscale, HalfBrite, Ham, Deep };

struct Layout {
    Mode mode = Mode::Palette;
    std::size_t planeRowBytes = 0;  // one plane row, or the whole row when chunky
    std::size_t rowBytes = 0;       // all planes and the mask of one row
};

std::string PlanesText(int planes) { return std::to_string(planes) + (planes == 1 ? " bitplane" : " bitplanes"); }

bool ChooseMode(const Header& header, const IlbmChunks& chunks, const ColourMap& map, Layout& layout,
                std::string& depthText, std::string& error)
{
    const std::uint32_t mode = chunks.displayMode.value_or(0);
    const int planes = header.planes;
    if (chunks.chunky) {
        if (planes > 8) {
            error = "chunky pictures with " + std::to_string(planes) + " bits are not supported";
            return false;
        }
        layout.mode = map.empty() ? Mode::Greyscale : Mode::Palette;
        depthText = std::to_string(planes) + "-bit chunky";
        return true;
    }
    if ((mode & ModeHam) && planes >= 3 && planes <= 10) {
        layout.mode = Mode::Ham;
        depthText = PlanesText(planes) + ", HAM" + std::to_string(planes);
    } else if ((mode & ModeHalfBrite) && planes == 6) {
        layout.mode = Mode::HalfBrite;
        depthText = PlanesText(planes) + ", extra-halfbrite";
    } else if (planes <= 8) {
        layout.mode = map.empty() ? Mode::Greyscale : Mode::Palette;
        depthText = PlanesText(planes);
    } else if (planes == 32 || (planes % 3 == 0 && planes <= 24 && (map.empty() || planes == 24))) {
        layout.mode = Mode::Deep;
        depthText = std::to_string(planes) + "-bit";
    } else {
        error = "pictures with " + PlanesText(planes) + " are not supported";
        return false;
    }
    return true;
}

// How big a pixel looks. The page's x and y aspect in the BMHD say it when
// they are set; else the display mode the clip names in its CAMG does:
// HIRES halves a pixel's width, SUPERHIRES quarters it, LACE halves its
// height (graphics-card modes have square pixels). A clip that says
// neither has square pixels. The shape is kept to whole factors up to
// MaximumPixelStretch, so that pixels stay sharp.
constexpr int MaximumPixelStretch = 4;

int Stretch(double ratio) { return std::clamp(int(std::lround(ratio)), 1, MaximumPixelStretch); }

void ApplyPixelShape(const Header& header, std::optional<std::uint32_t> displayMode, Picture& picture)
{
    int across = 1;
    int down = 1;
    if (header.xAspect > 0 && header.yAspect > 0) {
        if (header.xAspect >= header.yAspect)
            down = Stretch(double(header.xAspect) / header.yAspect);
        else
            across = Stretch(double(header.yAspect) / header.xAspect);
    } else if (displayMode && (*displayMode >> 16) <= 2) {
        across = (*displayMode & ModeHires) ? ((*displayMode & ModeSuperHires) ? 4 : 2) : 1;
        down = (*displayMode & ModeLace) ? 2 : 1;
    }
    const int common = std::gcd(across, down);
    picture.pixelWidth = down / common;
    picture.pixelHeight = across / common;
}

// The colour map alone, one pixel per entry (a palette file has no BODY).
Picture PaletteAsPicture(const ColourMap& map)
{
    Picture picture;
    picture.width = int(map.size());
    picture.height = 1;
    picture.pixelHeight = std::max(1, picture.width / 8);
    for (std::uint32_t i = 0; i < map.size(); ++i)
        picture.pixels.push_back(map.Shown(map.Raw(i)));
    picture.depthText = "colour map of " + std::to_string(map.size()) + " colours";
    return picture;
}

class RowDecoder {
public:
    RowDecoder(const Header& header, const Layout& layout, const ColourMap& map, bool chunky)
        : header_(header), layout_(layout), map_(map), chunky_(chunky), values_(std::size_t(header.width)),
          opaque_(std::size_t(header.width), true)
    {
    }

    void Decode(std::span<const std::uint8_t> row, Rgba* out)
    {
        ReadValues(row);
        Rgba previous = map_.Raw(0);
        for (int x = 0; x < header_.width; ++x) {
            out[x] = ColourOf(values_[std::size_t(x)], previous);
            if (!opaque_[std::size_t(x)])
                out[x].alpha = 0;
        }
    }

private:
    void ReadValues(std::span<const std::uint8_t> row)
    {
        const std::size_t width = std::size_t(header_.width);
        if (chunky_) {
            for (std::size_t x = 0; x < width; ++x)
                values_[x] = row[x];
        } else {
            std::fill(values_.begin(), values_.end(), 0u);
            for (int plane = 0; plane < header_.planes; ++plane)
                AddPlane(row.subspan(std::size_t(plane) * layout_.planeRowBytes), plane);
        }
        for (std::size_t x = 0; x < width; ++x)
            opaque_[x] = IsOpaque(row, x);
    }

    void AddPlane(std::span<const std::uint8_t> plane, int bit)
    {
        for (std::size_t x = 0; x < values_.size(); ++x)
            if (plane[x >> 3] & (0x80 >> (x & 7)))
                values_[x] |= std::uint32_t(1) << bit;
    }

    bool IsOpaque(std::span<const std::uint8_t> row, std::size_t x) const
    {
        if (header_.masking == Masking::Plane && !chunky_) {
            const auto mask = row.subspan(std::size_t(header_.planes) * layout_.planeRowBytes);
            return mask[x >> 3] & (0x80 >> (x & 7));
        }
        if (header_.masking == Masking::TransparentColour && layout_.mode != Mode::Deep && layout_.mode != Mode::Ham)
            return values_[x] != std::uint32_t(header_.transparentColour);
        return true;
    }

    Rgba ColourOf(std::uint32_t value, Rgba& previous) const
    {
        switch (layout_.mode) {
        case Mode::Palette:
            return map_.Shown(map_.Raw(value));
        case Mode::Greyscale: {
            const std::uint32_t top = (std::uint32_t(1) << header_.planes) - 1;
            const auto grey = std::uint8_t(value * 255 / top);
            return {grey, grey, grey, 255};
        }
        case Mode::HalfBrite:
            return value < 32 ? map_.Shown(map_.Raw(value)) : map_.Shown(map_.Halved(value - 32));
        case Mode::Ham:
            previous = HoldAndModify(value, previous);
            return map_.Shown(previous);
        case Mode::Deep:
            return DeepColour(value);
        }
        return {};
    }

    // HAM: the top two bits choose a colour register or which gun to change;
    // the new gun value replaces the gun's upper bits, its lower bits are kept.
    Rgba HoldAndModify(std::uint32_t value, Rgba previous) const
    {
        const int dataBits = header_.planes - 2;
        const std::uint32_t data = value & ((1u << dataBits) - 1);
        const int shift = 8 - dataBits;
        const auto modify = [&](std::uint8_t gun) {
            return std::uint8_t(((data << shift) | (gun & ((1u << shift) - 1))) & 0xFF);
        };
        switch (value >> dataBits) {
        case 0:
            return map_.Raw(data);
        case 1:
            previous.blue = modify(previous.blue);
            break;
        case 2:
            previous.red = modify(previous.red);
            break;
        default:
            previous.green = modify(previous.green);
            break;
        }
        return previous;
    }

    Rgba DeepColour(std::uint32_t value) const
    {
        const int bits = header_.planes == 32 ? 8 : header_.planes / 3;
        const std::uint32_t top = (1u << bits) - 1;
        const auto gun = [&](int index) { return std::uint8_t(((value >> (index * bits)) & top) * 255 / top); };
        const std::uint8_t alpha = header_.planes == 32 ? std::uint8_t(value >> 24) : 255;
        return {gun(0), gun(1), gun(2), alpha};
    }

    const Header& header_;
    const Layout& layout_;
    const ColourMap& map_;
    bool chunky_;
    std::vector<std::uint32_t> values_;
    std::vector<bool> opaque_;
};

bool CheckSizes(const Header& header, const Layout& layout, Bytes body, std::string& error)
{
    const std::string size = std::to_string(header.width) + "x" + std::to_string(header.height);
    if (std::uint64_t(header.width) * std::uint64_t(header.height) > MaximumPixels) {
        error = "the picture is too large to show (" + size + ")";
        return false;
    }
    const std::uint64_t needed = std::uint64_t(layout.rowBytes) * std::uint64_t(header.height);
    const std::uint64_t available = header.compression == 1 ? std::uint64_t(body.size()) * BestPacking : body.size();
    if (available < needed) {
        error = "the picture data (BODY) is too short for a " + size + " picture";
        return false;
    }
    return true;
}

bool DecodeBody(const Header& header, const Layout& layout, const ColourMap& map, const IlbmChunks& chunks,
                Picture& picture, std::string& error)
{
    const Bytes body = *chunks.body;
    std::vector<std::uint8_t> row(layout.rowBytes);
    RowDecoder decoder(header, layout, map, chunks.chunky);
    const std::size_t parts = chunks.chunky ? 1 : layout.rowBytes / layout.planeRowBytes;
    std::size_t position = 0;
    for (int y = 0; y < header.height; ++y) {
        for (std::size_t part = 0; part < parts; ++part) {
            const auto target = std::span(row).subspan(part * layout.planeRowBytes, layout.planeRowBytes);
            if (header.compression == 1) {
                if (!UnpackByteRun1(body, position, target)) {
                    error = "the picture data ends early, at row " + std::to_string(y + 1) + " of " +
                            std::to_string(header.height);
                    return false;
                }
            } else {
                std::memcpy(target.data(), body.data() + position, target.size());
                position += target.size();
            }
        }
        decoder.Decode(row, &picture.At(0, y));
    }
    return true;
}

}  // namespace

bool UnpackByteRun1(Bytes body, std::size_t& position, std::span<std::uint8_t> row)
{
    std::size_t filled = 0;
    while (filled < row.size()) {
        if (position >= body.size())
            return false;
        const auto control = std::int8_t(body[position++]);
        if (control == -128)
            continue;
        if (control >= 0) {
            const std::size_t count = std::size_t(control) + 1;
            if (position + count > body.size())
                return false;
            const std::size_t used = std::min(count, row.size() - filled);
            std::memcpy(row.data() + filled, body.data() + position, used);
            position += count;
            filled += used;
        } else {
            if (position >= body.size())
                return false;
            const std::uint8_t value = body[position++];
            const std::size_t used = std::min(std::size_t(1 - control), row.size() - filled);
            std::memset(row.data() + filled, value, used);
            filled += used;
        }
    }
    return true;
}

bool IsPictureForm(const IffForm& form) { return form.type == MakeId("ILBM") || form.type == MakeId("PBM "); }

IlbmChunks CollectIlbmChunks(const IffForm& form)
{
    IlbmChunks chunks;
    chunks.chunky = form.type == MakeId("PBM ");
    for (const IffChunk& chunk : form.chunks) {
        if (chunk.id == MakeId("BODY")) {
            chunks.body = chunk.data;
            break;
        }
        if (chunk.id == MakeId("BMHD") && !chunks.header)
            chunks.header = chunk.data;
        else if (chunk.id == MakeId("CMAP") && !chunks.colourMap)
            chunks.colourMap = chunk.data;
        else if (chunk.id == MakeId("CAMG") && chunk.data.size() == 4 && !chunks.displayMode)
            chunks.displayMode = ReadBigEndian32(chunk.data, 0);
    }
    return chunks;
}

std::optional<Picture> DecodeIlbm(const IlbmChunks& chunks, std::string& error)
{
    if (!chunks.header || chunks.header->size() < 20) {
        error = "the picture has no complete header (BMHD)";
        return std::nullopt;
    }
    const Header header = ParseHeader(*chunks.header);
    const ColourMap map(chunks.colourMap, header.flags);
    if (header.planes == 0 && !map.empty())
        return PaletteAsPicture(map);
    if (!chunks.body) {
        error = "the picture has no picture data (BODY)";
        return std::nullopt;
    }
    if (header.width == 0 || header.height == 0 || header.planes == 0) {
        error = "the picture is empty (" + std::to_string(header.width) + "x" + std::to_string(header.height) + ", " +
                PlanesText(header.planes) + ")";
        return std::nullopt;
    }
    if (header.compression > 1) {
        error = "unknown compression " + std::to_string(header.compression);
        return std::nullopt;
    }
    Picture picture;
    Layout layout;
    if (!ChooseMode(header, chunks, map, layout, picture.depthText, error))
        return std::nullopt;
    const std::size_t width = std::size_t(header.width);
    const bool maskPlane = header.masking == Masking::Plane && !chunks.chunky;
    layout.planeRowBytes = chunks.chunky ? width + (width & 1) : (width + 15) / 16 * 2;
    layout.rowBytes =
        chunks.chunky ? layout.planeRowBytes : layout.planeRowBytes * std::size_t(header.planes + maskPlane);
    if (!CheckSizes(header, layout, *chunks.body, error))
        return std::nullopt;
    picture.width = header.width;
    picture.height = header.height;
    picture.pixels.resize(width * std::size_t(header.height));
    if (!DecodeBody(header, layout, map, chunks, picture, error))
        return std::nullopt;
    ApplyPixelShape(header, chunks.displayMode, picture);
    return picture;
}

}  // namespace view
