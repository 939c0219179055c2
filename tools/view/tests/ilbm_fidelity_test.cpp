// The decoder's pixels pinned down by checksum: every corpus picture and a
// generated picture of every mode (1 to 8 planes, 24 and 32 bits, HAM6,
// HAM8, extra-halfbrite, grey levels, chunky, mask plane, transparent
// colour, odd widths, packed and not) must keep decoding to exactly these
// pixels, pixel shape and depth text. The sums were taken from a decoder
// that works pixel by pixel and bit by bit, checked against netpbm in
// ilbm_test; a faster decoder has to give the same.
#include "Ilbm.h"
#include "corpus.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>

using namespace fixtures;

namespace {

// FNV-1a over everything the decoder tells about the picture.
class Checksum {
public:
    // Each byte is mixed in by xor and then multiplied, so the order of bytes counts. The product
    // wraps at 64 bits, which is defined for unsigned numbers and part of the method. The state
    // carries on between calls: two calls with two bytes each give the same sum as one call with
    // all four.
    void Add(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        for (std::size_t i = 0; i < size; ++i)
            value_ = (value_ ^ bytes[i]) * 0x100000001B3ull;
    }
    // Takes the number's bytes as they lie in memory, so the stored sums hold for four-byte
    // integers with the low byte first.
    void Add(int number) { Add(&number, sizeof number); }
    std::uint64_t Value() const { return value_; }

private:
    // The starting value that 64-bit FNV-1a prescribes. Another one would change all the stored
    // sums.
    std::uint64_t value_ = 0xCBF29CE484222325ull;
};

// The order of the calls is part of the sum and must stay. Width and height go in first, so that
// pictures with the same pixels in another shape, such as 2x3 and 3x2, give different input.
std::uint64_t PictureSum(const view::Picture& picture)
{
    Checksum sum;
    sum.Add(picture.width);
    sum.Add(picture.height);
    sum.Add(picture.pixelWidth);
    sum.Add(picture.pixelHeight);
    sum.Add(picture.depthText.data(), picture.depthText.size());
    for (const view::Rgba& pixel : picture.pixels) {
        // Copied one by one into a fixed order, so that the sum does not depend on how Rgba is
        // laid out in memory.
        const std::uint8_t bytes[4] = {pixel.red, pixel.green, pixel.blue, pixel.alpha};
        sum.Add(bytes, 4);
    }
    return sum.Value();
}

// Sums are compared as text, so that a failure prints them in hexadecimal like the tables above
// and below. "0x", 16 digits and the closing zero take 19 of the 24 bytes.
std::string SumText(std::uint64_t sum)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%016" PRIX64, sum);
    return text;
}

struct CorpusSum {
    const char* file;
    std::uint64_t sum;
};

// The packed and the uncompressed gradient share one sum, and so do the two 24-bit rainbows,
// because packing must not alter the pixels. A sum that no longer matches means that pixels, size,
// pixel shape or depth text changed.
const CorpusSum corpusSums[] = {
    {"ilbm/AmigaGPTIcon45x45.iff", 0xC0885BD1A388931E},
    {"ilbm/backlogo2.brush", 0x1FED1BFBFC5B8AA5},
    {"ilbm/brush-transparent-color.iff", 0xA88B8D9DB67D883B},
    {"ilbm/clipper.iff", 0x0332B974DE6297B0},
    {"ilbm/emacs.pic", 0x94917E8DAE61F4C8},
    {"ilbm/fashion.iff", 0xB1EAEEDB2EFE0800},
    {"ilbm/fx_intsel.ilbm", 0xFEACDE631782F779},
    {"ilbm/gradient-uncompressed.iff", 0x833949CFFEEBD8FC},
    {"ilbm/gradient.iff", 0x833949CFFEEBD8FC},
    {"ilbm/ham6.iff", 0xDF54C790EF8040A4},
    {"ilbm/ideas.ron_saake.Marker.iff", 0xB1D2E739C3ADA2E1},
    {"ilbm/ilbm8lores.iff", 0x92A9BB04D16FA5AE},
    {"ilbm/onlinehelp.iff", 0x8EDA91E4039FA67C},
    {"ilbm/porsche930.iff", 0x3A91007F18204258},
    {"ilbm/prefs_vmem.iff", 0xF57A780B091CDF9B},
    {"ilbm/ref.iff", 0xB6DDCE06B7B33FF3},
    {"ilbm/rt32.iff", 0xBE806705A6E9B8BB},
    {"ilbm/rt64.iff", 0xFB023FBA4DAEE76C},
    {"ilbm/serenity.lbm", 0xEDEAE15228E1CBFE},
    {"ilbm/sfx-colors.palette", 0x87FA717AE771C7B4},
    {"ilbm/sfx_standart.1.brush", 0x319F5F2DC76B2353},
    {"ilbm/small-24bit.iff", 0xA26E57174A0A0F9F},
    {"ilbm/spock.iff", 0xD768CFE58EBE5965},
    {"ilbm/starflight.iff", 0x65D16C5DDB01A666},
    {"ilbm/tb_winmode.ilbm", 0x6F4F40452A38F26C},
    {"ilbm/test-stencil.iff", 0x616ED375C186536E},
    {"ilbm/tng.iff", 0xDDA302DAFF74576D},
    {"ilbm/worldmap.iff", 0xC2762D262F7BD2CD},
    {"ilbm/generated/gen-gingham-3planes.iff", 0x0DA203BD9C50B766},
    {"ilbm/generated/gen-gingham-5planes-nocompress.iff", 0xFACB3EFCB774B340},
    {"ilbm/generated/gen-gingham-cmaponly.iff", 0xABC846AEECB04083},
    {"ilbm/generated/gen-graypattern-1plane.iff", 0x0A1002E97A24FFAC},
    {"ilbm/generated/gen-poles-aga-8planes.iff", 0x13CCCDE01EF8B4C3},
    {"ilbm/generated/gen-poles-ecs-24if.iff", 0x17254E651CF0A8F9},
    {"ilbm/generated/gen-poles-map-gingham.iff", 0x3C931C591AFA6826},
    {"ilbm/generated/gen-rainbow2d-24bit-nocompress.iff", 0xC8577F1E033A7CFF},
    {"ilbm/generated/gen-rainbow2d-24bit.iff", 0xC8577F1E033A7CFF},
    {"ilbm/generated/gen-rainbow2d-dcol444.iff", 0xAD3F58E630692D9D},
    {"ilbm/generated/gen-rainbow2d-ham6.iff", 0x2FDC7EC2B3A5AB75},
    {"ilbm/generated/gen-rainbow2d-ham8-nocompress.iff", 0x26668301600B1199},
    {"ilbm/generated/gen-rainbow2d-q32-ecs-5planes.iff", 0x2D8E50CABAA863D2},
    {"ilbm/generated/gen-ramp-8planes.iff", 0xB5E9D1393DBEC5FF},
};

TEST(IlbmFidelity, CorpusPicturesKeepTheirPixels)
{
    REQUIRE_CORPUS_FILE("ilbm");
    for (const CorpusSum& expected : corpusSums) {
        SCOPED_TRACE(expected.file);
        std::string error;
        const auto picture = DecodeFile(ReadFile(CorpusPath(expected.file)), error);
        // Fatal because the picture is used next, so a file that fails to decode ends the test. A
        // wrong sum below does not, and the remaining files are still compared.
        ASSERT_TRUE(picture) << error;
        EXPECT_EQ(SumText(PictureSum(*picture)), SumText(expected.sum));
    }
}

// A small random generator, so that the pictures are the same on every machine.
class Random {
public:
    // The product wraps at 32 bits before it is widened. Seed 0 works too and starts with state 1.
    explicit Random(std::uint32_t seed) : state_(seed * 2654435761u + 1) {}
    std::uint32_t Next()
    {
        // Plain unsigned arithmetic that wraps at 64 bits, with no library distribution whose
        // results could differ between implementations.
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        // The upper half is used because the low bits of such a generator repeat quickly: with an
        // odd factor and an odd addend the lowest one merely alternates between 0 and 1.
        return std::uint32_t(state_ >> 32);
    }

private:
    std::uint64_t state_;
};

// The table below fills these fields by position, so a field added or moved in the middle would
// shift the values in its rows.
struct Generated {
    const char* name;
    unsigned width, height, planes;
    unsigned masking = 0;  // 1 mask plane, 2 transparent colour
    bool packed = false;
    std::optional<std::uint32_t> mode;  // CAMG
    unsigned colours = 0;               // CMAP entries, 0 for none
    // Clears the low four bits of each colour map byte, so 0xA7 becomes 0xA0, and writes 0 instead
    // of 0x80 into the header's flags.
    bool fourBitMap = false;
    bool chunky = false;  // FORM PBM
    // Written into the header whatever the masking is, though the table sets it only for pictures
    // that use it.
    unsigned transparentColour = 0;
    std::uint64_t sum = 0;
};

// ByteRun1 as a careless writer might pack: runs, literals, and now and
// then the no-op control byte -128.
void Pack(const std::uint8_t* row, std::size_t size, Random& random, std::vector<std::uint8_t>& out)
{
    std::size_t position = 0;
    while (position < size) {
        // This byte stands alone: a decoder has to skip it without reading a data byte and without
        // producing output.
        if (random.Next() % 7 == 0)
            out.push_back(0x80);
        std::size_t run = 1;
        // 128 is the longest run, with the control byte -127; one more would give -128, which is
        // the no-op.
        while (position + run < size && run < 128 && row[position + run] == row[position])
            ++run;
        if (run >= 2) {
            // Three equal bytes give 1 - 3 = -2, stored as 0xFE and followed by the byte once.
            out.push_back(std::uint8_t(1 - int(run)));
            out.push_back(row[position]);
            position += run;
            continue;
        }
        // One to nine bytes, but not more than the row has left. The stretch may run into equal
        // bytes that could have been a run, which is valid all the same. The control byte is the
        // count less one, so 5 bytes are announced by 4.
        const std::size_t literal = std::min<std::size_t>(1 + random.Next() % 9, size - position);
        out.push_back(std::uint8_t(literal - 1));
        out.insert(out.end(), row + position, row + position + literal);
        position += literal;
    }
}

// The picture's pixel values change now and then, so that packing finds
// runs; the bits past the right edge are filled with noise, which a decoder
// must ignore.
std::vector<std::uint8_t> GeneratedFile(const Generated& g)
{
    // The seed comes from the picture's own fields, so its content does not depend on its place in
    // the table. All the noise and pixels come from this one sequence: a draw added, removed or
    // moved in this function or in Pack() changes what follows, and the stored sums with it.
    Random random(g.width * 131 + g.planes * 7 + g.masking + (g.packed ? 1000 : 0) + g.colours);
    IffWriter writer;
    writer.Chunk("BMHD", Bmhd({g.width, g.height, g.planes, g.masking, g.packed ? 1u : 0u, g.fourBitMap ? 0u : 0x80u,
                               g.transparentColour, 10, 11}));
    if (g.colours) {
        std::vector<std::uint8_t> map;
        // Three bytes for each colour. Both branches draw once, so the two kinds of map use up the
        // sequence alike.
        for (unsigned i = 0; i < g.colours * 3; ++i)
            map.push_back(std::uint8_t(g.fourBitMap ? random.Next() & 0xF0 : random.Next()));
        writer.Chunk("CMAP", map);
    }
    if (g.mode)
        writer.Chunk("CAMG", BigEndian32(*g.mode));
    // Shifting a 32-bit number by 32 is undefined, hence the separate case. Five planes give 31,
    // the highest value five bits can hold.
    const std::uint32_t valueMask = g.planes >= 32 ? 0xFFFFFFFFu : (1u << g.planes) - 1;
    // A chunky row has a byte for each pixel and is padded to an even length, 17 pixels taking 18
    // bytes. A plane's row fills whole 16-bit words: 17 pixels need two words, which is 4 bytes.
    const std::size_t planeRow = g.chunky ? g.width + (g.width & 1) : (g.width + 15) / 16 * 2;
    // A mask plane is one more part after the colour planes of the row. Only masking 1 has it; 2
    // and 3 add no data.
    const unsigned parts = g.chunky ? 1 : g.planes + (g.masking == 1);
    std::vector<std::uint8_t> body;
    // Both stand outside the loops, so a value can carry on from the end of one row into the next.
    std::uint32_t value = 0;
    bool opaque = true;
    for (unsigned y = 0; y < g.height; ++y) {
        std::vector<std::uint8_t> row(planeRow * parts);
        // The noise has to come before the pixels. Each pixel then overwrites its own bits, and
        // what remains is the padding.
        for (std::uint8_t& byte : row)
            byte = std::uint8_t(random.Next());
        for (unsigned x = 0; x < g.width; ++x) {
            if (random.Next() % 3 == 0)
                value = random.Next() & valueMask;
            // Drawn even when there is no mask plane to use it, so that the sequence does not
            // depend on that.
            if (random.Next() % 4 == 0)
                opaque = !opaque;
            if (g.chunky) {
                row[x] = std::uint8_t(value);
                continue;
            }
            for (unsigned part = 0; part < parts; ++part) {
                // Plane 0 takes the lowest bit of the value: 5 in three planes sets planes 0 and
                // 2. The part after the last colour plane takes the mask.
                const bool set = part < g.planes ? (value >> part) & 1 : opaque;
                // The leftmost pixel is the highest bit of a byte. Pixel 10 is in byte 1 under the
                // bit 0x80 >> 2, which is 0x20. The bit must be cleared as well as set, since the
                // noise may have set it.
                std::uint8_t& byte = row[part * planeRow + x / 8];
                byte = std::uint8_t(set ? byte | (0x80 >> (x % 8)) : byte & ~(0x80 >> (x % 8)));
            }
        }
        if (!g.packed) {
            body.insert(body.end(), row.begin(), row.end());
            continue;
        }
        // Each part is packed on its own, so no run or literal reaches from one plane into the
        // next or across the end of a row.
        for (unsigned part = 0; part < parts; ++part)
            Pack(row.data() + part * planeRow, planeRow, random, body);
    }
    writer.Chunk("BODY", body);
    return writer.Form(g.chunky ? "PBM " : "ILBM");
}

// Bits of the CAMG mode, combined with | where several apply: Ham with Lace is 0x804.
constexpr std::uint32_t Ham = 0x800, HalfBrite = 0x80, Hires = 0x8000, Lace = 0x4;

// The widths lie around the limits of 16-bit words: 63 and 64 pixels take 8 bytes in each plane,
// 65 take 10. The short map has 40 colours for values up to 63, so some values can point past its
// end. The last column is the sum of the decoded picture; it depends on the generator as well as
// the decoder, so changing another column of a row generally calls for a new sum.
const Generated generatedPictures[] = {
    {"1 plane, odd width", 1, 3, 1, 0, false, std::nullopt, 2, false, false, 0, 0xEB4963F977C7D8D8},
    {"2 planes packed", 7, 4, 2, 0, true, std::nullopt, 4, false, false, 0, 0x0C675F2EA1A91210},
    {"3 planes hires", 17, 5, 3, 0, false, Hires, 8, false, false, 0, 0x632A25E9134D4699},
    {"4 planes packed, 4-bit map", 33, 5, 4, 0, true, std::nullopt, 16, true, false, 0, 0x41DDADDBEFFA9E86},
    {"5 planes lace", 63, 4, 5, 0, true, Lace, 32, false, false, 0, 0x6A158C0FFB7C896D},
    {"6 planes, short map", 64, 3, 6, 0, false, std::nullopt, 40, false, false, 0, 0x59E06BB902EFDA62},
    {"7 planes packed", 65, 3, 7, 0, true, std::nullopt, 128, false, false, 0, 0xFCE6AD6FA3FC7318},
    {"8 planes", 129, 3, 8, 0, false, std::nullopt, 256, false, false, 0, 0xD5EE11A76C3365C0},
    {"8 planes packed, 4-bit map", 250, 3, 8, 0, true, std::nullopt, 256, true, false, 0, 0xE9062F4EC4659AA3},
    {"grey levels, 3 planes", 23, 3, 3, 0, true, std::nullopt, 0, false, false, 0, 0xEB6486456A6F31E1},
    {"grey levels, 8 planes", 19, 3, 8, 0, false, std::nullopt, 0, false, false, 0, 0x984465A4DF04B90B},
    {"mask plane, 4 planes", 37, 4, 4, 1, true, std::nullopt, 16, false, false, 0, 0x23CCD14521A717C0},
    {"mask plane, 8 planes", 9, 4, 8, 1, false, std::nullopt, 256, false, false, 0, 0x7D8675E22E7431BB},
    {"transparent colour", 45, 4, 3, 2, true, std::nullopt, 8, false, false, 5, 0x33148A98999F3D24},
    {"lasso masking", 13, 3, 2, 3, false, std::nullopt, 4, false, false, 0, 0xFAC2A60847CB546A},
    {"extra-halfbrite", 31, 4, 6, 0, true, HalfBrite, 32, false, false, 0, 0xBBC1839A241AEA48},
    {"extra-halfbrite, 4-bit map, mask", 47, 4, 6, 1, false, HalfBrite, 64, true, false, 0, 0x7BF8599789338948},
    {"HAM6", 75, 5, 6, 0, true, Ham, 16, false, false, 0, 0x4A4B8A26C91757C6},
    {"HAM6, 4-bit map, mask", 21, 4, 6, 1, false, Ham, 16, true, false, 0, 0x8E4FF1D8B9815D16},
    {"HAM8", 99, 5, 8, 0, true, Ham, 64, false, false, 0, 0x178A89D6A5868069},
    {"HAM8 without a map", 15, 3, 8, 0, false, Ham, 0, false, false, 0, 0xA6C55FDA621D53F0},
    {"HAM5 lace", 11, 3, 5, 0, false, Ham | Lace, 8, false, false, 0, 0xA7C2575F39B49D5A},
    {"12-bit deep", 27, 3, 12, 0, true, std::nullopt, 0, false, false, 0, 0xE072C2A2FE7823E7},
    {"21-bit deep", 5, 3, 21, 0, false, std::nullopt, 0, false, false, 0, 0x8CBF62F1C43F37B3},
    {"24-bit", 101, 4, 24, 0, false, std::nullopt, 0, false, false, 0, 0x33A28DBB59BA3A6A},
    {"24-bit packed with a mask", 70, 4, 24, 1, true, std::nullopt, 0, false, false, 0, 0xE64EE3527A6119C2},
    {"32-bit packed", 33, 4, 32, 0, true, std::nullopt, 0, false, false, 0, 0x56212DFEA4BF6CE6},
    {"chunky 8-bit", 17, 4, 8, 0, true, std::nullopt, 256, false, true, 0, 0xA27889A35E26F6A3},
    {"chunky 4-bit, transparent colour", 10, 3, 4, 2, false, std::nullopt, 16, false, true, 3, 0x6535FB53805863C1},
    {"chunky without a map", 9, 3, 8, 0, false, std::nullopt, 0, false, true, 0, 0x9C2920EA8A77AF2E},
};

TEST(IlbmFidelity, GeneratedPicturesOfEveryModeKeepTheirPixels)
{
    for (const Generated& generated : generatedPictures) {
        SCOPED_TRACE(generated.name);
        std::string error;
        // The file is built in memory, so this test needs no corpus.
        const auto picture = DecodeFile(GeneratedFile(generated), error);
        ASSERT_TRUE(picture) << error;
        EXPECT_EQ(SumText(PictureSum(*picture)), SumText(generated.sum));
    }
}

// The rows written as RGB (PPM and colour PNG) hold the same colours as the
// rows of RGBA pixels, whatever their alpha.
void ExpectRgbRowsMatch(const std::vector<std::uint8_t>& bytes)
{
    const auto file = view::ReadIff(bytes);
    // The checks in this function are fatal only to the function itself: it returns, and the
    // caller goes on with the next picture.
    ASSERT_TRUE(file);
    // Takes the first form that holds a picture. The check after it must come before the iterator
    // is used, as end() points to nothing.
    const auto form = std::find_if(file->forms.begin(), file->forms.end(), view::IsPictureForm);
    ASSERT_NE(form, file->forms.end());
    std::string error;
    std::optional<view::IlbmDecoder> decoder = view::IlbmDecoder::Open(view::CollectIlbmChunks(*form), error);
    ASSERT_TRUE(decoder) << error;
    const auto width = std::size_t(decoder->Width());
    // Both buffers hold a single row and are filled anew for each one.
    std::vector<view::Rgba> pixels(width);
    std::vector<std::uint8_t> rgb(width * 3 + 1);
    for (int y = 0; y < decoder->Height(); ++y) {
        // Moves on to the next row, so it is called once per round and before the two calls that
        // follow. These give the same row in two forms, which is what makes them comparable.
        ASSERT_TRUE(decoder->ReadRow(error)) << error;
        decoder->RowPixels(pixels.data());
        decoder->RowRgb(rgb.data());
        // Alpha is left out of the comparison, so a transparent pixel must keep its colour in both
        // forms. The first difference ends the function, which avoids a message for each pixel of
        // a broken picture.
        for (std::size_t x = 0; x < width; ++x)
            ASSERT_TRUE(rgb[x * 3] == pixels[x].red && rgb[x * 3 + 1] == pixels[x].green &&
                        rgb[x * 3 + 2] == pixels[x].blue)
                << "row " << y << ", column " << x;
    }
}

TEST(IlbmFidelity, RgbRowsHoldThePixelsColours)
{
    // The generated pictures go first because they need no files from the corpus.
    for (const Generated& generated : generatedPictures) {
        SCOPED_TRACE(generated.name);
        ExpectRgbRowsMatch(GeneratedFile(generated));
    }
    REQUIRE_CORPUS_FILE("ilbm");
    for (const CorpusSum& picture : corpusSums) {
        SCOPED_TRACE(picture.file);
        ExpectRgbRowsMatch(ReadFile(CorpusPath(picture.file)));
    }
}

}  // namespace
