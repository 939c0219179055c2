// Colours follow the Amiga's display rather than netpbm where the two part:
// HAM rows start from colour register 0, and colour maps written with 4-bit
// guns (all low nibbles zero) are shown at full range, as the hardware does.
#include "Ilbm.h"

#include "BitMatrix.h"

#include <algorithm>
#include <bit>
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
    bool FourBit() const { return fourBit_; }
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

// Turns up to eight plane rows into one byte a pixel, eight pixels at a
// time: byte p of the matrix is plane p's byte, so that after the transpose
// byte c holds the planes' bits of the pixel at bit c, which is pixel 7 - c.
template <int Planes>
void SpreadGroup(const std::uint8_t* first, std::size_t planeRowBytes, std::size_t columns, std::uint8_t* out)
{
    for (std::size_t column = 0; column < columns; ++column) {
        std::uint64_t matrix = 0;
        for (int plane = 0; plane < Planes; ++plane)
            matrix |= std::uint64_t(first[std::size_t(plane) * planeRowBytes + column]) << (8 * plane);
        matrix = Transpose8x8(matrix);
        if constexpr (std::endian::native == std::endian::little)
            matrix = __builtin_bswap64(matrix);
        std::memcpy(out + column * 8, &matrix, 8);
    }
}

void SpreadPlanes(int planes, const std::uint8_t* first, std::size_t planeRowBytes, std::size_t columns,
                  std::uint8_t* out)
{
    switch (planes) {
    case 1:
        return SpreadGroup<1>(first, planeRowBytes, columns, out);
    case 2:
        return SpreadGroup<2>(first, planeRowBytes, columns, out);
    case 3:
        return SpreadGroup<3>(first, planeRowBytes, columns, out);
    case 4:
        return SpreadGroup<4>(first, planeRowBytes, columns, out);
    case 5:
        return SpreadGroup<5>(first, planeRowBytes, columns, out);
    case 6:
        return SpreadGroup<6>(first, planeRowBytes, columns, out);
    case 7:
        return SpreadGroup<7>(first, planeRowBytes, columns, out);
    default:
        return SpreadGroup<8>(first, planeRowBytes, columns, out);
    }
}

// A packed row is unpacked into a buffer with this much room after it, so
// that every run can be copied or filled as one whole piece of the largest
// size; what lands past a part's end is overwritten by the next part.
constexpr std::size_t RunSlack = 128;

// UnpackByteRun1 for a row followed by RunSlack bytes that may be written.
bool UnpackByteRun1WithSlack(Bytes body, std::size_t& position, std::uint8_t* row, std::size_t size)
{
    const std::uint8_t* data = body.data();
    std::size_t filled = 0;
    while (filled < size) {
        // Near the body's end a whole piece cannot be read at once.
        if (body.size() - position <= RunSlack)
            return UnpackByteRun1(body, position, std::span(row + filled, size - filled));
        const auto control = std::int8_t(data[position++]);
        if (control >= 0) {
            std::memcpy(row + filled, data + position, RunSlack);
            position += std::size_t(control) + 1;
            filled += std::size_t(control) + 1;
        } else if (control != -128) {
            // Eight bytes at a time: a call to memset costs more than the stores.
            const std::uint64_t pattern = data[position++] * 0x0101010101010101ull;
            for (std::size_t at = 0; at < RunSlack; at += 8)
                std::memcpy(row + filled + at, &pattern, 8);
            filled += std::size_t(1 - control);
        }
    }
    return true;
}

}  // namespace

// Everything the rows need: the header, the colour tables, the row being
// decoded and the pixel values of its planes, eight planes to a byte.
struct IlbmDecoder::State {
    Header header;
    Layout layout;
    ColourMap map;
    bool chunky = false;
    bool maskPlane = false;
    Bytes body;
    Picture shape;
    std::vector<Rgba> paletteOnly;          // a colour map without a BODY, shown as one row
    std::vector<Rgba> indexed;              // colour of each index, for the modes with indexed colours
    std::vector<std::uint32_t> indexedRgb;  // the same packed as red | green << 8 | blue << 16
    int rowsRead = 0;
    std::size_t position = 0;
    std::vector<std::uint8_t> unpacked;  // the row, when the BODY is packed
    const std::uint8_t* row = nullptr;
    std::size_t columns = 0;           // bytes of a plane row that hold pixels
    std::vector<std::uint8_t> groups;  // per group of eight planes, one byte a pixel
    mutable std::vector<std::uint32_t> wide;

    State(const Header& h, const ColourMap& m) : header(h), map(m) {}

    const std::uint8_t* Values(int group) const
    {
        return chunky ? row : groups.data() + std::size_t(group) * columns * 8;
    }

    bool IsIndexed() const
    {
        return paletteOnly.empty() &&
               (layout.mode == Mode::Palette || layout.mode == Mode::Greyscale || layout.mode == Mode::HalfBrite);
    }

    void BuildIndexedColours()
    {
        if (!IsIndexed())
            return;
        indexed.resize(256);
        indexedRgb.resize(256);
        for (std::uint32_t value = 0; value < 256; ++value) {
            Rgba colour;
            if (layout.mode == Mode::Palette) {
                colour = map.Shown(map.Raw(value));
            } else if (layout.mode == Mode::Greyscale) {
                const std::uint32_t top = (std::uint32_t(1) << header.planes) - 1;
                const auto grey = std::uint8_t(value * 255 / top);
                colour = {grey, grey, grey, 255};
            } else {
                colour = value < 32 ? map.Shown(map.Raw(value)) : map.Shown(map.Halved(value - 32));
            }
            if (header.masking == Masking::TransparentColour && value == std::uint32_t(header.transparentColour))
                colour.alpha = 0;
            indexed[value] = colour;
            indexedRgb[value] = Pack(colour);
        }
        // A picture of few planes uses only the first entries.
        if (!chunky)
            indexed.resize(std::size_t(1) << header.planes);
    }

    // Pixel values wider than a byte: HAM of nine or ten planes and deep pictures.
    const std::uint32_t* WideValues() const
    {
        const std::size_t count = columns * 8;
        wide.assign(count, 0);
        const int groupCount = (header.planes + 7) / 8;
        for (int group = 0; group < groupCount; ++group) {
            const std::uint8_t* values = Values(group);
            for (std::size_t x = 0; x < count; ++x)
                wide[x] |= std::uint32_t(values[x]) << (8 * group);
        }
        return wide.data();
    }

    // HAM: the top two bits choose a colour register or which gun to change;
    // the new gun value replaces the gun's upper bits, its lower bits are
    // kept. Each value becomes the bits it keeps of the colour before and
    // the bits it sets, colours packed as red | green << 8 | blue << 16.
    struct HamStep {
        std::uint32_t keep = 0;
        std::uint32_t set = 0;
    };
    std::vector<HamStep> hamSteps;

    static std::uint32_t Pack(Rgba colour)
    {
        return std::uint32_t(colour.red) | std::uint32_t(colour.green) << 8 | std::uint32_t(colour.blue) << 16;
    }

    void BuildHamSteps()
    {
        if (layout.mode != Mode::Ham)
            return;
        const int dataBits = header.planes - 2;
        const std::uint32_t dataMask = (1u << dataBits) - 1;
        const int shift = 8 - dataBits;
        const std::uint32_t keepLow = (1u << shift) - 1;
        hamSteps.resize(std::size_t(1) << header.planes);
        for (std::uint32_t value = 0; value < hamSteps.size(); ++value) {
            const std::uint32_t data = value & dataMask;
            const std::uint32_t gun = (data << shift) & 0xFF;
            const int control = int(value >> dataBits);
            if (control == 0) {
                hamSteps[value] = {0, Pack(map.Raw(data))};
                continue;
            }
            const int at = control == 1 ? 16 : control == 2 ? 0 : 8;  // blue, red, green
            hamSteps[value] = {~(0xFFu << at) | keepLow << at, gun << at};
        }
    }

    // Calls store(x, colour) for each pixel of the row, colours packed as above.
    template <typename Value, bool FourBit, typename Store>
    void HoldAndModify(const Value* values, Store store) const
    {
        std::uint32_t previous = Pack(map.Raw(0));
        const HamStep* steps = hamSteps.data();
        for (int x = 0; x < header.width; ++x) {
            const HamStep step = steps[values[x]];
            previous = (previous & step.keep) | step.set;
            std::uint32_t shown = previous;
            if constexpr (FourBit)
                shown = (shown & 0xF0F0F0) | ((shown >> 4) & 0x0F0F0F);
            store(x, shown);
        }
    }

    template <typename Store>
    void HamRow(Store store) const
    {
        if (header.planes > 8)
            HoldAndModify<std::uint32_t>(WideValues(), store);
        else
            HoldAndModify<std::uint8_t>(Values(0), store);
    }

    template <typename Value, typename Store>
    void HoldAndModify(const Value* values, Store store) const
    {
        if (map.FourBit())
            HoldAndModify<Value, true>(values, store);
        else
            HoldAndModify<Value, false>(values, store);
    }

    void DeepColours(Rgba* out) const
    {
        const std::size_t width = std::size_t(header.width);
        if (header.planes == 24 || header.planes == 32) {
            const std::uint8_t* red = Values(0);
            const std::uint8_t* green = Values(1);
            const std::uint8_t* blue = Values(2);
            const std::uint8_t* alpha = header.planes == 32 ? Values(3) : nullptr;
            for (std::size_t x = 0; x < width; ++x)
                out[x] = {red[x], green[x], blue[x], alpha ? alpha[x] : std::uint8_t(255)};
            return;
        }
        const std::uint32_t* values = WideValues();
        const int bits = header.planes / 3;
        const std::uint32_t top = (1u << bits) - 1;
        for (std::size_t x = 0; x < width; ++x) {
            const auto gun = [&](int index) { return std::uint8_t(((values[x] >> (index * bits)) & top) * 255 / top); };
            out[x] = {gun(0), gun(1), gun(2), 255};
        }
    }

    const std::uint8_t* Mask() const { return row + std::size_t(header.planes) * layout.planeRowBytes; }

    void ApplyMask(Rgba* out) const
    {
        const std::uint8_t* mask = Mask();
        const std::size_t width = std::size_t(header.width);
        for (std::size_t byte = 0; byte * 8 < width; ++byte) {
            if (mask[byte] == 0xFF)
                continue;
            for (std::size_t x = byte * 8; x < std::min(width, byte * 8 + 8); ++x)
                if (!(mask[byte] & (0x80 >> (x & 7))))
                    out[x].alpha = 0;
        }
    }
};

IlbmDecoder::IlbmDecoder(std::unique_ptr<State> state) : state_(std::move(state)) {}
IlbmDecoder::IlbmDecoder(IlbmDecoder&&) noexcept = default;
IlbmDecoder& IlbmDecoder::operator=(IlbmDecoder&&) noexcept = default;
IlbmDecoder::~IlbmDecoder() = default;

int IlbmDecoder::Width() const { return state_->shape.width; }
int IlbmDecoder::Height() const { return state_->shape.height; }
const Picture& IlbmDecoder::Shape() const { return state_->shape; }
std::span<const Rgba> IlbmDecoder::IndexedColours() const { return state_->indexed; }
bool IlbmDecoder::HasMaskPlane() const { return state_->maskPlane; }

bool IlbmDecoder::MayBeTransparent() const
{
    const State& s = *state_;
    const bool clearColour = std::any_of(s.indexed.begin(), s.indexed.end(), [](Rgba c) { return c.alpha != 255; });
    return s.maskPlane || clearColour || (s.layout.mode == Mode::Deep && s.header.planes == 32);
}
std::size_t IlbmDecoder::BodyUsed() const { return state_->position; }

std::optional<IlbmDecoder> IlbmDecoder::Open(const IlbmChunks& chunks, std::string& error)
{
    if (!chunks.header || chunks.header->size() < 20) {
        error = "the picture has no complete header (BMHD)";
        return std::nullopt;
    }
    const Header header = ParseHeader(*chunks.header);
    auto state = std::make_unique<State>(header, ColourMap(chunks.colourMap, header.flags));
    const ColourMap& map = state->map;
    Picture& shape = state->shape;
    if (header.planes == 0 && !map.empty()) {
        // The colour map alone, one pixel per entry (a palette file has no BODY).
        shape.width = int(map.size());
        shape.height = 1;
        shape.pixelHeight = std::max(1, shape.width / 8);
        for (std::uint32_t i = 0; i < map.size(); ++i)
            state->paletteOnly.push_back(map.Shown(map.Raw(i)));
        shape.depthText = "colour map of " + std::to_string(map.size()) + " colours";
        return IlbmDecoder(std::move(state));
    }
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
    Layout& layout = state->layout;
    if (!ChooseMode(header, chunks, map, layout, shape.depthText, error))
        return std::nullopt;
    const std::size_t width = std::size_t(header.width);
    state->chunky = chunks.chunky;
    state->maskPlane = header.masking == Masking::Plane && !chunks.chunky;
    layout.planeRowBytes = chunks.chunky ? width + (width & 1) : (width + 15) / 16 * 2;
    layout.rowBytes =
        chunks.chunky ? layout.planeRowBytes : layout.planeRowBytes * std::size_t(header.planes + state->maskPlane);
    if (!CheckSizes(header, layout, *chunks.body, error))
        return std::nullopt;
    state->body = *chunks.body;
    shape.width = header.width;
    shape.height = header.height;
    ApplyPixelShape(header, chunks.displayMode, shape);
    if (header.compression == 1)
        state->unpacked.resize(layout.rowBytes + RunSlack);
    state->columns = (width + 7) / 8;
    // Chunky rows hold one byte a pixel already, and HAM and deep pictures
    // may need a value for every pixel up to the last column's end.
    if (!chunks.chunky)
        state->groups.resize(std::size_t((header.planes + 7) / 8) * state->columns * 8);
    else
        state->columns = (layout.planeRowBytes + 7) / 8;
    state->BuildIndexedColours();
    state->BuildHamSteps();
    return IlbmDecoder(std::move(state));
}

bool IlbmDecoder::ReadRow(std::string& error)
{
    State& s = *state_;
    if (!s.paletteOnly.empty())
        return true;
    if (s.rowsRead >= s.header.height) {
        error = "the picture has no more rows";
        return false;
    }
    if (s.header.compression == 1) {
        const std::size_t parts = s.chunky ? 1 : s.layout.rowBytes / s.layout.planeRowBytes;
        for (std::size_t part = 0; part < parts; ++part) {
            std::uint8_t* target = s.unpacked.data() + part * s.layout.planeRowBytes;
            if (!UnpackByteRun1WithSlack(s.body, s.position, target, s.layout.planeRowBytes)) {
                error = "the picture data ends early, at row " + std::to_string(s.rowsRead + 1) + " of " +
                        std::to_string(s.header.height);
                return false;
            }
        }
        s.row = s.unpacked.data();
    } else {
        s.row = s.body.data() + s.position;
        s.position += s.layout.rowBytes;
    }
    ++s.rowsRead;
    if (!s.chunky)
        for (int group = 0; group * 8 < s.header.planes; ++group)
            SpreadPlanes(std::min(8, s.header.planes - group * 8),
                         s.row + std::size_t(group) * 8 * s.layout.planeRowBytes, s.layout.planeRowBytes, s.columns,
                         s.groups.data() + std::size_t(group) * s.columns * 8);
    return true;
}

std::span<const std::uint8_t> IlbmDecoder::RowIndices() const
{
    return {state_->Values(0), std::size_t(state_->header.width)};
}

bool IlbmDecoder::Visible(std::size_t x) const
{
    return !state_->maskPlane || (state_->Mask()[x >> 3] & (0x80 >> (x & 7)));
}

void IlbmDecoder::RowPixels(Rgba* out) const
{
    const State& s = *state_;
    if (!s.paletteOnly.empty()) {
        std::copy(s.paletteOnly.begin(), s.paletteOnly.end(), out);
        return;
    }
    if (s.IsIndexed()) {
        const std::uint8_t* values = s.Values(0);
        for (int x = 0; x < s.header.width; ++x)
            out[x] = s.indexed[values[x]];
    } else if (s.layout.mode == Mode::Ham) {
        s.HamRow([out](int x, std::uint32_t colour) {
            out[x] = {std::uint8_t(colour), std::uint8_t(colour >> 8), std::uint8_t(colour >> 16), 255};
        });
    } else {
        s.DeepColours(out);
    }
    if (s.maskPlane)
        s.ApplyMask(out);
}

void IlbmDecoder::RowRgb(std::uint8_t* out) const
{
    const State& s = *state_;
    // Each pixel is stored as four bytes, the fourth overwritten by the next pixel.
    const auto store = [out](int x, std::uint32_t colour) {
        if constexpr (std::endian::native == std::endian::big)
            colour = __builtin_bswap32(colour);
        std::memcpy(out + std::size_t(x) * 3, &colour, 4);
    };
    if (s.IsIndexed()) {
        const std::uint8_t* values = s.Values(0);
        const std::uint32_t* colours = s.indexedRgb.data();
        for (int x = 0; x < s.header.width; ++x)
            store(x, colours[values[x]]);
    } else if (s.layout.mode == Mode::Ham) {
        s.HamRow(store);
    } else if (s.paletteOnly.empty() && (s.header.planes == 24 || s.header.planes == 32)) {
        const std::uint8_t* red = s.Values(0);
        const std::uint8_t* green = s.Values(1);
        const std::uint8_t* blue = s.Values(2);
        for (int x = 0; x < s.header.width; ++x) {
            out[3 * x] = red[x];
            out[3 * x + 1] = green[x];
            out[3 * x + 2] = blue[x];
        }
    } else {
        const auto width = std::size_t(Width());
        std::vector<Rgba> pixels(width);
        RowPixels(pixels.data());
        for (const Rgba& pixel : pixels) {
            *out++ = pixel.red;
            *out++ = pixel.green;
            *out++ = pixel.blue;
        }
    }
}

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
    return DecodeIlbmReduced(chunks, 0, error);
}

std::optional<Picture> DecodeIlbmReduced(const IlbmChunks& chunks, int largestSide, std::string& error)
{
    std::optional<IlbmDecoder> decoder = IlbmDecoder::Open(chunks, error);
    if (!decoder)
        return std::nullopt;
    Picture picture = decoder->Shape();
    const int height = picture.height;
    const int side = std::max(picture.width, picture.height);
    const int step = largestSide > 0 && side > largestSide ? (side + largestSide - 1) / largestSide : 1;
    std::vector<Rgba> row(step > 1 ? std::size_t(picture.width) : 0);
    const int width = picture.width;
    picture.width = (width + step - 1) / step;
    picture.height = (height + step - 1) / step;
    picture.pixels.resize(std::size_t(picture.width) * std::size_t(picture.height));
    // Every row is unpacked (ByteRun1 rows follow one another), but only
    // every step-th row and column is turned into colours.
    for (int y = 0; y < height; ++y) {
        if (!decoder->ReadRow(error))
            return std::nullopt;
        if (step == 1) {
            decoder->RowPixels(&picture.At(0, y));
        } else if (y % step == 0) {
            decoder->RowPixels(row.data());
            for (int x = 0; x < picture.width; ++x)
                picture.At(x, y / step) = row[std::size_t(x) * std::size_t(step)];
        }
    }
    return picture;
}

}  // namespace view
