// The bridge's unit: the kind and id of its clip from the first bytes, its
// clip exported as text, PNG or raw within a limit, compared with bytes as
// it is read, and replaced by text streamed from a memory file.
#include "UnitStore.h"

#include "dos_environment.h"

#include <clip/Conversions.h>

#include <gtest/gtest.h>

namespace {

using namespace bridge;
using clip::PasteFormat;
using namespace std::string_literals;

// Borrows the string's bytes without copying them, so the string must outlive every use of the
// span. A temporary is good only until the end of the expression that makes it.
std::span<const std::uint8_t> AsSpan(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}
// Copies by iterator range, so zero bytes inside a clip are kept and later comparisons cover the
// whole length.
std::string AsText(std::span<const std::uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }
std::string TextClip(const std::string& text) { return AsText(clip::TextClipFromUtf8(text)); }

// A picture clip of one red pixel, from the smallest PNG.
std::string PictureClip()
{
    static const std::uint8_t png[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
        0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xde, 0x00, 0x00, 0x00,
        0x0c, 0x49, 0x44, 0x41, 0x54, 0x08, 0xd7, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0x18,
        0xdd, 0x8d, 0xb0, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    std::string error;
    std::optional<clip::IlbmResult> picture = clip::IlbmFromPng(png, {}, error);
    // A failed conversion comes back as an empty string and its error text is dropped, so the
    // caller has to check for empty before using the clip.
    return picture ? AsText(picture->ilbm) : std::string();
}

// Each test gets a fresh store on unit 5. If it doesn't open, the ASSERT in SetUp is a fatal
// failure and the test body is not run, so the tests use the store without a null check.
class BridgeUnit : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        store = UnitStore::Open(5, error);
        ASSERT_TRUE(store) << error;
    }
    // Id 0 means the write failed. That is recorded without ending the test, and the 0 is still
    // returned.
    clip::ClipId Write(const std::string& clip)
    {
        std::string error;
        const clip::ClipId id = store->Write(AsSpan(clip), error);
        EXPECT_NE(id, 0) << error;
        return id;
    }
    // Reads back the whole clip as raw bytes, with a limit of 1 GiB (1 << 30). A failed export
    // also gives an empty string, which a caller can't tell from an empty clip.
    std::string Unit()
    {
        std::string error;
        std::unique_ptr<MemoryFile> raw = store->Export(PasteFormat::Raw, 1 << 30, error);
        return raw ? AsText(raw->Data()) : std::string();
    }

    // Declared before the store because members are destroyed in reverse order: the store goes
    // first, while the scratch home still exists.
    dostest::ScratchHome home;
    std::unique_ptr<UnitStore> store;
};

TEST_F(BridgeUnit, TellsTheKindAndIdOfTheClip)
{
    const std::string picture = PictureClip();
    ASSERT_FALSE(picture.empty());
    // The "other IFF" clip needs its s suffix. It makes a string of all 12 bytes, while a plain
    // literal would end at the first zero byte and leave "FORM", the same as the case after it.
    struct Case {
        const char* name;
        std::string clip;
        ClipKind kind;
    } cases[] = {
        {"text", TextClip("hello"), ClipKind::Text},
        {"a text longer than the head", TextClip(std::string(100000, 'x')), ClipKind::Text},
        {"picture", picture, ClipKind::Picture},
        {"other IFF", "FORM\0\0\0\4ABCD"s, ClipKind::Other},
        {"shorter than a FORM header", "FORM", ClipKind::Other},
        {"empty", "", ClipKind::Empty},
    };
    for (const Case& test : cases) {
        const clip::ClipId id = Write(test.clip);
        std::string error;
        std::optional<UnitHead> head = store->Head(error);
        ASSERT_TRUE(head) << test.name << ": " << error;
        EXPECT_EQ(head->kind, test.kind) << test.name;
        EXPECT_EQ(head->id, id) << test.name;
        EXPECT_EQ(store->CurrentId(), id) << test.name << ": the head read is over";
    }
    std::string error;
    EXPECT_FALSE(UnitStore::Open(256, error));
}

TEST_F(BridgeUnit, ExportsTheClipWithinTheLimit)
{
    // Seven characters but 10 bytes in UTF-8. The limit counts bytes: 10 lets the text through and
    // 9 refuses it.
    const std::string text = "h\xc3\xa9llo \xe2\x9c\x93";
    const std::string clip = TextClip(text);
    Write(clip);
    struct Case {
        const char* name;
        PasteFormat format;
        std::uint64_t limit;
        std::optional<std::string> expected;
    } cases[] = {
        {"text", PasteFormat::Text, 1024, text},
        {"text exactly at the limit", PasteFormat::Text, text.size(), text},
        {"text beyond the limit", PasteFormat::Text, text.size() - 1, std::nullopt},
        {"raw", PasteFormat::Raw, 1024, clip},
        {"a text as a picture", PasteFormat::Png, 1024, std::nullopt},
    };
    for (const Case& test : cases) {
        std::string error;
        std::unique_ptr<MemoryFile> data = store->Export(test.format, test.limit, error);
        // Fatal on purpose: past this line, data implies an expected value, so the dereference of
        // test.expected below is valid.
        ASSERT_EQ(data != nullptr, test.expected.has_value()) << test.name << ": " << error;
        if (data)
            EXPECT_EQ(AsText(data->Data()), *test.expected) << test.name;
        else
            EXPECT_FALSE(error.empty()) << test.name;
    }
    std::string error;
    EXPECT_FALSE(store->Export(PasteFormat::Text, 4, error));
    EXPECT_NE(error.find("larger than 4 bytes"), std::string::npos) << error;
}

TEST_F(BridgeUnit, ComparesTheClipWithBytes)
{
    const std::string long_text(300 * 1024, 'y');
    // The "last block" bytes drop the first 'y' and add a 'z', so both sides are 307200 bytes long
    // and differ only in the final one. Neither the length nor an early block can settle it. The
    // empty unit matches nothing, not even zero bytes of text.
    struct Case {
        const char* name;
        std::string clip;
        PasteFormat format;
        std::string bytes;
        bool same;
    } cases[] = {
        {"the same text", TextClip("abc \xe2\x9c\x93"), PasteFormat::Text, "abc \xe2\x9c\x93", true},
        {"another text", TextClip("abc"), PasteFormat::Text, "abd", false},
        {"a longer text", TextClip("abc"), PasteFormat::Text, "abcd", false},
        {"a shorter text", TextClip("abcd"), PasteFormat::Text, "abc", false},
        {"texts of many blocks", TextClip(long_text), PasteFormat::Text, long_text, true},
        {"differing in the last block", TextClip(long_text), PasteFormat::Text, long_text.substr(1) + "z", false},
        {"the same raw clip", TextClip("abc"), PasteFormat::Raw, TextClip("abc"), true},
        {"an empty unit", "", PasteFormat::Text, "", false},
    };
    for (const Case& test : cases) {
        Write(test.clip);
        EXPECT_EQ(store->Holds(test.format, AsSpan(test.bytes)), test.same) << test.name;
    }
}

TEST_F(BridgeUnit, WritesTextStreamedAsTheConversionWould)
{
    // The expected clip comes from the in-memory conversion, so these cases pin the streamed write
    // to it, including for bytes that aren't valid UTF-8 and for no text at all. Text that starts
    // like a PNG must still be stored as text.
    const std::string texts[] = {
        "plain",
        "h\xc3\xa9llo \xe2\x9c\x93",
        "FORM\0\0\0\x04FTXT looks like IFF"s,
        "\x89PNG\r\n\x1a\n not a picture",
        "not UTF-8 \xff\xfe",
        "",
    };
    for (const std::string& text : texts) {
        std::string error;
        std::unique_ptr<MemoryFile> file = MemoryFile::Holding(AsSpan(text), error);
        ASSERT_TRUE(file) << error;
        EXPECT_NE(store->WriteText(*file, error), 0) << error;
        EXPECT_EQ(Unit(), TextClip(text)) << text;
    }
}

}  // namespace
