// Pictures to FORM ILBM: a palette picture with exactly the picture's
// colours when it has at most 256 and is opaque (or has a clean mask), else
// a 24-bit picture; every plane row packed with ByteRun1.
#include "BitMatrix.h"
#include "ByteRun1.h"
#include "ColourTable.h"
#include "IffBuilder.h"
#include "PictureRows.h"
#include "PngCodec.h"

#include "clip/Conversions.h"

#include <algorithm>
#include <array>
#include <optional>

namespace clip {

namespace {

constexpr std::array<std::uint8_t, 8> PngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint32_t LargestSide = 0xFFFF;
constexpr std::uint8_t MaskingPlane = 1;
constexpr std::uint8_t CompressionByteRun1 = 1;
constexpr std::uint8_t FlagFullColourMap = 0x80;
constexpr int DeepPlanes = 24;

enum class Transparency { Opaque, Mask, Partial };

std::uint32_t ColourAt(const std::uint8_t* pixel)
{
    return std::uint32_t(pixel[0]) | std::uint32_t(pixel[1]) << 8 | std::uint32_t(pixel[2]) << 16;
}

void CompositeOverWhite(std::span<std::uint8_t> row)
{
    for (std::size_t i = 0; i < row.size(); i += 4) {
        const unsigned alpha = row[i + 3];
        for (std::size_t gun = i; gun < i + 3; ++gun)
            row[gun] = std::uint8_t((row[gun] * alpha + 255 * (255 - alpha) + 127) / 255);
        row[i + 3] = 255;
    }
}

// The picture's colours in order of appearance and each pixel's index, or
// nothing once there are more than a palette holds.
class PaletteFinder {
public:
    // Room is kept for every pixel's index but used only as the rows come.
    explicit PaletteFinder(std::size_t pixels) { indices_.reserve(pixels); }

    // Adds a row of RGBA pixels; false once the colours are too many.
    bool AddRow(std::span<const std::uint8_t> row)
    {
        indices_.resize(used_ + row.size() / 4);
        for (std::size_t i = 0; i < row.size(); i += 4) {
            const std::optional<std::uint8_t> index = table_.IndexOf(ColourAt(&row[i]));
            if (!index)
                return false;
            indices_[used_++] = *index;
        }
        return true;
    }

    const std::vector<std::uint32_t>& Colours() const { return table_.Colours(); }
    std::span<const std::uint8_t> Row(std::size_t y, std::size_t width) const
    {
        return std::span(indices_).subspan(y * width, width);
    }

private:
    ColourTable table_;
    std::vector<std::uint8_t> indices_;
    std::size_t used_ = 0;
};

int PlanesFor(std::size_t colours)
{
    int planes = 1;
    while ((std::size_t(1) << planes) < colours)
        ++planes;
    return planes;
}

// Packs the rows of the BODY: every plane row, then the mask row. Eight
// pixels' values become eight plane bytes at a time: with pixel 0 in the
// matrix's top byte, the transpose puts bit p of every pixel into byte p,
// pixel 0 at its top bit, as a plane row holds them.
class PlanarWriter {
public:
    PlanarWriter(std::uint32_t width, int planes, bool mask)
        : width_(width), planes_(planes), mask_(mask), rowBytes_((width + 15) / 16 * 2),
          rows_(std::size_t(planes) * rowBytes_), values_(rowBytes_ * 8), maskRow_(rowBytes_)
    {
    }

    // The row's pixel values to fill in, zero past its end.
    std::span<std::uint32_t> Values() { return std::span(values_).first(width_); }

    // Sets the mask row from a row of RGBA pixels: only opaque pixels show.
    void MaskFrom(std::span<const std::uint8_t> rgba)
    {
        std::fill(maskRow_.begin(), maskRow_.end(), 0);
        for (std::uint32_t x = 0; x < width_; ++x)
            if (rgba[std::size_t(x) * 4 + 3] == 255)
                maskRow_[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
    }
    std::span<std::uint8_t> MaskRow() { return maskRow_; }
    std::size_t RowBytes() const { return rowBytes_; }

    void WriteRow(std::vector<std::uint8_t>& out)
    {
        for (int group = 0; group * 8 < planes_; ++group)
            SpreadGroup(group);
        for (int plane = 0; plane < planes_; ++plane)
            PackByteRun1(std::span(rows_).subspan(std::size_t(plane) * rowBytes_, rowBytes_), out);
        if (mask_)
            PackByteRun1(maskRow_, out);
    }

private:
    void SpreadGroup(int group)
    {
        const int count = std::min(8, planes_ - group * 8);
        const int shift = group * 8;
        for (std::size_t column = 0; column * 8 < width_; ++column) {
            std::uint64_t matrix = 0;
            for (std::size_t i = 0; i < 8; ++i)
                matrix = matrix << 8 | ((values_[column * 8 + i] >> shift) & 0xFF);
            matrix = view::Transpose8x8(matrix);
            for (int plane = 0; plane < count; ++plane)
                rows_[std::size_t(shift + plane) * rowBytes_ + column] = std::uint8_t(matrix >> (8 * plane));
        }
    }

    std::uint32_t width_;
    int planes_;
    bool mask_;
    std::size_t rowBytes_;
    std::vector<std::uint8_t> rows_;     // every plane's row, one after the other
    std::vector<std::uint32_t> values_;  // the row's pixel values, zero past its end
    std::vector<std::uint8_t> maskRow_;
};

std::vector<std::uint8_t> Bitmap(std::uint32_t width, std::uint32_t height, int planes, bool mask, bool fullColourMap)
{
    std::vector<std::uint8_t> header;
    AppendBigEndian16(header, std::uint16_t(width));
    AppendBigEndian16(header, std::uint16_t(height));
    AppendBigEndian32(header, 0);  // position x, y
    header.push_back(std::uint8_t(planes));
    header.push_back(mask ? MaskingPlane : 0);
    header.push_back(CompressionByteRun1);
    header.push_back(fullColourMap ? FlagFullColourMap : 0);
    AppendBigEndian16(header, 0);  // transparent colour
    header.push_back(1);           // square pixels
    header.push_back(1);
    AppendBigEndian16(header, std::uint16_t(width));
    AppendBigEndian16(header, std::uint16_t(height));
    return header;
}

// What the picture needs, found in passes over its rows: its transparency,
// and its palette when it has one (the colours after compositing, when
// partial transparency makes the picture be composited over white).
struct PictureFacts {
    Transparency transparency = Transparency::Opaque;
    std::optional<PaletteFinder> palette;
    std::vector<std::uint8_t> maskRows;  // the mask plane's rows, for a palette picture with a mask
};

class Conversion {
public:
    explicit Conversion(const OpenPictureRows& open) : open_(open) {}

    std::unique_ptr<PictureRows> Open(std::string& error)
    {
        std::unique_ptr<PictureRows> reader = open_(error);
        if (reader)
            row_.resize(std::size_t(reader->Width()) * 4);
        return reader;
    }

    // The first pass: transparency and the palette of the colours as they
    // are; it stops early once neither can change the outcome.
    bool Survey(PictureFacts& facts, std::string& error)
    {
        std::unique_ptr<PictureRows> reader = Open(error);
        if (!reader)
            return false;
        const std::uint32_t width = reader->Width();
        facts.palette.emplace(std::size_t(width) * reader->Height());
        PlanarWriter masks(width, 0, false);
        for (std::uint32_t y = 0; y < reader->Height(); ++y) {
            if (!reader->NextRow(row_, error))
                return false;
            if (reader->MayBeTransparent())
                facts.transparency = std::max(facts.transparency, TransparencyOf(row_));
            if (facts.transparency == Transparency::Partial || (facts.palette && !facts.palette->AddRow(row_)))
                facts.palette.reset();
            if (!facts.palette && (!reader->MayBeTransparent() || facts.transparency == Transparency::Partial))
                break;
            if (facts.palette && reader->MayBeTransparent()) {
                masks.MaskFrom(row_);
                facts.maskRows.insert(facts.maskRows.end(), masks.MaskRow().begin(), masks.MaskRow().end());
            }
        }
        return true;
    }

    // Partial transparency: the palette of the colours composited over white.
    bool CompositedPalette(PictureFacts& facts, std::string& error)
    {
        std::unique_ptr<PictureRows> reader = Open(error);
        if (!reader)
            return false;
        facts.palette.emplace(std::size_t(reader->Width()) * reader->Height());
        for (std::uint32_t y = 0; y < reader->Height() && facts.palette; ++y) {
            if (!reader->NextRow(row_, error))
                return false;
            CompositeOverWhite(row_);
            if (!facts.palette->AddRow(row_))
                facts.palette.reset();
        }
        return true;
    }

    std::optional<std::vector<std::uint8_t>> Ilbm(const PictureFacts& facts, std::string& error)
    {
        std::unique_ptr<PictureRows> reader = Open(error);
        if (!reader)
            return std::nullopt;
        const std::uint32_t width = reader->Width();
        const std::uint32_t height = reader->Height();
        const bool mask = facts.transparency == Transparency::Mask;
        const PaletteFinder* palette = facts.palette ? &*facts.palette : nullptr;
        const int planes = palette ? PlanesFor(palette->Colours().size()) : DeepPlanes;
        FormBuilder form("ILBM");
        // Room for the rows packed at their worst (a literal byte in front
        // of every 128), taken but not touched, so that the FORM never moves.
        const std::size_t rowBytes = (width + 15) / 16 * 2;
        form.Data().reserve(std::size_t(planes + mask) * (rowBytes + rowBytes / 128 + 1) * height + 1024);
        form.AddChunk("BMHD", Bitmap(width, height, planes, mask, palette != nullptr));
        if (palette) {
            std::vector<std::uint8_t> map;
            for (const std::uint32_t colour : palette->Colours())
                map.insert(map.end(), {std::uint8_t(colour), std::uint8_t(colour >> 8), std::uint8_t(colour >> 16)});
            form.AddChunk("CMAP", map);
        }
        form.BeginChunk("BODY");
        PlanarWriter writer(width, planes, mask);
        for (std::uint32_t y = 0; y < height; ++y) {
            const std::span<std::uint32_t> values = writer.Values();
            if (palette) {
                std::copy_n(palette->Row(y, width).begin(), width, values.begin());
                if (mask)
                    std::copy_n(facts.maskRows.begin() + long(y * writer.RowBytes()), writer.RowBytes(),
                                writer.MaskRow().begin());
            } else {
                if (!reader->NextRow(row_, error))
                    return std::nullopt;
                if (facts.transparency == Transparency::Partial)
                    CompositeOverWhite(row_);
                if (mask)
                    writer.MaskFrom(row_);
                for (std::uint32_t x = 0; x < width; ++x)
                    values[x] = ColourAt(&row_[std::size_t(x) * 4]);
            }
            writer.WriteRow(form.Data());
        }
        form.EndChunk();
        return form.Finish();
    }

private:
    static Transparency TransparencyOf(std::span<const std::uint8_t> row)
    {
        Transparency found = Transparency::Opaque;
        for (std::size_t i = 3; i < row.size(); i += 4) {
            if (row[i] != 0 && row[i] != 255)
                return Transparency::Partial;
            if (row[i] == 0)
                found = Transparency::Mask;
        }
        return found;
    }

    const OpenPictureRows& open_;
    std::vector<std::uint8_t> row_;
};

}  // namespace

bool LooksLikePng(Bytes bytes)
{
    return bytes.size() >= PngSignature.size() && std::equal(PngSignature.begin(), PngSignature.end(), bytes.begin());
}

std::optional<IlbmResult> IlbmFromRows(const OpenPictureRows& open, std::string& error)
{
    Conversion conversion(open);
    std::unique_ptr<PictureRows> reader = conversion.Open(error);
    if (!reader)
        return std::nullopt;
    if (reader->Width() > LargestSide || reader->Height() > LargestSide) {
        error = "the picture is " + std::to_string(reader->Width()) + "x" + std::to_string(reader->Height()) +
                " pixels; an ILBM picture holds at most " + std::to_string(LargestSide) + " pixels each way";
        return std::nullopt;
    }
    reader.reset();
    PictureFacts facts;
    if (!conversion.Survey(facts, error))
        return std::nullopt;
    IlbmResult result;
    if (facts.transparency == Transparency::Partial) {
        if (!conversion.CompositedPalette(facts, error))
            return std::nullopt;
        result.warning = "the picture's partial transparency was composited over white (ILBM has only a mask)";
    }
    std::optional<std::vector<std::uint8_t>> ilbm = conversion.Ilbm(facts, error);
    if (!ilbm)
        return std::nullopt;
    result.ilbm = std::move(*ilbm);
    return result;
}

namespace {

class PngRows final : public PictureRows {
public:
    explicit PngRows(PngReader reader) : reader_(std::move(reader)) {}

    std::uint32_t Width() const override { return reader_.Width(); }
    std::uint32_t Height() const override { return reader_.Height(); }
    bool MayBeTransparent() const override { return reader_.MayBeTransparent(); }
    bool NextRow(std::span<std::uint8_t> row, std::string& error) override { return reader_.NextRow(row, error); }

private:
    PngReader reader_;
};

}  // namespace

std::optional<IlbmResult> IlbmFromPng(Bytes png, const PictureLimits& limits, std::string& error)
{
    return IlbmFromRows(
        [&](std::string& openError) -> std::unique_ptr<PictureRows> {
            std::optional<PngReader> reader = PngReader::Open(png, limits, openError);
            return reader ? std::make_unique<PngRows>(std::move(*reader)) : nullptr;
        },
        error);
}

}  // namespace clip
