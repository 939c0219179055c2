// FORM ILBM to PNG: the PNG holds the viewer's pixels for every corpus
// picture, netpbm's where the two agree, and our own ILBMs come back as the
// PNG they were made from.
#include "clip/Conversions.h"

#include "corpus.h"

#include "IffFile.h"
#include "Ilbm.h"
#include "support/pictures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using ByteVector = std::vector<std::uint8_t>;

std::string CorpusPath(const std::string& name) { return CorpusFile("ilbm/" + name).string(); }

// The viewer's picture as RGBA bytes.
std::optional<pictures::Image> ViewerPixels(const ByteVector& ilbm)
{
    // Only the first form of the file is decoded. A file that does not read, one without forms and
    // a picture that does not decode all give nullopt, and the reason is dropped, so callers must
    // check before using the result.
    const auto file = view::ReadIff(ilbm);
    std::string error;
    const auto picture = file && !file->forms.empty()
                             ? view::DecodeIlbm(view::CollectIlbmChunks(file->forms.front()), error)
                             : std::nullopt;
    if (!picture)
        return std::nullopt;
    pictures::Image image{std::uint32_t(picture->width), std::uint32_t(picture->height), {}};
    // Flattens each pixel to four bytes in the order red, green, blue, alpha, the layout ReadPng's
    // pixels are compared in.
    for (const view::Rgba& pixel : picture->pixels)
        image.rgba.insert(image.rgba.end(), {pixel.red, pixel.green, pixel.blue, pixel.alpha});
    return image;
}

struct CorpusCase {
    const char* file;
    bool netpbmAgrees;  // ilbmtoppm's stored PPM is the viewer's picture too (no 4-bit colour map, no HAM row start)
};

// Adds nothing to the gtest base; it gives the parameterised test its suite name and its parameter
// type.
class CorpusPictureTest : public testing::TestWithParam<CorpusCase> {};

TEST_P(CorpusPictureTest, PngHoldsTheViewersPixels)
{
    const CorpusCase& c = GetParam();
    REQUIRE_CORPUS_FILE(std::string("ilbm/") + c.file);
    const ByteVector ilbm = pictures::ReadFile(CorpusPath(c.file));
    std::string error;
    const auto png = clip::PngFromIlbm(ilbm, {}, error);
    ASSERT_TRUE(png) << error;
    const auto decoded = pictures::ReadPng(*png);
    const auto viewer = ViewerPixels(ilbm);
    // Both optionals are dereferenced from here on, so a picture that either side cannot read has
    // to end the test now.
    ASSERT_TRUE(decoded && viewer);
    EXPECT_EQ(decoded->width, viewer->width);
    EXPECT_EQ(decoded->height, viewer->height);
    EXPECT_TRUE(decoded->rgba == viewer->rgba);
    if (c.netpbmAgrees) {
        // The stored PPM lies beside the picture under its full name plus .ppm, as in ref.iff.ppm.
        // PPM has no alpha, so only the colours are compared here; alpha was covered by the
        // viewer's pixels above.
        const auto ppm = pictures::ReadPnm(pictures::ReadFile(CorpusPath(std::string(c.file) + ".ppm")));
        ASSERT_TRUE(ppm);
        EXPECT_TRUE(ppm->rgb == decoded->Rgb());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, CorpusPictureTest,
    testing::Values(CorpusCase{"clipper.iff", false}, CorpusCase{"fashion.iff", false},
                    CorpusCase{"porsche930.iff", false}, CorpusCase{"ref.iff", true}, CorpusCase{"tng.iff", false},
                    CorpusCase{"rt64.iff", false}, CorpusCase{"rt32.iff", false}, CorpusCase{"starflight.iff", false},
                    CorpusCase{"worldmap.iff", true}, CorpusCase{"ham6.iff", true}, CorpusCase{"gradient.iff", true},
                    CorpusCase{"brush-transparent-color.iff", true}, CorpusCase{"test-stencil.iff", true},
                    CorpusCase{"small-24bit.iff", true}, CorpusCase{"serenity.lbm", false},
                    CorpusCase{"tb_winmode.ilbm", true}, CorpusCase{"fx_intsel.ilbm", true},
                    CorpusCase{"prefs_vmem.iff", true}, CorpusCase{"sfx-colors.palette", false},
                    CorpusCase{"sfx_standart.1.brush", true}, CorpusCase{"backlogo2.brush", true}),
    [](const testing::TestParamInfo<CorpusCase>& info) {
        // gtest accepts only letters, digits and underscores in a test name, so
        // sfx_standart.1.brush becomes sfx_standart_1_brush. Names must also stay distinct after
        // this. The cast is there because isalnum is undefined for negative char values.
        std::string name;
        for (const char* p = info.param.file; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(IlbmToPng, IndexedPicturesStayIndexedAndTransparencyIsKept)
{
    struct Case {
        const char* file;
        int colourType;  // byte 25, in the IHDR: 3 indexed, 2 RGB, 6 RGBA
        bool trns;
    };
    // masking 2 (a transparent colour), an opaque picture, HAM and 24-bit
    // of many colours; 24-bit of 12 colours, and a mask plane over a palette
    // of 256, which leaves no room for transparent twins, used for 3 colours:
    // indexed by the colours they use.
    for (const Case c : {Case{"brush-transparent-color.iff", 3, true}, Case{"gradient.iff", 3, false},
                         Case{"tng.iff", 2, false}, Case{"generated/gen-rainbow2d-24bit.iff", 2, false},
                         Case{"small-24bit.iff", 3, false}, Case{"test-stencil.iff", 3, true}}) {
        SCOPED_TRACE(c.file);
        REQUIRE_CORPUS_FILE(std::string("ilbm/") + c.file);
        const ByteVector ilbm = pictures::ReadFile(CorpusPath(c.file));
        std::string error;
        const auto png = clip::PngFromIlbm(ilbm, {}, error);
        ASSERT_TRUE(png) << error;
        // Byte 25 follows the 8 signature bytes, the chunk's length and type (8), width and height
        // (8) and the bit depth (1).
        EXPECT_EQ(png->at(25), c.colourType);
        const std::string_view bytes(reinterpret_cast<const char*>(png->data()), png->size());
        // tRNS is the chunk that carries transparency for an indexed PNG, so its name is looked
        // for in the raw bytes instead of in decoded pixels, which would not show how the alpha
        // was stored.
        EXPECT_EQ(bytes.find("tRNS") != std::string_view::npos, c.trns);
    }
}

TEST(IlbmToPng, OurIlbmComesBackAsThePngItWasMadeFrom)
{
    // An odd width on purpose matters here: ILBM pads each row to 16 bits, so 23 pixels take 32
    // and the 9 spare ones must not come back. The 161 pixels have alpha 0 at every fifth and 255
    // elsewhere, with no partial values, which an ILBM mask could not hold.
    pictures::Image image{23, 7, {}};
    for (std::uint32_t i = 0; i < 23 * 7; ++i)
        image.rgba.insert(image.rgba.end(), {std::uint8_t(i * 7), std::uint8_t(i * 3), std::uint8_t(255 - i),
                                             std::uint8_t(i % 5 ? 255 : 0)});
    pictures::Image fewColours = image;
    // The index steps by 4, so i % 3 runs 0, 1, 2 and the greys are 0, 100 and 200. Alpha is left
    // as it was, which gives a small palette together with a mask.
    for (std::size_t i = 0; i < fewColours.rgba.size(); i += 4)
        fewColours.rgba[i] = fewColours.rgba[i + 1] = fewColours.rgba[i + 2] = std::uint8_t(i % 3 * 100);
    // Rows that repeat the row above, in runs of one to three, as an
    // enlarged picture has them.
    pictures::Image repeatedRows = fewColours;
    // Rows 1 and 2 become row 0, rows 4 and 5 become row 3, and row 6 stays, giving runs of three,
    // three and one. Going upwards in y is needed, as row 2 copies row 1 after that has itself
    // been replaced.
    for (std::uint32_t y = 1; y < 7; ++y)
        if (y % 3 != 0)
            std::copy_n(repeatedRows.rgba.begin() + (y - 1) * 23 * 4, 23 * 4, repeatedRows.rgba.begin() + y * 23 * 4);
    for (const pictures::Image& original : {image, fewColours, repeatedRows}) {
        std::string error;
        const auto ilbm = clip::IlbmFromPng(pictures::WritePng(original), {}, error);
        ASSERT_TRUE(ilbm) << error;
        const auto png = clip::PngFromIlbm(ilbm->ilbm, {}, error);
        ASSERT_TRUE(png) << error;
        const auto back = pictures::ReadPng(*png);
        ASSERT_TRUE(back);
        // All four channels are compared, so the colours beneath fully transparent pixels have to
        // survive both conversions too.
        EXPECT_TRUE(back->rgba == original.rgba);
    }
}

// Pictures of more than 256 colours, smooth and patterned (which deflate
// differently), opaque and masked, of heights around the rows the encoder
// looks at before it chooses how to deflate.
TEST(IlbmToPng, ColourPicturesOfEveryHeightComeBackWhole)
{
    // Wide enough that even one row exceeds 256 colours. In the smooth picture red runs from 0 to
    // 254, only 255 values, and blue, which steps every third column, adds the rest. With a
    // narrower picture the one-row case could turn out indexed and fail the colour type check
    // below.
    constexpr std::uint32_t width = 301;
    for (const std::uint32_t height : {1u, 31u, 32u, 33u, 90u}) {
        for (const bool patterned : {false, true}) {
            for (const bool masked : {false, true}) {
                SCOPED_TRACE(testing::Message() << height << " rows, patterned " << patterned << ", masked " << masked);
                pictures::Image image{width, height, {}};
                for (std::uint32_t y = 0; y < height; ++y)
                    for (std::uint32_t x = 0; x < width; ++x)
                        image.rgba.insert(image.rgba.end(),
                                          {std::uint8_t(patterned ? (x * 7 + y * 13) % 256 : x * 255 / width),
                                           std::uint8_t(patterned ? (x + y) / 12 % 256 : y * 2),
                                           std::uint8_t(patterned ? x * y % 251 : (x + y) / 3),
                                           std::uint8_t(masked && (x + y) % 9 == 0 ? 0 : 255)});
                std::string error;
                const auto ilbm = clip::IlbmFromPng(pictures::WritePng(image), {}, error);
                ASSERT_TRUE(ilbm) << error;
                const auto png = clip::PngFromIlbm(ilbm->ilbm, {}, error);
                ASSERT_TRUE(png) << error;
                // 6 is RGBA and 2 is RGB, so an opaque picture must not be given an alpha channel.
                EXPECT_EQ(png->at(25), masked ? 6 : 2);
                const auto back = pictures::ReadPng(*png);
                ASSERT_TRUE(back);
                EXPECT_TRUE(back->rgba == image.rgba);
            }
        }
    }
}

TEST(IlbmToPng, DamagedOrOversizedPicturesGiveASentence)
{
    // Holds a fragment of the expected sentence, not the whole, so the wording around it can
    // change without breaking the test.
    struct Case {
        const char* file;
        clip::PictureLimits limits;
        const char* says;
    };
    // The last case sets the limit to 255999, one byte less than 320 x 200 pixels at four bytes
    // each, to show the limit is exact and counts unpacked pixels, not the size of the file.
    const Case cases[] = {
        {"incorrect-uncompressed-size.iff", {}, "over the limit"},
        {"missing-body-chunk.iff", {}, "BODY"},
        {"truncated-bmhd-chunk.iff", {}, "header"},
        {"gradient.iff", {320 * 200 * 4 - 1}, "over the limit"},
    };
    for (const Case& c : cases) {
        REQUIRE_CORPUS_FILE(std::string("ilbm/") + c.file);
        const ByteVector ilbm = pictures::ReadFile(CorpusPath(c.file));
        std::string error;
        EXPECT_FALSE(clip::PngFromIlbm(ilbm, c.limits, error)) << c.file;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.file << ": " << error;
    }
    std::string error;
    // A well-formed FORM whose size of 4 covers just its type, FTXT. It reads as IFF but is no
    // ILBM, which has its own message.
    EXPECT_FALSE(clip::PngFromIlbm(ByteVector{'F', 'O', 'R', 'M', 0, 0, 0, 4, 'F', 'T', 'X', 'T'}, {}, error));
    EXPECT_NE(error.find("no picture"), std::string::npos);
}

}  // namespace
