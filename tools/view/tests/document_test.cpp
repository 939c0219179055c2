// Choosing how to show a file from its content, and fitting pictures into windows.
#include "Document.h"
#include "clip/Conversions.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace fixtures;
using Kind = view::Document::Kind;

namespace {

// Checks what view::MakeDocument makes of a file's bytes: the kind it chooses, the text it
// extracts, and whether damage ends in a warning or in no document. The picture tests then cover
// fitting into an area, the RGB bytes made for display and the PPM output. BytesOf() copies by the
// string's length, so zero bytes survive if the string was built with its length.
std::vector<std::uint8_t> BytesOf(const std::string& text) { return {text.begin(), text.end()}; }

TEST(DocumentKind, ChosenByContentNotByName)
{
    struct Case {
        // Used only to label a failure. MakeDocument gets the bytes alone, so a name cannot sway
        // the choice.
        const char* name;
        std::vector<std::uint8_t> bytes;
        Kind kind;
    };
    // "FORMAT" begins with the four letters FORM, so a test of those alone would take this text
    // for IFF. An empty file is an empty text, not an error.
    const Case cases[] = {
        {"picture", ReadFile(CorpusPath("ilbm/gradient.iff")), Kind::Picture},
        {"chunky picture", ReadFile(CorpusPath("ilbm/serenity.lbm")), Kind::Picture},
        {"FTXT", ReadFile(CorpusPath("ftxt/ftxt-simple.iff")), Kind::FormattedText},
        {"CAT of FTXT", ReadFile(CorpusPath("ftxt/cat-two-ftxt.iff")), Kind::FormattedText},
        {"sound", ReadFile(CorpusPath("iff-other/bugs.Stellan1.record.8SVX")), Kind::HexDump},
        {"guide", BytesOf("@database test\n@node main\nhi\n@endnode\n"), Kind::Guide},
        {"text", BytesOf("just some text\n"), Kind::Text},
        {"empty file", {}, Kind::Text},
        {"binary", {0x00, 0x01, 0x02, 0xFF}, Kind::HexDump},
        {"text that starts like IFF", BytesOf("FORMAT of the disk\n"), Kind::Text},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::string error;
        const auto document = view::MakeDocument(test.bytes, error);
        ASSERT_TRUE(document) << error;
        EXPECT_EQ(document->kind, test.kind);
    }
}

// The exact text of a UTF8 chunk wins over the CHRS chunk that holds only
// what ISO-8859-1 can; without one, CHRS is read as the Amiga's Latin-1.
TEST(DocumentText, TextClipsShowTheirExactText)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string text;
    };
    // Only the first accented letter exists in ISO-8859-1; the euro sign, the emoji and the
    // Chinese character can come back only from the UTF8 chunk.
    const std::string beyondLatin1 = "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xE4\xB8\xAD";
    // The last form is written by hand. Its size 0x12 is 18: 4 for FTXT, 8 for the chunk header
    // and 6 of data; with the 8 bytes before them that makes the 26 passed as length, needed
    // because of the zero bytes. The literal is split after \x9B because the 1 that follows would
    // be read as another hex digit. The sequence 0x9B 1 m vanishes from the text.
    const Case cases[] = {
        {"UTF8 chunk", clip::TextClipFromUtf8(beyondLatin1), beyondLatin1},
        {"Latin-1 only", clip::TextClipFromUtf8("caf\xC3\xA9"), "caf\xC3\xA9"},
        {"CHRS with a control sequence",
         BytesOf(std::string("FORM\0\0\0\x12"
                             "FTXTCHRS\0\0\0\x06\x9B"
                             "1mab\xFC",
                             26)),
         "ab\xC3\xBC"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::string error;
        const auto document = view::MakeDocument(test.bytes, error);
        ASSERT_TRUE(document) << error;
        EXPECT_EQ(document->text, test.text);
    }
}

TEST(DocumentKind, DamageIsReportedOrRefused)
{
    std::string error;
    // A cut text is still shown as far as it goes, with a warning, while the picture without its
    // BODY further down gives no document and only an error.
    const auto truncated = view::MakeDocument(ReadFile(CorpusPath("ftxt/ftxt-truncated.iff")), error);
    ASSERT_TRUE(truncated);
    EXPECT_EQ(truncated->text, "this text ");
    EXPECT_NE(truncated->warning.find("past the end"), std::string::npos);

    EXPECT_FALSE(view::MakeDocument(ReadFile(CorpusPath("ilbm/missing-body-chunk.iff")), error));
    EXPECT_NE(error.find("BODY"), std::string::npos);

    EXPECT_FALSE(view::ReadWholeFile("/nonexistent/vorbix-view-file", error));
    EXPECT_NE(error.find("No such file"), std::string::npos);
}

TEST(PictureFit, KeepsTheShapeAndGrowsByWholeFactors)
{
    struct Case {
        view::Size picture, area, fitted;
    };
    // In 700x700 the factor 2.18 is cut to 2, giving 640x512. Shrinking may use any ratio: 640x512
    // in 320x400 is bound by the width and becomes 320x256, and 1000x10 shrinks by ten to 100x1.
    // An area with a zero side gives 0x0.
    const Case cases[] = {
        {{320, 256}, {640, 512}, {640, 512}}, {{320, 256}, {700, 700}, {640, 512}},  // whole factor only
        {{640, 512}, {320, 400}, {320, 256}}, {{1000, 10}, {100, 100}, {100, 1}},   {{10, 10}, {0, 100}, {0, 0}},
    };
    for (const Case& test : cases)
        EXPECT_EQ(view::FitInto(test.picture, test.area), test.fitted);

    view::Picture hires;
    hires.width = 640;
    hires.height = 200;
    // Pixels twice as high as wide: 200 rows are shown as 400, and the width stays 640.
    hires.pixelHeight = 2;
    EXPECT_EQ(view::DisplaySize(hires), (view::Size{640, 400}));
}

TEST(PictureRender, ScalesByNearestPixelAndShowsTransparencyAsChecks)
{
    view::Picture picture;
    picture.width = 2;
    picture.height = 1;
    picture.pixels = {{255, 0, 0, 255}, {0, 0, 255, 0}};
    // Two pixels on a width of four: each is doubled, so bytes 0 to 5 are red twice and byte 6
    // starts the transparent pixel.
    const auto rgb = view::RenderForDisplay(picture, {4, 1});
    ASSERT_EQ(rgb.size(), 12u);
    EXPECT_EQ(std::vector<std::uint8_t>(rgb.begin(), rgb.begin() + 6),
              (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0}));
    EXPECT_EQ(rgb[6], rgb[8]);  // grey check, not blue
    EXPECT_NE(rgb[8], 255);

    std::ostringstream ppm;
    view::WritePpm(picture, ppm);
    // The length 17 is given because the pixels hold zero bytes: 11 for the header and 6 for two
    // pixels. The transparent pixel is written in its own blue, as PPM has no alpha.
    EXPECT_EQ(ppm.str(), std::string("P6\n2 1\n255\n\xFF\x00\x00\x00\x00\xFF", 17));
}

}  // namespace
