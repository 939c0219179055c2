// Reading the picture of a classic icon and drawing it square for the
// desktop's icon theme.
#include "IconImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace {

using Bytes = std::vector<std::uint8_t>;

// High byte first, as the decoder reads it; the vector must already reach offset + 1.
void PutWord(Bytes& bytes, std::size_t offset, unsigned value)
{
    bytes[offset] = static_cast<std::uint8_t>(value >> 8);
    bytes[offset + 1] = static_cast<std::uint8_t>(value);
}

// A classic icon whose image is 16 pixels wide and rows.size() high, each
// row a string of pen digits; pick and onOff as in the Image header.
Bytes IconWithImage(const std::vector<std::string>& rows, int depth, unsigned pick, unsigned onOff,
                    bool drawerData = false)
{
    const std::size_t header = 78 + (drawerData ? 56 : 0);
    const int height = static_cast<int>(rows.size());
    // A row of 16 pixels is exactly one word, hence 2 bytes per row and plane. Everything not set
    // below stays zero.
    Bytes bytes(header + 20 + static_cast<std::size_t>(depth * height * 2), 0);
    PutWord(bytes, 0x00, 0xE310);
    PutWord(bytes, 0x02, 1);
    // The lowest byte of the long at 0x16; any non-zero value says that there is an image.
    bytes[0x19] = 1;  // GadgetRender
    // The lowest byte of the long at 0x42, which tells the decoder to skip the 56 bytes of drawer
    // data.
    bytes[0x45] = drawerData ? 1 : 0;
    PutWord(bytes, header + 4, 16);
    PutWord(bytes, header + 6, static_cast<unsigned>(height));
    PutWord(bytes, header + 8, static_cast<unsigned>(depth));
    bytes[header + 14] = static_cast<std::uint8_t>(pick);
    bytes[header + 15] = static_cast<std::uint8_t>(onOff);
    // Bit n of each digit goes to stored plane n, whatever pick says: digit 2 sets a bit in plane
    // 1 only. With depth 1 just the lowest bit of each digit is stored.
    for (int plane = 0; plane < depth; ++plane)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 16; ++x)
                if ((rows[y][x] - '0') >> plane & 1)
                    bytes[header + 20 + static_cast<std::size_t>((plane * height + y) * 2 + x / 8)] |= 0x80 >> (x % 8);
    return bytes;
}

// One digit per pen, row after row, so the result compares directly with the joined input rows.
std::string Pens(const iconimage::PenImage& image)
{
    std::string text;
    for (std::uint8_t pen : image.pens)
        text += static_cast<char>('0' + pen);
    return text;
}

TEST(IconImage, ReadsThePensOfEveryPlane)
{
    // The second row mirrors the first, so swapped rows or a reversed bit order would change the
    // result.
    const std::vector<std::string> rows = {"0123012301230123", "3210321032103210"};
    const std::string expected = rows[0] + rows[1];
    struct Case {
        const char* what;
        Bytes icon;
        std::string pens;
    } cases[] = {
        {"two planes", IconWithImage(rows, 2, 0x03, 0), expected},
        {"after drawer data", IconWithImage(rows, 2, 0x03, 0, true), expected},
        {"three planes", IconWithImage({"0123456701234567"}, 3, 0x07, 0), "0123456701234567"},
        // One stored plane picked as plane 1; plane 0 is set throughout by PlaneOnOff.
        {"picked plane", IconWithImage({"0101010101010101"}, 1, 0x02, 0x01), "1313131313131313"},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto image = iconimage::DecodeIconImage(c.icon, error);
        // Stops the test here, since the lines below dereference image.
        ASSERT_TRUE(image) << c.what << ": " << error;
        EXPECT_EQ(image->width, 16) << c.what;
        EXPECT_EQ(Pens(*image), c.pens) << c.what;
    }
}

TEST(IconImage, RefusesWhatHoldsNoReadableImage)
{
    // One row in two planes: 78 + 20 + 4 = 102 bytes. A cut at 90 therefore falls inside the image
    // header, and dropping the last byte leaves the planes one short.
    const Bytes good = IconWithImage({"0123012301230123"}, 2, 0x03, 0);
    Bytes wrongMagic = good, noImage = good, deep = good, empty = good;
    wrongMagic[0] = 0x89;
    // This was the only non-zero byte of the GadgetRender long, so the whole long is now zero.
    noImage[0x19] = 0;
    // Without drawer data the image header starts at 78; its depth is at + 8 and its width at + 4.
    PutWord(deep, 78 + 8, 4);
    PutWord(empty, 78 + 4, 0);
    struct Case {
        const char* what;
        Bytes icon;
        const char* reason;
    } cases[] = {
        {"nothing", {}, "not a classic Workbench icon"},
        {"a PNG", wrongMagic, "not a classic Workbench icon"},
        {"no image", noImage, "has no image"},
        {"cut in the image header", Bytes(good.begin(), good.begin() + 90), "ends before its image"},
        {"cut in the planes", Bytes(good.begin(), good.end() - 1), "ends inside its image"},
        {"too many planes", deep, "1 to 3 planes"},
        {"no width", empty, "0x1x2"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(iconimage::DecodeIconImage(c.icon, error)) << c.what;
        // Only a part of the message is compared, so the case also shows which check refused the
        // icon.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

std::array<std::uint8_t, 4> Pixel(const iconimage::RgbaImage& image, int x, int y)
{
    const std::uint8_t* pixel = &image.pixels[static_cast<std::size_t>((y * image.width + x) * 4)];
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

// The drawn part (columns 4..7 of two rows: a 4x2 box) is centred in its
// square and scaled: whole factors keep every pixel sharp.
TEST(IconImage, DrawsTheDrawnPartSquareAndSharp)
{
    std::string error;
    const auto image =
        iconimage::DecodeIconImage(IconWithImage({"0000133100000000", "0000311300000000"}, 2, 3, 0), error);
    ASSERT_TRUE(image) << error;
    struct Case {
        int size;
        int factor;  // 0: averaged down
    } cases[] = {{2, 0}, {4, 1}, {8, 2}, {10, 2}, {256, 64}};
    // The drawing's square has side 4, so the factor is size / 4 rounded down; size 10 also covers
    // the border left over when the factor does not divide evenly.
    for (const Case& c : cases) {
        const iconimage::RgbaImage square = iconimage::RenderSquare(*image, c.size);
        ASSERT_EQ(square.width, c.size);
        ASSERT_EQ(square.height, c.size);
        ASSERT_EQ(square.pixels.size(), static_cast<std::size_t>(c.size * c.size * 4));
        if (c.factor == 0)
            continue;
        // Row 0 of the 4x4 square lies above the drawing, so the corner is transparent at every
        // factor.
        EXPECT_EQ(Pixel(square, 0, 0)[3], 0) << c.size << ": the corner is background";
        // The 4x2 drawing sits in rows 1 and 2 of a 4x4 square, scaled.
        const int offset = (c.size - 4 * c.factor) / 2;
        // Takes coordinates in the unscaled 4x4 square and samples the last column and first row
        // of the enlarged block, where a wrong factor or offset would show.
        const auto at = [&](int x, int y) {
            return Pixel(square, offset + x * c.factor + c.factor - 1, offset + y * c.factor);
        };
        // The drawing's rows are 1331 and 3113: pen 1 is black, pen 3 is blue.
        EXPECT_EQ(at(0, 1), (std::array<std::uint8_t, 4>{0, 0, 0, 255})) << c.size;
        EXPECT_EQ(at(1, 1), (std::array<std::uint8_t, 4>{0x66, 0x88, 0xbb, 255})) << c.size;
        EXPECT_EQ(at(0, 2), (std::array<std::uint8_t, 4>{0x66, 0x88, 0xbb, 255})) << c.size;
        EXPECT_EQ(at(0, 0)[3], 0) << c.size << ": above the drawing";
        // Enlarging only copies pixels, so no alpha between 0 and 255 may appear.
        std::set<int> alphas;
        for (std::size_t i = 3; i < square.pixels.size(); i += 4)
            alphas.insert(square.pixels[i]);
        EXPECT_EQ(alphas, (std::set<int>{0, 255})) << c.size;
    }
    // Averaged down to 2x2: each pixel covers half drawing, half background.
    const iconimage::RgbaImage small = iconimage::RenderSquare(*image, 2);
    // Each result pixel covers 2x2 source pixels, two of them opaque: 2 * 255 / 4 = 127.
    EXPECT_EQ(Pixel(small, 0, 0)[3], 127);
}

TEST(IconImage, WritesAPamWithAlpha)
{
    // The pixel bytes avoid 0, because the expected text is built from a C string and would end
    // there.
    const iconimage::RgbaImage image{1, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
    EXPECT_EQ(iconimage::PamFile(image), std::string("P7\nWIDTH 1\nHEIGHT 2\nDEPTH 4\nMAXVAL 255\n"
                                                     "TUPLTYPE RGB_ALPHA\nENDHDR\n\x01\x02\x03\x04\x05\x06\x07\x08"));
}

// The program's own icon template gives a picture at every size.
TEST(IconImage, TheProgramIconTemplateHasAPicture)
{
    // Without the variable the template is looked for below the current directory.
    const char* build = std::getenv("VORBIX_BINARY_DIR");
    const std::filesystem::path path = std::filesystem::path(build ? build : ".") / "share/vorbix/vorbix.info";
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << path;
    const Bytes bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::string error;
    const auto image = iconimage::DecodeIconImage(bytes, error);
    ASSERT_TRUE(image) << error;
    const iconimage::RgbaImage square = iconimage::RenderSquare(*image, 48);
    EXPECT_EQ(Pixel(square, 24, 24)[3], 255) << "the middle of the clipboard is drawn";
}

}  // namespace
