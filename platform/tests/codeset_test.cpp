// UTF-8 and Latin-1: what counts as valid UTF-8, the conversions both ways,
// and the block-by-block encoder, whose result must not depend on where the
// blocks are cut.
#include "platform/codeset.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

std::span<const std::uint8_t> AsSpan(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct Encoded {
    std::string latin1;
    bool valid;
    bool replaced;
};

// The encoder's result for the text fed in blocks of the size.
Encoded Encode(const std::string& utf8, std::size_t block, platform::C1Controls controls)
{
    platform::Latin1Encoder encoder(controls);
    std::string latin1;
    for (std::size_t at = 0; at < utf8.size(); at += block) {
        const std::string piece = utf8.substr(at, block);
        std::string out(piece.size(), '\0');
        out.resize(encoder.Feed(AsSpan(piece), reinterpret_cast<std::uint8_t*>(out.data())));
        latin1 += out;
    }
    encoder.Finish();
    return {encoder.Valid() ? latin1 : "", encoder.Valid(), encoder.Replaced()};
}

TEST(Codeset, TellsValidUtf8)
{
    struct Case {
        std::string text;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain ASCII, longer than one word of eight bytes", true},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true},
        {"\xF4\x8F\xBF\xBF", true},              // U+10FFFF, the last code point
        {"\xC3", false},                         // cut short
        {"abcdefgh\xE2\x82", false},             // cut short after a whole word of ASCII
        {"\xC0\xAF", false},                     // overlong
        {"\xE0\x80\xAF", false},                 // overlong
        {"\xED\xA0\x80", false},                 // a surrogate
        {"\xF4\x90\x80\x80", false},             // above U+10FFFF
        {"\x80", false},                         // a continuation without a lead
        {"caf\xE9", false},                      // Latin-1
        {std::string("nul\0inside", 10), true},  // NUL is ASCII
    };
    for (const Case& test : cases)
        EXPECT_EQ(platform::IsValidUtf8(test.text), test.valid) << test.text;
}

// The ASCII before the first byte of 0x80 or above, wherever it lies in or
// around the blocks of words that are looked at together.
TEST(Codeset, FindsTheEndOfAsciiAnywhere)
{
    for (const std::size_t size : {0u, 7u, 8u, 31u, 32u, 33u, 100u}) {
        const std::string ascii(size, 'a');
        EXPECT_EQ(platform::AsciiPrefixLength(AsSpan(ascii)), size);
        for (std::size_t at = 0; at < size; ++at) {
            std::string text = ascii;
            text[at] = char(at % 2 ? 0x80 : 0xFF);
            EXPECT_EQ(platform::AsciiPrefixLength(AsSpan(text)), at) << size << " bytes";
        }
    }
}

TEST(Codeset, ConvertsBetweenLatin1AndUtf8)
{
    struct Case {
        std::string utf8;
        std::optional<std::string> latin1;  // nullopt: no exact Latin-1 form
    } cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9 \xC2\xA0\xC3\xBF", "caf\xE9 \xA0\xFF"},
        {"\xC2\x85", "\x85"},  // a C1 control is a Latin-1 character
        {"5 \xE2\x82\xAC", std::nullopt},
        {"not UTF-8 \xE9", std::nullopt},
        {"", ""},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(platform::Utf8ToLatin1(test.utf8), test.latin1) << test.utf8;
        if (test.latin1) {
            EXPECT_EQ(platform::Latin1ToUtf8(*test.latin1), test.utf8) << "back";
        }
    }
    EXPECT_EQ(platform::AsUtf8("caf\xE9"), "caf\xC3\xA9");
    EXPECT_EQ(platform::AsUtf8("caf\xC3\xA9"), "caf\xC3\xA9");
}

// The STRING form of a selection: UTF-8 rewritten where it stands.
TEST(Codeset, RewritesUtf8AsLatin1InPlace)
{
    struct Case {
        std::string utf8;
        std::string latin1;
    } cases[] = {
        {"plain", "plain"},
        {"caf\xc3\xa9 \xc2\xa0", "caf\xe9 \xa0"},
        {"\xe2\x9c\x93 and \xf0\x9f\x98\x80", "? and ?"},
        {"\xc2\x9b", "\x9b"},
        {"not UTF-8 \xe9", "not UTF-8 \xe9"},
        {"cut \xc3", "cut \xc3"},
        {"\xed\xa0\x80 a surrogate", "\xed\xa0\x80 a surrogate"},
        {"", ""},
    };
    for (const Case& test : cases) {
        std::string text = test.utf8;
        text.resize(platform::Utf8ToLatin1InPlace({reinterpret_cast<std::uint8_t*>(text.data()), text.size()}));
        EXPECT_EQ(text, test.latin1) << test.utf8;
    }
}

TEST(Codeset, EncodesBlocksCutAnywhereAlike)
{
    using platform::C1Controls;
    struct Case {
        std::string utf8;
        C1Controls controls;
        Encoded expected;
    } cases[] = {
        {"plain text of more than eight bytes",
         C1Controls::Replace,
         {"plain text of more than eight bytes", true, false}},
        {"caf\xC3\xA9 \xC3\xBF", C1Controls::Replace, {"caf\xE9 \xFF", true, false}},
        {"5 \xE2\x82\xAC and \xF0\x9F\x98\x80!", C1Controls::Replace, {"5 ? and ?!", true, true}},
        {"a\xC2\x9B"
         "b",
         C1Controls::Replace,
         {"a?b", true, true}},
        {"a\xC2\x9B"
         "b",
         C1Controls::Keep,
         {"a\x9B"
          "b",
          true, false}},
        {"caf\xE9 and more", C1Controls::Replace, {"", false, false}},
        {"ends in a cut \xE2\x82", C1Controls::Replace, {"", false, false}},
        {"\xE2\x82x", C1Controls::Replace, {"", false, false}},
        {"overlong \xE0\x80\xAF", C1Controls::Replace, {"", false, false}},
        {"surrogate \xED\xB0\x80", C1Controls::Replace, {"", false, false}},
        {"\xED\x9F\xBF\xE0\xA0\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", C1Controls::Keep, {"????", true, true}},
        {"overlong \xF0\x8F\xBF\xBF", C1Controls::Replace, {"", false, false}},
        {"too high \xF4\x90\x80\x80", C1Controls::Replace, {"", false, false}},
        {"cut \xF0\x9F\x98 short", C1Controls::Replace, {"", false, false}},
    };
    for (const Case& test : cases) {
        for (std::size_t block = 1; block <= test.utf8.size(); ++block) {
            const Encoded got = Encode(test.utf8, block, test.controls);
            EXPECT_EQ(got.valid, test.expected.valid) << test.utf8 << " in blocks of " << block;
            EXPECT_EQ(got.latin1, test.expected.latin1) << test.utf8 << " in blocks of " << block;
            if (test.expected.valid) {
                EXPECT_EQ(got.replaced, test.expected.replaced) << test.utf8 << " in blocks of " << block;
            }
        }
    }
}

}  // namespace
