// What a row shows of a clip from its first bytes: the first line of a
// text in UTF-8 (exact where the clip keeps a UTF8 chunk), a picture's size
// and its thumbnail decoded at reduced size, and other clips by their form.
#include "Ilbm.h"
#include "Preview.h"

#include <gtest/gtest.h>

namespace {

using ByteVector = std::vector<std::uint8_t>;

void AppendWord(ByteVector& bytes, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(std::uint8_t(value >> shift));
}

void AppendChunk(ByteVector& bytes, const char* id, const ByteVector& data)
{
    bytes.insert(bytes.end(), id, id + 4);
    AppendWord(bytes, std::uint32_t(data.size()));
    bytes.insert(bytes.end(), data.begin(), data.end());
    if (data.size() & 1)
        bytes.push_back(0);
}

ByteVector Form(const char* type, const ByteVector& chunks)
{
    ByteVector form = {'F', 'O', 'R', 'M'};
    AppendWord(form, std::uint32_t(4 + chunks.size()));
    form.insert(form.end(), type, type + 4);
    form.insert(form.end(), chunks.begin(), chunks.end());
    return form;
}

// A 24-bit uncompressed ILBM whose pixel (x, y) has red x, green y, blue x ^ y.
ByteVector DeepPicture(int width, int height)
{
    ByteVector header(20, 0);
    header[0] = std::uint8_t(width >> 8), header[1] = std::uint8_t(width);
    header[2] = std::uint8_t(height >> 8), header[3] = std::uint8_t(height);
    header[8] = 24;
    header[14] = header[15] = 1;
    const std::size_t planeRow = std::size_t((width + 15) / 16 * 2);
    ByteVector body;
    for (int y = 0; y < height; ++y)
        for (int plane = 0; plane < 24; ++plane) {
            ByteVector row(planeRow, 0);
            for (int x = 0; x < width; ++x) {
                const std::uint32_t value =
                    std::uint32_t(x & 0xFF) | std::uint32_t(y & 0xFF) << 8 | std::uint32_t((x ^ y) & 0xFF) << 16;
                if (value >> plane & 1)
                    row[std::size_t(x) >> 3] |= std::uint8_t(0x80 >> (x & 7));
            }
            body.insert(body.end(), row.begin(), row.end());
        }
    ByteVector chunks;
    AppendChunk(chunks, "BMHD", header);
    AppendChunk(chunks, "BODY", body);
    return Form("ILBM", chunks);
}

pick::Preview PreviewOfText(const std::string& text)
{
    const ByteVector clip = clip::TextClipFromUtf8(text);
    return pick::PreviewOf(clip, true);
}

TEST(Preview, TextsShowTheirFirstLineThatHoldsMoreThanBlanks)
{
    const struct {
        std::string text;
        std::string line;
    } cases[] = {
        {"hello\nworld", "hello"},
        {"\n  \n\tsecond line\nthird", " second line"},
        {"h\xC3\xA9llo Latin-1", "h\xC3\xA9llo Latin-1"},
        {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE2\x82\xAC\nzwei",
         "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE2\x82\xAC"},
        {"tab\there\x01"
         "bell",
         "tab here bell"},
        {"", ""},
        {"\n\n", ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        const pick::Preview preview = PreviewOfText(test.text);
        EXPECT_EQ(preview.kind, pick::ClipKind::Text);
        EXPECT_EQ(preview.firstLine, test.line);
        EXPECT_EQ(preview.text, test.text);
        EXPECT_FALSE(pick::NeedsExactText(preview));
    }
}

TEST(Preview, ALongLineIsCutBetweenCharacters)
{
    std::string text;
    while (text.size() < 2 * pick::MaximumLineBytes)
        text += "\xE2\x82\xAC";  // three bytes each
    const std::string line = pick::FirstLine(text);
    EXPECT_LE(line.size(), pick::MaximumLineBytes);
    EXPECT_GE(line.size(), pick::MaximumLineBytes - 2);
    EXPECT_EQ(line.size() % 3, 0u);
}

// Only the start of a big text is read: its UTF8 chunk lies beyond, so the
// Latin-1 line stands in with '?' until the whole text is read.
TEST(Preview, TheStartOfAClipWithItsExactTextBeyondItAsksForTheWhole)
{
    const std::string text = "\xE2\x82\xAC 100\n" + std::string(64 * 1024, 'x');
    const ByteVector clip = clip::TextClipFromUtf8(text);
    const ByteVector start(clip.begin(), clip.begin() + 4096);
    const pick::Preview partial = pick::PreviewOf(start, false);
    EXPECT_EQ(partial.firstLine, "? 100");
    EXPECT_TRUE(pick::NeedsExactText(partial));
    EXPECT_EQ(pick::PreviewOf(clip, true).firstLine, "\xE2\x82\xAC 100");
}

TEST(Preview, PicturesShowTheirSizeAndOtherClipsTheirForm)
{
    const pick::Preview picture = pick::PreviewOf(DeepPicture(40, 30), true);
    EXPECT_EQ(picture.kind, pick::ClipKind::Picture);
    EXPECT_EQ(picture.width, 40);
    EXPECT_EQ(picture.height, 30);
    EXPECT_EQ(picture.depth, 24);

    const pick::Preview sound = pick::PreviewOf(Form("8SVX", {}), true);
    EXPECT_EQ(sound.kind, pick::ClipKind::Other);
    EXPECT_EQ(sound.form, "FORM 8SVX");
    const ByteVector data = {'d', 'a', 't', 'a'};
    EXPECT_EQ(pick::PreviewOf(data, true).form, "");
}

// A copy of files shows as their names with a file sign, an HTML copy as its
// text with the HTML mark; a plain text has neither.
TEST(Preview, CopiesOfFilesAndHtmlAreToldApart)
{
    const struct {
        std::string type, bytes;
        std::string summary, mark, firstLine;
    } cases[] = {
        {"text/uri-list", "file:///home/me/report.pdf\r\nfile:///home/me/photo.png\r\n",
         std::string(clip::FileSign) + " 2 files: report.pdf, photo.png", "", "/home/me/report.pdf"},
        {"text/html", "<p>Hello <b>there</b></p>", "", std::string(clip::HtmlMark), "Hello there"},
        {"UTF8_STRING", "plain", "", "", "plain"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.type);
        const clip::FormatView format{
            test.type, clip::Bytes(reinterpret_cast<const std::uint8_t*>(test.bytes.data()), test.bytes.size())};
        std::string error;
        const auto clip = clip::ClipFromFormats(std::span(&format, 1), {}, error);
        ASSERT_TRUE(clip) << error;
        const pick::Preview preview = pick::PreviewOf(*clip, true);
        EXPECT_EQ(preview.kind, pick::ClipKind::Text);
        EXPECT_EQ(preview.summary, test.summary);
        EXPECT_EQ(preview.mark, test.mark);
        EXPECT_EQ(preview.firstLine, test.firstLine);
    }
}

// A damaged clip is marked, as vorbix-clip paste refuses it; the start of a
// clip read in part is not taken for a cut one.
TEST(Preview, DamagedClipsAreMarked)
{
    const ByteVector text = clip::TextClipFromUtf8("some text that is long enough to cut");
    const ByteVector claims = Form("FTXT", {'C', 'H', 'R', 'S', 0, 0, 1, 0, 'a', 'b'});
    const ByteVector picture = DeepPicture(8, 8);
    const struct {
        const char* name;
        ByteVector bytes;
        bool complete;
        bool damaged;
    } cases[] = {
        {"whole text", text, true, false},
        {"text cut short", ByteVector(text.begin(), text.end() - 9), true, true},
        {"start of a text", ByteVector(text.begin(), text.end() - 9), false, false},
        {"chunk claims more than there is", claims, true, true},
        {"FTXT without text", Form("FTXT", {}), true, false},
        {"picture cut short", ByteVector(picture.begin(), picture.begin() + 40), true, true},
        {"data", ByteVector{'d', 'a', 't', 'a'}, true, false},
    };
    for (const auto& test : cases)
        EXPECT_EQ(pick::PreviewOf(test.bytes, test.complete).damaged, test.damaged) << test.name;
}

// The thumbnail holds every n-th pixel of the whole picture, its larger side
// at most the size asked for.
TEST(Preview, ThumbnailsAreThePictureAtReducedSize)
{
    const ByteVector clip = DeepPicture(250, 100);
    std::string error;
    const std::optional<view::Picture> thumbnail = pick::ThumbnailOf(clip, 96, error);
    ASSERT_TRUE(thumbnail) << error;
    EXPECT_EQ(thumbnail->width, 84);  // every third pixel of 250
    EXPECT_EQ(thumbnail->height, 34);
    const auto file = view::ReadIff(clip);
    const std::optional<view::Picture> whole = view::DecodeIlbm(view::CollectIlbmChunks(file->forms.front()), error);
    ASSERT_TRUE(whole) << error;
    for (int y = 0; y < thumbnail->height; ++y)
        for (int x = 0; x < thumbnail->width; ++x)
            ASSERT_EQ(thumbnail->At(x, y), whole->At(x * 3, y * 3)) << x << "," << y;

    const std::optional<view::Picture> small = pick::ThumbnailOf(DeepPicture(20, 10), 96, error);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width, 20);
    EXPECT_FALSE(pick::ThumbnailOf(clip::TextClipFromUtf8("text"), 96, error));
    const ByteVector cut(clip.begin(), clip.begin() + std::ptrdiff_t(clip.size() / 2));
    EXPECT_FALSE(pick::ThumbnailOf(cut, 96, error));
}

}  // namespace
