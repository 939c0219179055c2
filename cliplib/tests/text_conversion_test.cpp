// Text between UTF-8 and FORM FTXT: the bytes of the clip, and the way back.
#include "clip/Conversions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ByteVector = std::vector<std::uint8_t>;

// The view's length decides what is copied, so NUL bytes survive when the caller passes a
// std::string or a sized view.
ByteVector Of(std::string_view text) { return ByteVector(text.begin(), text.end()); }

// A FORM FTXT with the given chunks, each as its ID and data.
ByteVector Ftxt(std::vector<std::pair<std::string, std::string>> chunks)
{
    std::string body = "FTXT";
    for (const auto& [id, data] : chunks) {
        // The size leaves out the pad byte: "abc" is stored with size 3 and takes 4 bytes.
        const auto size = std::uint32_t(data.size());
        body += id;
        body += {char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
        body += data;
        if (size & 1)
            body += '\0';
    }
    // Counts the FTXT type and the chunks with their pads, but not FORM's own 8 header bytes: one
    // CHRS of "abc" gives 4 + 8 + 3 + 1 = 16.
    const auto size = std::uint32_t(body.size());
    return Of(std::string("FORM") + std::string{char(size >> 24), char(size >> 16), char(size >> 8), char(size)} +
              body);
}

// One text with the chunks its clip must have; an empty exact means that the clip must not have a
// UTF8 chunk.
struct TextCase {
    const char* name;
    std::string utf8;
    std::string chrs;                  // what CHRS must hold
    std::optional<std::string> exact;  // the UTF8 chunk, when one is needed
};

class TextClipTest : public testing::TestWithParam<TextCase> {};

TEST_P(TextClipTest, WritesTheClipAndReadsTheTextBack)
{
    const TextCase& c = GetParam();
    // The order matters, since the clip is compared byte for byte: CHRS comes first and UTF8
    // follows it.
    std::vector<std::pair<std::string, std::string>> chunks = {{"CHRS", c.chrs}};
    if (c.exact)
        chunks.push_back({"UTF8", *c.exact});
    const ByteVector clip = clip::TextClipFromUtf8(c.utf8);
    EXPECT_EQ(clip, Ftxt(chunks));
    EXPECT_TRUE(clip::IsTextClip(clip));
    std::string error;
    const auto back = clip::Utf8FromTextClip(clip, error);
    ASSERT_TRUE(back) << error;
    // Valid UTF-8 comes back byte for byte; other bytes come back read as ISO-8859-1.
    std::string expected = c.utf8;
    // CHRS equal to the input and no UTF8 chunk means plain ASCII or bytes that are not valid
    // UTF-8. ASCII passes through the loop unchanged; a byte from 0x80 up becomes two, so 0xE9
    // gives 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
    if (c.chrs == c.utf8 && !c.exact) {
        expected.clear();
        for (unsigned char byte : c.chrs)
            expected += byte < 0x80 ? std::string(1, char(byte))
                                    : std::string{char(0xC0 | byte >> 6), char(0x80 | (byte & 0x3F))};
    }
    EXPECT_EQ(*back, expected);
}

// The cases follow three paths. Text that fits ISO-8859-1 goes into CHRS alone. Valid text with
// other characters, or with a C1 control such as U+009B, gets one '?' in CHRS for each of them and
// the exact text in a UTF8 chunk. One bad sequence anywhere makes the whole input count as
// ISO-8859-1, even after a valid euro sign.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextClipTest,
    testing::Values(TextCase{"Empty", "", "", std::nullopt}, TextCase{"OddAscii", "abc", "abc", std::nullopt},
                    TextCase{"EvenAscii", "ab", "ab", std::nullopt},
                    TextCase{"LineEndsTabsAndNul", std::string("a\r\n\tb\0c\n", 8), std::string("a\r\n\tb\0c\n", 8),
                             std::nullopt},
                    TextCase{"Latin1Only", "gr\xC3\xBC\xC3\x9F \xC2\xA0\xC3\xBF", "gr\xFC\xDF \xA0\xFF", std::nullopt},
                    TextCase{"Euro", "5 \xE2\x82\xAC", "5 ?", "5 \xE2\x82\xAC"},
                    TextCase{"C1Control",
                             "a\xC2\x9B"
                             "b",
                             "a?b",
                             "a\xC2\x9B"
                             "b"},
                    TextCase{"Emoji", "\xF0\x9F\x98\x80!", "?!", "\xF0\x9F\x98\x80!"},
                    TextCase{"Latin1Bytes", "caf\xE9", "caf\xE9", std::nullopt},
                    TextCase{"Overlong", "\xC0\xAF", "\xC0\xAF", std::nullopt},
                    TextCase{"Surrogate", "\xED\xA0\x80", "\xED\xA0\x80", std::nullopt},
                    TextCase{"CutSequence", "\xE2\x82\xAC\xE2\x82", "\xE2\x82\xAC\xE2\x82", std::nullopt},
                    TextCase{"ValidThenInvalid", "\xE2\x82\xAC \xFF", "\xE2\x82\xAC \xFF", std::nullopt}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST(TextClipRead, JoinsChrsChunksAndPrefersTheUtf8Chunk)
{
    struct Case {
        ByteVector clip;
        std::string text;
    };
    // In order: two CHRS chunks are joined, with 0xE4 widened to UTF-8; an unrelated chunk of odd
    // size is stepped over with its pad; the UTF8 chunk wins over the '?' in CHRS; a FORM without
    // chunks is empty text, not an error.
    const Case cases[] = {
        {Ftxt({{"CHRS", "ab"}, {"CHRS", "c\xE4"}}), "abc\xC3\xA4"},
        {Ftxt({{"FONS", std::string(5, '\0')}, {"CHRS", "x"}}), "x"},
        {Ftxt({{"CHRS", "?"}, {"UTF8", "\xE2\x82\xAC"}}), "\xE2\x82\xAC"},
        {Ftxt({}), ""},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto text = clip::Utf8FromTextClip(c.clip, error);
        ASSERT_TRUE(text) << error;
        EXPECT_EQ(*text, c.text);
    }
}

TEST(TextClipRead, RefusesClipsWithoutText)
{
    // The second case gives its length, 12, because a view made from the bare literal would end at
    // the first NUL. It is a well-formed FORM of another type, so the type has to be checked as
    // well as the FORM header.
    const ByteVector cases[] = {Of(""), Of(std::string_view("FORM\0\0\0\4ILBM", 12)), Of("plain text, not IFF")};
    for (const ByteVector& clip : cases) {
        std::string error;
        EXPECT_FALSE(clip::Utf8FromTextClip(clip, error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(clip::IsTextClip(clip));
    }
}

}  // namespace
