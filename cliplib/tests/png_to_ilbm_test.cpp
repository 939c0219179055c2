// PNG to FORM ILBM, checked against netpbm: ilbmtoppm of our ILBM must give
// the PNG's pixels exactly, and its -maskfile the PNG's clean alpha.
#include "clip/Conversions.h"

#include "dos_environment.h"
#include "support/pictures.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using pictures::Image;
using ByteVector = std::vector<std::uint8_t>;

// A picture of the given size whose pixel (x, y) comes from the function.
Image Make(std::uint32_t width, std::uint32_t height,
           std::function<std::array<std::uint8_t, 4>(std::uint32_t, std::uint32_t)> at)
{
    Image image{width, height, {}};
    // Rows outside, columns inside: the pixels must be appended in the row order that Image
    // stores.
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const auto pixel = at(x, y);
            image.rgba.insert(image.rgba.end(), pixel.begin(), pixel.end());
        }
    return image;
}

// The BMHD fields a case expects.
struct Header {
    int planes;
    int masking;
};

// In the BMHD, width, height, x and y take two bytes each, so planes is at 8 and masking at 9. The
// 20 bytes before it are FORM, its size, ILBM, BMHD and the chunk's size. at() throws if the ILBM
// is shorter than that.
Header HeaderOf(const ByteVector& ilbm)
{
    // FORM, size, ILBM, then BMHD first: its data starts at byte 20.
    return {ilbm.at(20 + 8), ilbm.at(20 + 9)};
}

struct PictureCase {
    const char* name;
    Image image;
    Header header;
};

// Splits 0xRRGGBB, so 0x102030 gives 0x10, 0x20, 0x30. Bits above the lower 24 are cut off by the
// casts.
std::array<std::uint8_t, 4> Opaque(std::uint32_t colour)
{
    return {std::uint8_t(colour >> 16), std::uint8_t(colour >> 8), std::uint8_t(colour), 255};
}

// Planes follow the colour count: 2 need 1, 3 need 2, 256 need 8, and more go to 24.
// OneColourTooMany has 256 colours with equal green and blue in x 0 to 255, and x = 256 wraps to
// 0, 1, 0, the 257th; its second row repeats black. Entries 1 and 4 are also used by index in the
// pnmtopng test, so new cases belong after them.
const PictureCase Cases[] = {
    {"TwoColoursOddWidth",
     Make(17, 5, [](auto x, auto y) { return Opaque((x + y) % 2 ? 0xFFFFFF : 0x102030); }),
     {1, 0}},
    {"ThreeColoursWithZeroLowNibbles",
     Make(16, 3, [](auto x, auto) { return Opaque(0x102030u * (x % 3 + 1)); }),
     {2, 0}},
    {"FullPalette", Make(32, 8, [](auto x, auto y) { return Opaque((y * 32 + x) * 0x010101u); }), {8, 0}},
    {"OneColourTooMany",
     Make(257, 2, [](auto x, auto y) { return Opaque(y ? 0 : x * 0x000101u + (x == 256 ? 0xFF0000 : 0)); }),
     {24, 0}},
    {"Gradient",
     Make(301, 40, [](auto x, auto y) { return Opaque((x * 0x10000u) | (y * 6 << 8) | ((x ^ y) & 0xFF)); }),
     {24, 0}},
    {"SinglePixel", Make(1, 1, [](auto, auto) { return Opaque(0xABCDEF); }), {1, 0}},
    {"CleanMask",
     Make(20, 6,
          [](auto x, auto y) {
              auto pixel = Opaque(x < 10 ? 0xFF0000 : 0x0000FF);
              pixel[3] = (x + y) % 3 ? 255 : 0;
              return pixel;
          }),
     {1, 1}},
    {"CleanMaskOverManyColours",
     Make(40, 9,
          [](auto x, auto y) {
              // The low byte is 3x and differs in each column, and the top byte rises by 16 per
              // row, so all 360 pixels differ. The 270 left opaque are still too many for a
              // palette.
              auto pixel = Opaque(x * 0x070503u + y * 0x100000u);
              pixel[3] = x % 4 ? 255 : 0;
              return pixel;
          }),
     {24, 1}},
    // Transparency found only after the colours have outgrown a palette.
    {"MaskInTheLastRowOverManyColours",
     Make(300, 3,
          [](auto x, auto y) {
              // The first row alone has 300 different colours, while the first transparent pixel
              // comes in row 2, the last.
              auto pixel = Opaque(x * 0x000103u + y * 0x200000u);
              pixel[3] = y == 2 && x % 5 == 0 ? 0 : 255;
              return pixel;
          }),
     {24, 1}},
    {"MaskInTheLastRowOverFewColours",
     Make(30, 4,
          [](auto x, auto y) {
              // Two colours, so one plane, with the mask first needed at x = 0 of the last of four
              // rows.
              auto pixel = Opaque(x % 3 ? 0x00FF00 : 0x0000FF);
              pixel[3] = y == 3 && x % 7 == 0 ? 0 : 255;
              return pixel;
          }),
     {1, 1}},
};

// The TEST_F tests below share this fixture for Decode and the scratch directory; they have no
// parameter, so they must not call GetParam.
class PngToIlbmTest : public testing::TestWithParam<PictureCase> {
protected:
    // ilbmtoppm's pixels of the ILBM, and with withMask its mask.
    pictures::Pnm Decode(const ByteVector& ilbm, std::optional<pictures::Pnm>* mask = nullptr)
    {
        const std::string path = scratch.path + "/picture.iff";
        pictures::WriteFile(path, ilbm);
        std::string command = "ilbmtoppm ";
        if (mask)
            command += "-maskfile " + scratch.path + "/mask.pbm ";
        command += path + " > " + scratch.path + "/picture.ppm 2>/dev/null";
        EXPECT_TRUE(pictures::Run(command)) << command;
        if (mask)
            *mask = pictures::ReadPnm(pictures::ReadFile(scratch.path + "/mask.pbm"));
        const auto ppm = pictures::ReadPnm(pictures::ReadFile(scratch.path + "/picture.ppm"));
        // If ilbmtoppm gave nothing readable, an empty picture is returned, so the caller's
        // comparison fails instead of dereferencing an empty optional.
        return ppm.value_or(pictures::Pnm{});
    }

    dostest::TemporaryDirectory scratch;
};

TEST_P(PngToIlbmTest, NetpbmReadsThePngsPixels)
{
    const PictureCase& c = GetParam();
    std::string error;
    const auto result = clip::IlbmFromPng(pictures::WritePng(c.image), {}, error);
    ASSERT_TRUE(result) << error;
    // Alpha that is only 0 or 255 fits a mask plane without loss, so there is nothing to warn
    // about.
    EXPECT_EQ(result->warning, "");
    EXPECT_TRUE(clip::IsPictureClip(result->ilbm));
    EXPECT_EQ(HeaderOf(result->ilbm).planes, c.header.planes);
    EXPECT_EQ(HeaderOf(result->ilbm).masking, c.header.masking);

    std::optional<pictures::Pnm> mask;
    // A mask is asked for only where the header should announce one; otherwise no mask file is
    // requested or read.
    const pictures::Pnm ppm = Decode(result->ilbm, c.header.masking ? &mask : nullptr);
    EXPECT_EQ(ppm.width, c.image.width);
    EXPECT_EQ(ppm.height, c.image.height);
    // Covers the pixels under the mask too: their colour must be kept although they are
    // transparent.
    EXPECT_TRUE(ppm.rgb == c.image.Rgb());
    if (c.header.masking) {
        ASSERT_TRUE(mask);
        EXPECT_EQ(mask->bits, c.image.Opaque());
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, PngToIlbmTest, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<PictureCase>& info) { return std::string(info.param.name); });

TEST_F(PngToIlbmTest, PngMadeByPnmtopngComesThrough)
{
    // Indexed and RGB, in rows and interlaced (whose rows come in seven passes).
    for (const std::string options : {"", "-interlace "})
        for (const Image& image : {Cases[1].image, Cases[4].image}) {
            SCOPED_TRACE(options);
            pictures::WriteFile(scratch.path + "/in.ppm", pictures::PpmOf(image));
            ASSERT_TRUE(pictures::Run("pnmtopng " + options + scratch.path + "/in.ppm > " + scratch.path +
                                      "/in.png 2>/dev/null"));
            std::string error;
            const auto result = clip::IlbmFromPng(pictures::ReadFile(scratch.path + "/in.png"), {}, error);
            ASSERT_TRUE(result) << error;
            EXPECT_TRUE(Decode(result->ilbm).rgb == image.Rgb());
        }
}

TEST_F(PngToIlbmTest, PartialAlphaIsCompositedOverWhiteAndSaidSo)
{
    // Alpha is 0, 85, 170 and 255 over black, so compositing on white gives 255 minus alpha: 255,
    // 170, 85, 0. The fully transparent pixel turns white as well, since one partial alpha drops
    // the mask for the whole picture.
    const Image image = Make(4, 1, [](auto x, auto) {
        return std::array<std::uint8_t, 4>{0, 0, 0, std::uint8_t(x * 85)};
    });
    std::string error;
    const auto result = clip::IlbmFromPng(pictures::WritePng(image), {}, error);
    ASSERT_TRUE(result) << error;
    EXPECT_NE(result->warning.find("white"), std::string::npos);
    EXPECT_EQ(HeaderOf(result->ilbm).masking, 0);
    EXPECT_EQ(Decode(result->ilbm).rgb, (ByteVector{255, 255, 255, 170, 170, 170, 85, 85, 85, 0, 0, 0}));
}

TEST(PngToIlbmRefusal, DamagedAndOversizedPicturesGiveASentence)
{
    const ByteVector png = pictures::WritePng(Make(64, 64, [](auto x, auto y) { return Opaque(x * y); }));
    ByteVector badChecksum = png;
    // Signature, length, type and 13 data bytes fill 0 to 28, and the checksum takes 29 to 32.
    // Byte 30 is thus part of the stored checksum: the header's fields stay correct and only the
    // check can catch the change.
    badChecksum[30] ^= 0xFF;  // inside IHDR, so its CRC no longer matches
    struct Case {
        const char* name;
        ByteVector bytes;
        clip::PictureLimits limits;
        const char* says;
    };
    // The limit in the last case is 16383, one byte less than 64 x 64 pixels at four bytes, while
    // the same PNG is good in itself.
    const Case cases[] = {
        {"truncated", ByteVector(png.begin(), png.begin() + long(png.size() / 2)), {}, "does not decode"},
        {"bad checksum", badChecksum, {}, "does not decode"},
        {"not a PNG", ByteVector{'h', 'e', 'l', 'l', 'o'}, {}, "does not decode"},
        {"over the limit", png, {64 * 64 * 4 - 1}, "over the limit"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(clip::IlbmFromPng(c.bytes, c.limits, error)) << c.name;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    }
    EXPECT_TRUE(clip::LooksLikePng(png));
    // Four bytes are fewer than the PNG signature's eight, so this also covers input too short to
    // compare.
    EXPECT_FALSE(clip::LooksLikePng(ByteVector{'F', 'O', 'R', 'M'}));
}

}  // namespace
