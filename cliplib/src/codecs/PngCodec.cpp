#include "PngCodec.h"

#include <spng.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace clip {

namespace {

// Ancillary chunks (text, ICC profiles) kept in memory while decoding; more is refused.
constexpr std::size_t ChunkLimit = 16u << 20;
constexpr std::uint8_t ColourTypeRgb = 2;
constexpr std::uint8_t ColourTypeIndexed = 3;
constexpr std::uint8_t ColourTypeRgba = 6;
constexpr int IndexedCompressionLevel = 5;
constexpr int DeflateGeneral = 0;     // zlib's Z_DEFAULT_STRATEGY (libspng's own choice differs)
constexpr int DeflateRunLengths = 3;  // zlib's Z_RLE strategy
// The rows of a colour picture compressed both ways to choose its deflate.
constexpr std::uint32_t SampleRows = 32;

struct Deflate {
    int strategy;
    int level;
};
// Deflate for colour rows: runs, several times faster than general deflate
// and as small on photographs and smooth shading; general deflate at a level
// about as fast, much smaller on pictures with repeating patterns (dithers,
// screen contents), where runs fall short by a third.
constexpr Deflate ColourRuns{DeflateRunLengths, 3};
constexpr Deflate ColourGeneral{DeflateGeneral, 4};

struct ContextDeleter {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};
using Context = std::unique_ptr<spng_ctx, ContextDeleter>;

std::string MebibytesText(std::uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MiB"; }

}  // namespace

std::string CheckPictureSize(std::uint64_t width, std::uint64_t height, const PictureLimits& limits)
{
    const std::uint64_t needed = width * height * 4;
    if (needed <= limits.maxPixelBytes)
        return {};
    return "the picture is " + std::to_string(width) + "x" + std::to_string(height) + " pixels, which needs " +
           MebibytesText(needed) + " of memory, over the limit of " + MebibytesText(limits.maxPixelBytes);
}

struct PngReader::State {
    Context context{spng_ctx_new(0)};
    spng_ihdr header{};
    bool transparent = false;
    std::vector<std::uint8_t> whole;  // an interlaced picture, decoded at once
    std::uint32_t rowsRead = 0;

    std::string Failure(int status) const { return std::string("the PNG does not decode: ") + spng_strerror(status); }
};

PngReader::PngReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
PngReader::PngReader(PngReader&&) noexcept = default;
PngReader& PngReader::operator=(PngReader&&) noexcept = default;
PngReader::~PngReader() = default;

std::uint32_t PngReader::Width() const { return state_->header.width; }
std::uint32_t PngReader::Height() const { return state_->header.height; }
bool PngReader::MayBeTransparent() const { return state_->transparent; }

std::optional<PngReader> PngReader::Open(Bytes png, const PictureLimits& limits, std::string& error)
{
    auto state = std::make_unique<State>();
    spng_ctx* context = state->context.get();
    if (!context) {
        error = "out of memory";
        return std::nullopt;
    }
    spng_set_chunk_limits(context, ChunkLimit, ChunkLimit);
    spng_ihdr& header = state->header;
    int status = spng_set_png_buffer(context, png.data(), png.size());
    if (status == 0)
        status = spng_get_ihdr(context, &header);
    if (status != 0) {
        error = state->Failure(status);
        return std::nullopt;
    }
    if (error = CheckPictureSize(header.width, header.height, limits); !error.empty())
        return std::nullopt;
    spng_trns trns{};
    state->transparent = header.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA ||
                         header.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA || spng_get_trns(context, &trns) == 0;
    if (header.interlace_method != SPNG_INTERLACE_NONE) {
        state->whole.resize(std::size_t(header.width) * header.height * 4);
        status = spng_decode_image(context, state->whole.data(), state->whole.size(), SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
    } else {
        status = spng_decode_image(context, nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE);
    }
    if (status != 0) {
        error = state->Failure(status);
        return std::nullopt;
    }
    return PngReader(std::move(state));
}

bool PngReader::NextRow(std::span<std::uint8_t> row, std::string& error)
{
    State& s = *state_;
    if (s.rowsRead >= s.header.height) {
        error = "the PNG has no more rows";
        return false;
    }
    const std::size_t y = s.rowsRead++;
    if (!s.whole.empty()) {
        std::copy_n(s.whole.begin() + long(y * row.size()), row.size(), row.begin());
        return true;
    }
    const int status = spng_decode_row(s.context.get(), row.data(), row.size());
    if (status != 0 && !(status == SPNG_EOI && s.rowsRead == s.header.height)) {
        error = s.Failure(status);
        return false;
    }
    return true;
}

struct PngWriter::State {
    Context context{spng_ctx_new(SPNG_CTX_ENCODER)};
    std::vector<std::uint8_t> bytes;
    spng_ihdr header{};
    int bits = 8;
    bool indexed = false;
    bool started = false;
    std::vector<std::uint8_t> packed;  // an indexed row of fewer than eight bits a pixel
    std::vector<std::uint8_t> above;   // the indexed row before, as sent
    std::optional<bool> repeating;     // whether the row before repeated its own
    std::vector<std::uint8_t> sample;  // a colour picture's first rows, until its deflate is chosen
    std::size_t rowBytes = 0;

    // Indexed rows: the upper neighbour's filter for a row equal to the one
    // above, else none.
    void ChooseFilter(std::span<const std::uint8_t> row)
    {
        const bool repeats = std::equal(row.begin(), row.end(), above.begin(), above.end());
        if (repeats != repeating)
            spng_set_option(context.get(), SPNG_FILTER_CHOICE,
                            repeats ? SPNG_FILTER_CHOICE_UP : SPNG_FILTER_CHOICE_NONE);
        repeating = repeats;
        if (!repeats)
            above.assign(row.begin(), row.end());
    }

    static int Append(spng_ctx*, void* user, void* data, std::size_t length)
    {
        auto& bytes = static_cast<State*>(user)->bytes;
        const auto* from = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), from, from + length);
        return 0;
    }

    static int Count(spng_ctx*, void* user, void*, std::size_t length)
    {
        *static_cast<std::size_t*>(user) += length;
        return 0;
    }

    // Colour rows: the better of the left and upper neighbour's filters (the
    // average and Paeth filters cost more time than they save bytes).
    static void SetColourOptions(spng_ctx* context, const Deflate& deflate)
    {
        spng_set_option(context, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_SUB | SPNG_FILTER_CHOICE_UP);
        spng_set_option(context, SPNG_IMG_COMPRESSION_STRATEGY, deflate.strategy);
        spng_set_option(context, SPNG_IMG_COMPRESSION_LEVEL, deflate.level);
    }

    // The size of the sample rows compressed as a picture of their own.
    std::size_t SampleSize(const Deflate& deflate) const
    {
        Context trial{spng_ctx_new(SPNG_CTX_ENCODER)};
        std::size_t size = 0;
        spng_ihdr trialHeader = header;
        trialHeader.height = std::uint32_t(sample.size() / rowBytes);
        if (!trial)
            return SIZE_MAX;
        SetColourOptions(trial.get(), deflate);
        if (spng_set_png_stream(trial.get(), Count, &size) != 0 || spng_set_ihdr(trial.get(), &trialHeader) != 0 ||
            spng_encode_image(trial.get(), sample.data(), sample.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) != 0)
            return SIZE_MAX;
        return size;
    }

    // The stream and the header, which the palette must follow.
    int Prepare()
    {
        const int status = spng_set_png_stream(context.get(), Append, this);
        return status == 0 ? spng_set_ihdr(context.get(), &header) : status;
    }

    int StartImage()
    {
        started = true;
        return spng_encode_image(context.get(), nullptr, 0, SPNG_FMT_PNG,
                                 SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
    }

    // Chooses the colour picture's deflate by its sample, starts the
    // encoder and gives it the sample's rows.
    int BeginWithSample()
    {
        SetColourOptions(context.get(),
                         SampleSize(ColourGeneral) < SampleSize(ColourRuns) ? ColourGeneral : ColourRuns);
        int status = Prepare();
        if (status == 0)
            status = StartImage();
        for (std::size_t at = 0; status == 0 && at < sample.size(); at += rowBytes)
            status = spng_encode_row(context.get(), sample.data() + at, rowBytes);
        sample = {};
        return status;
    }
};

PngWriter::PngWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}
PngWriter::PngWriter(PngWriter&&) noexcept = default;
PngWriter& PngWriter::operator=(PngWriter&&) noexcept = default;
PngWriter::~PngWriter() = default;

std::optional<PngWriter> PngWriter::Start(std::uint32_t width, std::uint32_t height, Kind kind,
                                          std::span<const Colour> palette, std::string& error)
{
    auto state = std::make_unique<State>();
    spng_ctx* context = state->context.get();
    if (!context) {
        error = "out of memory";
        return std::nullopt;
    }
    spng_ihdr& header = state->header;
    header.width = width;
    header.height = height;
    header.bit_depth = 8;
    header.color_type = kind == Kind::Indexed ? ColourTypeIndexed : kind == Kind::Rgb ? ColourTypeRgb : ColourTypeRgba;
    state->indexed = kind == Kind::Indexed;
    int status = 0;
    if (kind == Kind::Indexed) {
        while (header.bit_depth > 1 && palette.size() <= (std::size_t(1) << (header.bit_depth / 2)))
            header.bit_depth /= 2;
        state->bits = header.bit_depth;
        // Indexed rows: unfiltered, with general deflate, but a row that
        // repeats the one above is sent as its difference, all zero, as
        // enlarged pictures have many. Both filters from the start: libspng
        // keeps no room for filtered rows in an encoder started without.
        spng_set_option(context, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_NONE | SPNG_FILTER_CHOICE_UP);
        spng_set_option(context, SPNG_IMG_COMPRESSION_STRATEGY, DeflateGeneral);
        spng_set_option(context, SPNG_IMG_COMPRESSION_LEVEL, IndexedCompressionLevel);
        status = state->Prepare();
        spng_plte plte{};
        spng_trns trns{};
        plte.n_entries = std::uint32_t(palette.size());
        for (std::size_t i = 0; i < palette.size(); ++i) {
            plte.entries[i] = {palette[i].red, palette[i].green, palette[i].blue, 255};
            trns.type3_alpha[i] = palette[i].alpha;
            if (palette[i].alpha != 255)
                trns.n_type3_entries = std::uint32_t(i + 1);
        }
        if (status == 0)
            status = spng_set_plte(context, &plte);
        if (status == 0 && trns.n_type3_entries)
            status = spng_set_trns(context, &trns);
        if (status == 0)
            status = state->StartImage();
    } else {
        // Colour rows wait in the sample until its deflate is chosen; the
        // header is checked now, on a context of its own.
        state->rowBytes = std::size_t(width) * (kind == Kind::Rgb ? 3 : 4);
        Context check{spng_ctx_new(SPNG_CTX_ENCODER)};
        status = check ? spng_set_ihdr(check.get(), &header) : SPNG_EMEM;
    }
    if (status != 0) {
        error = std::string("cannot write the PNG: ") + spng_strerror(status);
        return std::nullopt;
    }
    return PngWriter(std::move(state));
}

bool PngWriter::Row(std::span<const std::uint8_t> row, std::string& error)
{
    State& s = *state_;
    if (s.bits < 8) {
        const int perByte = 8 / s.bits;
        s.packed.assign((row.size() + std::size_t(perByte) - 1) / std::size_t(perByte), 0);
        for (std::size_t x = 0; x < row.size(); ++x)
            s.packed[x / std::size_t(perByte)] |=
                std::uint8_t(row[x] << (8 - s.bits * (int(x % std::size_t(perByte)) + 1)));
        row = s.packed;
    }
    if (s.indexed)
        s.ChooseFilter(row);
    int status = 0;
    if (s.started) {
        status = spng_encode_row(s.context.get(), row.data(), row.size());
    } else {
        s.sample.insert(s.sample.end(), row.begin(), row.end());
        const std::size_t rows = s.sample.size() / s.rowBytes;
        if (rows == std::min(SampleRows, s.header.height))
            status = s.BeginWithSample();
    }
    if (status != 0 && status != SPNG_EOI) {
        error = std::string("cannot write the PNG: ") + spng_strerror(status);
        return false;
    }
    return true;
}

void PngWriter::Reserve(std::size_t bytes) { state_->bytes.reserve(bytes); }

std::vector<std::uint8_t> PngWriter::Finish() { return std::move(state_->bytes); }

}  // namespace clip
