// A copy's many formats in one clip: which FORM and which text a copy
// makes, which formats ride along in MIME chunks and in what order, every
// kept format back byte for byte (in memory, from a file, through a unit),
// and netpbm still reading the picture of a clip that carries them.
#include "clip/Formats.h"
#include "clip/Units.h"

#include "dos_environment.h"
#include "support/pictures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace {

using ByteVector = std::vector<std::uint8_t>;

// Takes a view so that NUL bytes survive when the caller gives a length; a bare literal ends at
// its first NUL.
ByteVector Of(std::string_view text) { return ByteVector(text.begin(), text.end()); }

// VORBIX_TEST_SOURCE_DIR must be set to the root of the source tree, because the path is built
// from it without a check.
ByteVector Fixture(const std::string& name)
{
    return pictures::ReadFile(std::string(std::getenv("VORBIX_TEST_SOURCE_DIR")) + "/cliplib/tests/fixtures/" + name);
}

// Six opaque pixels whose red runs 0, 40, 80 up to 200, so that pixels put in the wrong place show
// up in a comparison.
ByteVector SmallPng()
{
    pictures::Image image{3, 2, {}};
    for (int i = 0; i < 6; ++i)
        image.rgba.insert(image.rgba.end(), {std::uint8_t(40 * i), 200, 7, 255});
    return pictures::WritePng(image);
}

struct Offered {
    std::string type;
    ByteVector bytes;
};

// Keeps the order of the offers, which the tests of chunk order rely on. Callers keep the offers
// alive for as long as they use the views.
std::vector<clip::FormatView> Views(const std::vector<Offered>& offered)
{
    std::vector<clip::FormatView> views;
    for (const Offered& format : offered)
        views.push_back({format.type, format.bytes});
    return views;
}

// Returns a value, so it cannot use ASSERT, which needs a void function. A failure is recorded and
// gives an empty vector, so a caller that indexes into the clip has to check its size first.
ByteVector MakeClip(const std::vector<Offered>& offered)
{
    std::string error;
    const std::vector<clip::FormatView> views = Views(offered);
    const auto clip = clip::ClipFromFormats(views, {}, error);
    EXPECT_TRUE(clip) << error;
    return clip.value_or(ByteVector());
}

// Lists the types in the order KeptFormats reports them, so comparing the result checks the order
// as well as the set.
std::vector<std::string> KeptTypes(const ByteVector& clip)
{
    std::vector<std::string> types;
    for (const clip::KeptFormat& format : clip::KeptFormats(clip))
        types.push_back(format.type);
    return types;
}

// One copy and the clip expected from it. The name becomes part of the test's name, so it must be
// unique and made of letters and digits.
struct CopyCase {
    const char* name;
    std::vector<Offered> offered;
    std::string form;               // FTXT or ILBM
    // Left empty for an ILBM, where the test does not compare it.
    std::string text;               // the text of an FTXT
    std::vector<std::string> kept;  // the MIME chunks in order
};

std::vector<CopyCase> CopyCases()
{
    // Title, style and script must vanish, the double space must shrink to one, the entity must be
    // decoded, and both the paragraph and the br must break the line: "One & two", "Three",
    // "four".
    const std::string html = "<html><head><title>Title</title><style>p{color:red}</style></head><body>"
                             "<p>One &amp;  two</p><p>Three<br>four</p><script>go()</script></body></html>";
    // Has an escaped space, CRLF line ends and a comment line; the comment must not turn into a
    // path, so two lines remain in the expected text.
    const std::string uris = "file:///home/me/report%20one.pdf\r\n# a comment\r\nfile:///home/me/photo.png\r\n";
    // The first line names the operation and is not a file. The rest gives the same two paths as
    // the URI list, though without a final line end.
    const std::string gnome = "copy\nfile:///home/me/report%20one.pdf\nfile:///home/me/photo.png";
    const std::string paths = "/home/me/report one.pdf\n/home/me/photo.png";
    // Text offered by the owner wins over text derived from HTML or file lists, and a picture that
    // decodes wins over HTML, which is still kept. A picture that cannot be decoded falls back to
    // a line of text with its type and size: 812 * 1024 bytes read as "812 KB", "not a png" as 9
    // bytes. Strings with NUL bytes are given their length, as the UTF-16 one is: two bytes of
    // byte order mark and two for each of "H" and "i", 6 in all.
    return {
        {"HtmlAndText",
         {{"TARGETS", {}},
          {"TIMESTAMP", {}},
          {"text/html", Of("<b>Hello</b> world")},
          {"UTF8_STRING", Of("Hello world")},
          {"text/plain;charset=utf-8", Of("Hello world")},
          {"STRING", Of("Hello world")}},
         "FTXT",
         "Hello world",
         {"text/html"}},
        {"HtmlOnly", {{"text/html", Of(html)}}, "FTXT", "One & two\nThree\nfour", {"text/html"}},
        {"CopiedFilesWithText",
         {{"text/uri-list", Of(uris)},
          {"x-special/gnome-copied-files", Of(gnome)},
          {"UTF8_STRING", Of("the owner's own text")}},
         "FTXT",
         "the owner's own text",
         {"text/uri-list", "x-special/gnome-copied-files"}},
        {"CopiedFilesOnly", {{"text/uri-list", Of(uris)}}, "FTXT", paths, {"text/uri-list"}},
        {"GnomeCopiedFilesOnly",
         {{"x-special/gnome-copied-files", Of(gnome)}},
         "FTXT",
         paths,
         {"x-special/gnome-copied-files"}},
        {"JpegOnly", {{"image/jpeg", Fixture("photo.jpg")}}, "ILBM", "", {"image/jpeg"}},
        {"WebpOnly", {{"image/webp", Fixture("picture.webp")}}, "ILBM", "", {"image/webp"}},
        {"PngBesideBmpAndJpeg",
         {{"image/bmp", Of("BM not really")}, {"image/jpeg", Fixture("photo.jpg")}, {"image/png", SmallPng()}},
         "ILBM",
         "",
         {"image/png"}},
        {"JpegBesideTiff",
         {{"image/tiff", Of("II*")}, {"image/jpeg", Fixture("photo.jpg")}},
         "ILBM",
         "",
         {"image/jpeg"}},
        {"BrowserPictureWithHtml",
         {{"text/html", Of("<img src=\"https://example.org/a.png\">")}, {"image/png", SmallPng()}},
         "ILBM",
         "",
         {"text/html", "image/png"}},
        {"UnknownPicture",
         {{"image/x-foo", ByteVector(812 * 1024, 0x5A)}},
         "FTXT",
         "picture image/x-foo, 812 KB",
         {"image/x-foo"}},
        {"PictureThatDoesNotDecode",
         {{"image/png", Of("not a png")}},
         "FTXT",
         "picture image/png, 9 bytes",
         {"image/png"}},
        {"RtfAndOwnTypeBesideText",
         {{"text/rtf", Of("{\\rtf1 Hi}")},
          {"application/x-sheet-cells", Of(std::string_view("cells\0A1", 8))},
          {"UTF8_STRING", Of("Hi")},
          {"MULTIPLE", {}},
          {"SAVE_TARGETS", {}},
          {"INSERT_PROPERTY", {}},
          {"DELETE", {}}},
         "FTXT",
         "Hi",
         {"text/rtf", "application/x-sheet-cells"}},
        {"OwnTypeOnly",
         {{"application/x-sheet-cells", Of("0123456789")}},
         "FTXT",
         "data application/x-sheet-cells, 10 bytes",
         {"application/x-sheet-cells"}},
        {"Latin1String", {{"STRING", Of("caf\xE9")}, {"TEXT", Of("ignored")}}, "FTXT", "caf\xC3\xA9", {}},
        {"TextInUtf16",
         {{"text/plain;charset=utf-16", Of(std::string("\xFF\xFEH\0i\0", 6))}, {"COMPOUND_TEXT", Of("x")}},
         "FTXT",
         "Hi",
         {}},
    };
}

class CopyTest : public testing::TestWithParam<CopyCase> {};

TEST_P(CopyTest, MakesTheFormTheTextAndTheKeptChunks)
{
    const CopyCase& c = GetParam();
    const ByteVector clip = MakeClip(c.offered);
    // The form type is read from bytes 8 to 11, after "FORM" and the length, so a shorter clip
    // must stop the test here.
    ASSERT_GE(clip.size(), 12u);
    EXPECT_EQ(std::string(clip.begin() + 8, clip.begin() + 12), c.form);
    std::string error;
    std::string whole;
    EXPECT_TRUE(clip::WholeIffLength(clip, whole));
    // The length in the header has to cover the whole clip, kept chunks included, with nothing
    // left over.
    EXPECT_EQ(clip::WholeIffLength(clip, whole), clip.size()) << whole;
    // Reading the clip back through the matching decoder shows that the added chunks do not
    // disturb the main content.
    if (c.form == "FTXT")
        EXPECT_EQ(clip::Utf8FromTextClip(clip, error), c.text) << error;
    else
        EXPECT_TRUE(clip::PngFromIlbm(clip, {}, error)) << error;
    EXPECT_EQ(KeptTypes(clip), c.kept);
    // Offers that were not kept, such as TARGETS or a text alias, return nothing and are passed
    // over. That hides no loss, since the list of kept types was compared just above.
    for (const Offered& format : c.offered) {
        if (const auto kept = clip::KeptFormatBytes(clip, format.type)) {
            EXPECT_EQ(ByteVector(kept->begin(), kept->end()), format.bytes) << format.type;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Copies, CopyTest, testing::ValuesIn(CopyCases()),
                         [](const auto& info) { return info.param.name; });

// The result keeps the offered order but picks by quality: UTF8_STRING is taken although STRING
// came earlier, and the PNG replaces both the BMP and the JPEG. The unknown image/x-foo stays, as
// nothing else can stand in for it.
TEST(FormatsTest, TypesToFetchLeaveOutMachineryOtherAliasesAndRedundantPictures)
{
    const std::vector<std::string_view> offered = {"TARGETS",     "TIMESTAMP",   "STRING",    "text/html",
                                                   "UTF8_STRING", "image/bmp",   "image/png", "INSERT_SELECTION",
                                                   "text/plain",  "image/x-foo", "image/jpeg"};
    EXPECT_EQ(clip::TypesToFetch(offered),
              (std::vector<std::string_view>{"text/html", "UTF8_STRING", "image/png", "image/x-foo"}));
    // A charset parameter may follow with or without a space, while "text/plain-x" shows that
    // sharing a prefix is not enough.
    for (const char* alias : {"STRING", "TEXT", "COMPOUND_TEXT", "UTF8_STRING", "text/plain",
                              "text/plain;charset=utf-8", "text/plain; charset=ISO-8859-1"})
        EXPECT_TRUE(clip::IsTextAlias(alias)) << alias;
    for (const char* other : {"text/html", "text/plain-x", "text/uri-list", "TARGETS"})
        EXPECT_FALSE(clip::IsTextAlias(other)) << other;
    for (const char* machinery :
         {"TARGETS", "TIMESTAMP", "MULTIPLE", "SAVE_TARGETS", "DELETE", "INSERT_PROPERTY", "PIXMAP", "CLIENT_WINDOW"})
        EXPECT_TRUE(clip::IsSelectionMachinery(machinery)) << machinery;
    EXPECT_FALSE(clip::IsSelectionMachinery("text/html"));
}

TEST(FormatsTest, TheChunkLayoutIsTypeNulBytesAndAPad)
{
    const ByteVector clip = MakeClip({{"UTF8_STRING", Of("ab")}, {"text/x-odd", Of("xyz")}});
    // FORM FTXT, CHRS "ab" (10 bytes), then MIME: "text/x-odd" NUL "xyz" = 14 bytes.
    const ByteVector mime(clip.begin() + 22, clip.end());
    // The chunk length 0x0E is 14: ten for the type, one for the NUL and three for the bytes. As
    // 14 is even, no pad follows, and with the 8-byte chunk header the clip ends after 22 more
    // bytes.
    EXPECT_EQ(mime, Of(std::string("MIME\0\0\0\x0Etext/x-odd\0xyz", 22)));
    const std::vector<clip::KeptFormat> kept = clip::KeptFormats(clip);
    ASSERT_EQ(kept.size(), 1u);
    // The offset points past the chunk header and the type with its NUL, at 41, and the size
    // leaves them out too. A caller can cut the format's bytes straight from the clip with these
    // two numbers.
    EXPECT_EQ(kept[0].offset, 22u + 8 + 11);
    EXPECT_EQ(kept[0].size, 3u);
}

// An empty offer must fail with a message, not give a clip without content.
TEST(FormatsTest, NoFormatIsAnError)
{
    std::string error;
    EXPECT_FALSE(clip::ClipFromFormats({}, {}, error));
    EXPECT_FALSE(error.empty());
}

// Holds the offers and the check shared by the tests below. A new fixture is built for each test,
// so each gets its own scratch home.
class KeptRoundTripTest : public testing::Test {
protected:
    // Mixes the sizes and contents most likely to go wrong: a format with no bytes, which must
    // come back as present but empty, one with NUL bytes at both ends, a real picture and a long
    // binary block.
    std::vector<Offered> Offers()
    {
        ByteVector binary(70001);
        // Adding i >> 8 makes each 256-byte stretch differ from the one before: byte 0 is 0, while
        // byte 256 is 1792 + 1, which wraps to 1. A block that was shifted or written twice would
        // therefore be noticed.
        for (std::size_t i = 0; i < binary.size(); ++i)
            binary[i] = std::uint8_t(i * 7 + (i >> 8));
        return {{"text/html", Of("<p>caf\xC3\xA9</p>")}, {"UTF8_STRING", Of("caf\xC3\xA9")},
                {"application/octet-stream", binary},    {"text/x-empty", {}},
                {"image/jpeg", Fixture("photo.jpg")},    {"chromium/x-web-custom-data", Of(std::string("\0\1\0", 3))}};
    }

    void ExpectEveryKeptFormat(const std::vector<Offered>& offers, const ByteVector& clip)
    {
        for (const Offered& format : offers) {
            const auto kept = clip::KeptFormatBytes(clip, format.type);
            // The text becomes the FTXT's own text, so it must not be stored a second time as a
            // kept format.
            if (format.type == "UTF8_STRING") {
                EXPECT_FALSE(kept);
                continue;
            }
            // Leaves this helper alone when it fails; the calling test goes on.
            ASSERT_TRUE(kept) << format.type;
            EXPECT_EQ(ByteVector(kept->begin(), kept->end()), format.bytes) << format.type;
        }
    }

    dostest::ScratchHome home;
};

// Takes one set of offers along three ways, a planned clip written to a file, the file's bytes in
// memory and a unit, and expects the same kept bytes from each.
TEST_F(KeptRoundTripTest, EveryFormatComesBackFromAFileAndThroughAUnit)
{
    const std::vector<Offered> offers = Offers();
    const std::vector<clip::FormatView> views = Views(offers);
    std::string error;
    const auto planned = clip::FormatsClip::Make(views, {}, error);
    ASSERT_TRUE(planned) << error;
    const std::string path = home.Path("clip");
    // Open for reading as well, because KeptFormatsOfFile lists the formats through the same
    // descriptor after WriteTo has written them.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(planned->WriteTo(fd, error)) << error;
    const auto listed = clip::KeptFormatsOfFile(fd, error);
    close(fd);
    const ByteVector file = pictures::ReadFile(path);
    // The size the plan announces must be exactly what it wrote.
    EXPECT_EQ(file.size(), planned->Size());
    ASSERT_TRUE(listed) << error;
    // Six offers less the text.
    ASSERT_EQ(listed->size(), 5u);
    for (const clip::KeptFormat& format : *listed) {
        const auto bytes = clip::KeptFormatBytes(file, format.type);
        ASSERT_TRUE(bytes) << format.type;
        // Offsets listed from the descriptor count from the start of the file, so cutting the file
        // there must give what the lookup by type finds in memory.
        EXPECT_EQ(ByteVector(file.begin() + long(format.offset), file.begin() + long(format.offset + format.size)),
                  ByteVector(bytes->begin(), bytes->end()));
    }
    ExpectEveryKeptFormat(offers, file);

    ASSERT_TRUE(clip::WriteUnit(3, file, error)) << error;
    const auto unit = clip::ReadUnit(3, 1 << 24, error);
    ASSERT_TRUE(unit) << error;
    EXPECT_EQ(unit->bytes, file);
    ExpectEveryKeptFormat(offers, unit->bytes);
    EXPECT_EQ(clip::Utf8FromTextClip(unit->bytes, error), "caf\xC3\xA9");
}

// Needs ilbmtoppm on the path. A reader that knows nothing of MIME chunks should skip them, so the
// clip with HTML and JPEG chunks must give the same PPM, byte for byte, as the bare ILBM made from
// the same JPEG.
TEST_F(KeptRoundTripTest, NetpbmReadsThePictureOfAClipWithMimeChunks)
{
    const ByteVector jpeg = Fixture("photo.jpg");
    const ByteVector clip = MakeClip({{"text/html", Of("<img src=x>")}, {"image/jpeg", jpeg}});
    std::string error;
    const auto alone = clip::IlbmFromJpeg(jpeg, {}, error);
    ASSERT_TRUE(alone) << error;
    pictures::WriteFile(home.Path("with.ilbm"), clip);
    pictures::WriteFile(home.Path("alone.ilbm"), alone->ilbm);
    ASSERT_TRUE(pictures::Run("ilbmtoppm " + home.Path("with.ilbm") + " > " + home.Path("with.ppm") + " 2>/dev/null"));
    ASSERT_TRUE(
        pictures::Run("ilbmtoppm " + home.Path("alone.ilbm") + " > " + home.Path("alone.ppm") + " 2>/dev/null"));
    EXPECT_EQ(pictures::ReadFile(home.Path("with.ppm")), pictures::ReadFile(home.Path("alone.ppm")));
}

// The decoders' pixels beside ImageMagick's: the JPEG within rounding (two
// decoders may upsample the colour differently), the lossless WebP exactly
// where it is opaque, and a CMYK JPEG as the colours it prints.
struct DecodeCase {
    const char* name;
    const char* fixture;
    // The largest difference allowed in one colour value of 0 to 255; 0 demands equality.
    int tolerance;
};

class DecodeTest : public testing::TestWithParam<DecodeCase> {
protected:
    dostest::ScratchHome home;
};

// Sends a fixture through ILBM to PNG and compares the pixels with those of ImageMagick's convert,
// which must be installed. The detour through ILBM means that both the decoder and the conversion
// back to PNG are tested.
TEST_P(DecodeTest, GivesThePixelsImageMagickGives)
{
    const DecodeCase& c = GetParam();
    const ByteVector bytes = Fixture(c.fixture);
    std::string error;
    const bool webp = std::string(c.fixture).ends_with(".webp");
    const auto ilbm = webp ? clip::IlbmFromWebp(bytes, {}, error) : clip::IlbmFromJpeg(bytes, {}, error);
    ASSERT_TRUE(ilbm) << error;
    const auto png = clip::PngFromIlbm(ilbm->ilbm, {}, error);
    ASSERT_TRUE(png) << error;
    const auto ours = pictures::ReadPng(*png);
    ASSERT_TRUE(ours);
    const std::string source =
        std::string(std::getenv("VORBIX_TEST_SOURCE_DIR")) + "/cliplib/tests/fixtures/" + c.fixture;
    // The png32 prefix forces 8-bit RGBA, which the loop below steps through four bytes at a time,
    // and the sRGB option turns the CMYK fixture into RGB.
    ASSERT_TRUE(pictures::Run("convert " + source + " -colorspace sRGB png32:" + home.Path("theirs.png")));
    const auto theirs = pictures::ReadPng(pictures::ReadFile(home.Path("theirs.png")));
    ASSERT_TRUE(theirs);
    // The loop uses offsets from our picture to index theirs, so the sizes must agree before it
    // starts.
    ASSERT_EQ(ours->width, theirs->width);
    ASSERT_EQ(ours->height, theirs->height);
    int worst = 0;
    for (std::size_t i = 0; i < ours->rgba.size(); i += 4) {
        // A pixel that is not fully opaque in their picture, say with alpha 128, must be fully
        // masked in ours. Its colour is then of no interest and is not compared.
        if (theirs->rgba[i + 3] != 255) {
            EXPECT_EQ(ours->rgba[i + 3], 0) << "pixel " << i / 4 << " should be masked";
            continue;
        }
        // Keeps the worst difference over red, green and blue. Ours (10, 20, 30) beside theirs
        // (12, 20, 27) gives 3, which passes for a JPEG but would fail for the lossless WebP.
        for (std::size_t gun = i; gun < i + 3; ++gun)
            worst = std::max(worst, std::abs(int(ours->rgba[gun]) - int(theirs->rgba[gun])));
    }
    EXPECT_LE(worst, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Pictures, DecodeTest,
                         testing::Values(DecodeCase{"Jpeg", "photo.jpg", 3}, DecodeCase{"CmykJpeg", "cmyk.jpg", 3},
                                         DecodeCase{"LosslessWebp", "picture.webp", 0}),
                         [](const auto& info) { return info.param.name; });

TEST(FormatsTest, APictureOverTheLimitIsRefused)
{
    std::string error;
    clip::PictureLimits tiny;
    // The JPEG is 24 by 16, so its 384 pixels pass 100 bytes even at one byte each.
    tiny.maxPixelBytes = 100;
    EXPECT_FALSE(clip::IlbmFromJpeg(Fixture("photo.jpg"), tiny, error));
    EXPECT_NE(error.find("over the limit"), std::string::npos) << error;
    EXPECT_FALSE(clip::IlbmFromWebp(Fixture("picture.webp"), tiny, error));
    // The data begins with a JPEG's marker bytes and then breaks off, so the decoder has to report
    // it, and its message must name the format.
    EXPECT_FALSE(clip::IlbmFromJpeg(Of("\xFF\xD8\xFF\xE0 cut short"), {}, error));
    EXPECT_NE(error.find("JPEG"), std::string::npos) << error;
}

}  // namespace

namespace {

// A picture clip may carry kept formats far larger than its picture: its
// PNG is made from the picture's own chunks, within the picture's limits.
TEST(FormatsUnitTest, APictureClipPastesAsPngWhateverItKeepsBesideIt)
{
    dostest::ScratchHome home;
    const ByteVector png = SmallPng();
    // Three MiB, against a picture limit of one MiB below. The paste would be refused if the kept
    // bytes were counted against the limit, whereas the 3 by 2 picture needs just 24 bytes as
    // RGBA.
    const ByteVector large(3 << 20, 0x42);
    const std::vector<Offered> offered = {{"image/png", png}, {"application/x-large", large}};
    const std::vector<clip::FormatView> views = Views(offered);
    clip::TransferReport report;
    ASSERT_TRUE(clip::WriteUnitFromFormats(6, views, {}, report)) << report.message;
    clip::PictureLimits limits;
    limits.maxPixelBytes = 1 << 20;
    const std::string path = home.Path("out.png");
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_TRUE(clip::ReadUnitToOutput(6, fd, clip::PasteFormat::Png, limits, report)) << report.message;
    close(fd);
    // Compares decoded pixels, since a PNG written anew need not match the original file byte for
    // byte.
    EXPECT_EQ(pictures::ReadPng(pictures::ReadFile(path))->rgba, pictures::ReadPng(png)->rgba);

    std::string error;
    const auto kept = clip::KeptFormatsOfUnit(6, error);
    ASSERT_TRUE(kept) << error;
    // The PNG itself is kept too and comes first, as it was offered first, so the large format is
    // at index 1.
    ASSERT_EQ(kept->size(), 2u);
    EXPECT_EQ((*kept)[1].type, "application/x-large");
    EXPECT_EQ((*kept)[1].size, large.size());
}

// A picture clip cut short is damaged although its MIME chunks are never read.
TEST(FormatsUnitTest, APictureClipCutShortIsRefusedOnPaste)
{
    dostest::ScratchHome home;
    const ByteVector whole = MakeClip({{"image/png", SmallPng()}});
    std::string error;
    // The last five bytes belong to the MIME chunk, so the picture's chunks are intact but the
    // FORM length promises more than the unit holds. WriteUnit must accept this, as the refusal is
    // expected on reading.
    ASSERT_TRUE(clip::WriteUnit(6, ByteVector(whole.begin(), whole.end() - 5), error)) << error;
    clip::TransferReport report;
    const int null = open("/dev/null", O_WRONLY);
    EXPECT_FALSE(clip::ReadUnitToOutput(6, null, clip::PasteFormat::Png, {}, report));
    close(null);
    // The failure kind is checked beside the message, to tell damaged content from an output or
    // unit that could not be opened.
    EXPECT_EQ(report.failure, clip::Failure::BadInput);
    EXPECT_NE(report.message.find("damaged"), std::string::npos) << report.message;
}

}  // namespace

namespace {

// A clip and the one-line description expected of it. The name becomes part of the test's name, as
// in CopyCase.
struct DescriptionCase {
    const char* name;
    std::vector<Offered> offered;
    std::size_t bytesRead;  // of the clip's start; 0 for all of it
    clip::ClipNature nature;
    std::string line;
    bool signed_;  // the file sign
    bool marked;   // the HTML mark
};

// Numbers the files from 1. An escape takes exactly two hex digits, so "file%201.txt" must be read
// as "file 1.txt".
std::string Uris(int count)
{
    std::string list;
    for (int i = 1; i <= count; ++i)
        list += "file:///home/me/file%20" + std::to_string(i) + ".txt\r\n";
    return list;
}

std::vector<DescriptionCase> DescriptionCases()
{
    // The last entry is a directory with a trailing slash, which the description must drop to show
    // "notes".
    const std::string three = "file:///home/me/report.pdf\r\nfile:///home/me/photo.png\r\nfile:///home/me/notes/\r\n";
    // The same three files as plain text. These 54 bytes put the MIME chunk at 12 + 8 + 54 = 74;
    // its header and type with NUL run to 96, so a clip cut at 100 holds four bytes of the URI
    // list. The three names can then come from the text alone.
    const std::string paths = "/home/me/report.pdf\n/home/me/photo.png\n/home/me/notes/";
    // Ten files show eight names and then "...", but the count still says 10. A web link in a URI
    // list is text, not a file. Blank lines and an empty paragraph are skipped to find the first
    // line, and a tab becomes a space. The picture's line is split into two literals because
    // "\x97" would otherwise swallow the digits of "16".
    return {
        {"ThreeFiles",
         {{"text/uri-list", Of(three)}},
         0,
         clip::ClipNature::Files,
         "3 files: report.pdf, photo.png, notes",
         true,
         false},
        {"OneFileOfGnome",
         {{"x-special/gnome-copied-files", Of("cut\nfile:///tmp/a%C3%A9.txt")}},
         0,
         clip::ClipNature::Files,
         "1 file: a\xC3\xA9.txt",
         true,
         false},
        {"TenFiles",
         {{"text/uri-list", Of(Uris(10))}},
         0,
         clip::ClipNature::Files,
         "10 files: file 1.txt, file 2.txt, file 3.txt, file 4.txt, file 5.txt, file 6.txt, file 7.txt, file 8.txt, "
         "...",
         true,
         false},
        {"FilesWhoseListLiesBeyondTheBytesRead",
         {{"UTF8_STRING", Of(paths)}, {"text/uri-list", Of(three)}},
         100,
         clip::ClipNature::Files,
         "3 files: report.pdf, photo.png, notes",
         true,
         false},
        {"ALinkIsNoFile",
         {{"text/uri-list", Of("https://example.org/\r\n")}},
         0,
         clip::ClipNature::Text,
         "https://example.org/",
         false,
         false},
        {"Html",
         {{"text/html", Of("<p>\n</p><h1>Title</h1><p>body</p>")}},
         0,
         clip::ClipNature::Html,
         "Title",
         false,
         true},
        {"Text",
         {{"UTF8_STRING", Of("\n  \nfirst\tline\nsecond")}},
         0,
         clip::ClipNature::Text,
         "first line",
         false,
         false},
        {"Jpeg",
         {{"image/jpeg", Fixture("photo.jpg")}},
         0,
         clip::ClipNature::Picture,
         "24\xC3\x97"
         "16 picture",
         false,
         false},
    };
}

class DescriptionTest : public testing::TestWithParam<DescriptionCase> {};

TEST_P(DescriptionTest, SaysWhatTheClipIsInOneLine)
{
    const DescriptionCase& c = GetParam();
    ByteVector clip = MakeClip(c.offered);
    // Cutting the clip imitates a reader that fetched just its start; the description must cope
    // with a last chunk that is incomplete.
    if (c.bytesRead)
        clip.resize(c.bytesRead);
    const clip::ClipDescription description = clip::DescribeClip(clip);
    EXPECT_EQ(description.nature, c.nature);
    EXPECT_EQ(description.line, c.line);
    // Compared as two booleans, so a sign on a clip that should have none fails as well as a
    // missing one.
    EXPECT_EQ(description.sign == clip::FileSign, c.signed_);
    EXPECT_EQ(description.mark == clip::HtmlMark, c.marked);
}

INSTANTIATE_TEST_SUITE_P(Clips, DescriptionTest, testing::ValuesIn(DescriptionCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace

namespace {

// A plain text that came as UTF-8 is written from the owner's bytes, not
// copied: its FTXT must still be the very one TextClipFromUtf8 makes.
TEST(FormatsTest, AUtf8TextWrittenFromItsBytesIsTheTextClipOfIt)
{
    // After 65535 letters the first byte of the three-byte euro sign is the last of a 64 KiB block
    // and the other two begin the next, so a writer that checks UTF-8 block by block has to carry
    // the sequence over.
    std::string acrossBlocks(64 * 1024 - 1, 'a');
    acrossBlocks += "\xE2\x82\xAC and \xC3\xA9";
    // Besides valid UTF-8 there is a stray Latin-1 byte and a text with a NUL inside, so the
    // comparison also covers input that may need converting.
    const struct {
        const char* type;
        std::string text;
    } cases[] = {
        {"UTF8_STRING", "plain ASCII, odd"},   {"text/plain;charset=utf-8", "caf\xC3\xA9 \xE2\x82\xAC"},
        {"UTF8_STRING", "not UTF-8: caf\xE9"}, {"text/plain", acrossBlocks},
        {"TEXT", std::string("with\0NUL", 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // The extra format adds a MIME chunk behind the text, so the clip is more than a bare text
        // clip.
        const ByteVector clip = MakeClip({{c.type, Of(c.text)}, {"text/x-extra", Of("x")}});
        const ByteVector alone = clip::TextClipFromUtf8(c.text);
        ASSERT_GT(clip.size(), alone.size());
        // The comparison starts at byte 8 because the FORM length before it counts the extra chunk
        // and so differs. From the form type to the end of the text the bytes must be equal.
        EXPECT_EQ(ByteVector(clip.begin() + 8, clip.begin() + long(alone.size())),
                  ByteVector(alone.begin() + 8, alone.end()));
        EXPECT_EQ(KeptTypes(clip), std::vector<std::string>{"text/x-extra"});
    }
}

}  // namespace
