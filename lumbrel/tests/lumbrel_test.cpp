/*
 * Exercises the string functions through their public header with GoogleTest, mostly by looping
 * over tables of inputs and expected results. Functions that write work on a Buffer, whose filler
 * bytes make stray writes visible; the table loops build a new one per row, so rows do not affect
 * each other. The StringCat and null-pointer tests instead reuse one buffer from call to call, so
 * the order of their statements matters. The SubString tests depend on the single module buffer
 * that the function returns.
 */
#include "Lumbrel.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A writable string with a guard byte pattern behind it, to see how far a
// function wrote.
struct Buffer {
    // The text and its terminator must fit in size, since memcpy does not check. With "abc" and
    // the default size, bytes 0 to 3 are set and the other 28 stay '#'.
    explicit Buffer(const char* text, size_t size = 32) : bytes(size, '#')
    {
        std::memcpy(bytes.data(), text, std::strlen(text) + 1);
    }
    char* data() { return bytes.data(); }
    // Stops at the first zero byte, so checks on what lies behind a terminator read bytes
    // directly.
    std::string text() const { return bytes.data(); }
    std::vector<char> bytes;
};

// Reduces a comparison result to -1, 0 or 1, because strcmp and strncmp promise only the sign and
// not the magnitude.
int Sign(int32 value) { return (value > 0) - (value < 0); }

TEST(Stoi, ParsesFormsAndStopsWhereTheNumberEnds)
{
    struct Case {
        const char* input;
        int32 value;
        // Counts everything the pointer moved over, including leading spaces and the minus sign.
        int consumed;
    };
    // For "  -0x1f;" two spaces, the sign, "0x" and two digits make 7 characters, and 1 * 16 + 15
    // is negated to -31. In "08" the leading zero selects octal, where 8 is no digit, so one
    // character is read. 4294967297 is 2^32 + 1 and wraps to 1.
    const Case cases[] = {
        {"  -0x1f;", -31, 7},
        {"\t017", 15, 4},
        {"\n42abc", 42, 3},
        {"12 34", 12, 2},
        {"+5", 0, 0},
        {"\r5", 0, 0},
        {"\v5", 0, 0},
        {"0", 0, 1},
        {"0x", 0, 2},
        {"0xg", 0, 2},
        {"08", 0, 1},
        {"0777", 511, 4},
        {"0XfF", 255, 4},
        {"0xAbC", 0xABC, 5},
        {"-", 0, 1},
        {"--5", 0, 1},
        {"", 0, 0},
        {"2147483647", INT32_MAX, 10},
        {"2147483648", INT32_MIN, 10},
        {"-2147483648", INT32_MIN, 11},
        {"4294967297", 1, 10},
        {"0x1FFFFFFFF", -1, 11},
        {"-0x80000000", INT32_MIN, 11},
    };
    for (const auto& c : cases) {
        // stoi takes a pointer to a writable char*, so the literal is copied. Only position moves;
        // text.data() stays as the base for measuring the distance.
        std::string text = c.input;
        char* position = text.data();
        EXPECT_EQ(stoi(&position), c.value) << "input '" << c.input << "'";
        EXPECT_EQ(position - text.data(), c.consumed) << "input '" << c.input << "'";
    }
}

TEST(StringNCopy, CopiesAtMostNCharactersAndAlwaysTerminates)
{
    struct Case {
        const char* source;
        int32 n;
        const char* expected;
    };
    const Case cases[] = {
        {"abcdef", 3, "abc"}, {"ab", 10, "ab"}, {"abc", 3, "abc"}, {"abcdef", 0, ""}, {"abcdef", -4, ""}, {"", 5, ""},
    };
    for (const auto& c : cases) {
        // The eight z's outlast the longest expected result, so the byte after the new terminator
        // is still a z unless the function wrote there. With "ab" and n = 10 this would expose
        // zero padding of the kind strncpy does.
        Buffer destination("zzzzzzzz");
        StringNCopy(destination.data(), c.source, c.n);
        EXPECT_EQ(destination.text(), c.expected) << c.source << " n=" << c.n;
        // Nothing beyond the terminator is touched.
        size_t written = std::strlen(c.expected) + 1;
        EXPECT_EQ(destination.bytes[written], 'z') << c.source << " n=" << c.n;
    }
}

TEST(StringNCopy, FillsAnExactlySizedDestination)
{
    // Four bytes are exactly n + 1 for n = 3, the least room the function's contract allows.
    char destination[4];
    StringNCopy(destination, "abcdef", 3);
    EXPECT_STREQ(destination, "abc");
}

TEST(StringNCopy, SourceInsideTheDestinationIsReadBeforeItIsOverwritten)
{
    struct Case {
        size_t destination;
        size_t source;
        int32 n;
        const char* expected;
    };
    // Offsets into one buffer holding "abcdef".
    const Case cases[] = {
        {0, 0, 3, "abc"}, {0, 0, 10, "abcdef"}, {0, 0, 0, ""}, {0, 2, 3, "cde"}, {0, 2, 10, "cdef"}, {2, 0, 3, "abc"},
    };
    // The row with destination 2 and source 0 is the one a plain forward copy would spoil: it
    // would write 'a' at index 2 and then read that as the third character, giving "aba" instead
    // of "abc".
    for (const auto& c : cases) {
        Buffer buffer("abcdef");
        StringNCopy(buffer.data() + c.destination, buffer.data() + c.source, c.n);
        EXPECT_STREQ(buffer.data() + c.destination, c.expected)
            << "destination+" << c.destination << " source+" << c.source << " n=" << c.n;
    }
}

TEST(StringCopyAndLength, NullPointersWriteNothing)
{
    Buffer destination("keep");
    EXPECT_EQ(StringCopy(destination.data(), nullptr), 0);
    EXPECT_EQ(StringCopy(nullptr, "text"), 0);
    StringNCopy(destination.data(), nullptr, 3);
    StringNCopy(nullptr, "text", 3);
    EXPECT_EQ(destination.text(), "keep");

    EXPECT_EQ(StringCopy(destination.data(), "copied"), 6);
    EXPECT_EQ(destination.text(), "copied");
    // An empty source returns 0 just as a null one does, but it does write a terminator; the text
    // check that follows tells the two apart.
    EXPECT_EQ(StringCopy(destination.data(), ""), 0);
    EXPECT_EQ(destination.text(), "");

    EXPECT_EQ(StringLength(nullptr), 0);
    EXPECT_EQ(StringLength(""), 0);
    EXPECT_EQ(StringLength("four"), 4);
}

using Comparison = int32 (*)(const char*, const char*);

TEST(Comparisons, NullOrdersBeforeEveryString)
{
    // The lambdas fix n at 5 so that the functions with a count share one signature with the
    // others.
    const std::pair<const char*, Comparison> functions[] = {
        {"StringComp", StringComp},
        {"StringNComp", [](const char* a, const char* b) { return StringNComp(a, b, 5); }},
        {"StringNIComp", [](const char* a, const char* b) { return StringNIComp(a, b, 5); }},
        {"StringIComp", StringIComp},
    };
    // Exact values are expected here, not just signs, because the null check yields -1, 0 or 1
    // itself. StringIComp passes a count of 0 when either side is null, so null must be tested
    // before the count for it to differ from "".
    for (const auto& [name, compare] : functions) {
        EXPECT_EQ(compare(nullptr, "x"), -1) << name;
        EXPECT_EQ(compare(nullptr, ""), -1) << name;
        EXPECT_EQ(compare("x", nullptr), 1) << name;
        EXPECT_EQ(compare("", nullptr), 1) << name;
        EXPECT_EQ(compare(nullptr, nullptr), 0) << name;
    }
}

TEST(Comparisons, CaseSensitiveOrderBySign)
{
    struct Case {
        const char* a;
        const char* b;
        int32 n;
        int whole;
        // The sign expected from StringNComp with n; whole is the sign from StringComp, which
        // ignores n.
        int limited;
    };
    // "abc" and "abd" differ only at the third character, so a count of 2 makes them equal. The
    // byte 0xe9 must order after 'a' (233 against 97); read as a signed char it would be -23 and
    // order before it.
    const Case cases[] = {
        {"abc", "abc", 3, 0, 0},
        {"abc", "abd", 2, -1, 0},
        {"abd", "abc", 3, 1, 1},
        {"ab", "abc", 10, -1, -1},
        {"abc", "ABC", 3, 1, 1},
        {"a", "b", 0, -1, 0},
        {"\xe9", "a", 1, 1, 1},
        // A negative count is strncmp's unsigned limit: no limit at all.
        {"abc", "abd", -1, -1, -1},
        {"abd", "abc", INT32_MIN, 1, 1},
        {"abc", "abc", -5, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sign(StringComp(c.a, c.b)), c.whole) << c.a << " " << c.b;
        EXPECT_EQ(Sign(StringNComp(c.a, c.b, c.n)), c.limited) << c.a << " " << c.b << " n=" << c.n;
    }
}

TEST(StringNIComp, ComparesLowerCasedCharactersUpToN)
{
    struct Case {
        const char* a;
        const char* b;
        int32 n;
        int32 expected;
    };
    // Expected values are exact differences of lower-cased codes. "ab" against "abc" ends on the
    // terminator, giving 0 - 'c'. With n = -1 the loop never runs and the first characters are
    // compared, so "Ax" and "by" give 'a' - 'b'.
    const Case cases[] = {
        {"Hello", "HELP", 3, 0}, {"Hello", "HELP", 4, 'l' - 'p'}, {"ab", "AB", 10, 0},
        {"ab", "abc", 10, -'c'}, {"abc", "ab", 10, 'c'},          {"", "", 4, 0},
        {"x", "y", 0, 0},        {"Ax", "by", -1, 'a' - 'b'},     {"\xe9", "a", 1, 0xe9 - 'a'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringNIComp(c.a, c.b, c.n), c.expected) << c.a << " " << c.b << " n=" << c.n;
}

TEST(StringIComp, ComparesAsManyCharactersAsTheShorterHas)
{
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // The shorter length becomes the count: "" against "anything" compares nothing and gives 0,
    // while "abd" against "ABCDEF" compares three characters and is decided by 'd' after 'c'.
    const Case cases[] = {
        {"abc", "ABCDEF", 0}, {"ABCDEF", "abc", 0}, {"", "anything", 0}, {"abd", "ABCDEF", 1}, {"Abc", "aBd", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Sign(StringIComp(c.a, c.b)), c.expected) << c.a << " " << c.b;
}

TEST(SubString, CopiesUpToEndIntoTheModuleBuffer)
{
    const char* text = "abcdef";
    // Kept to show the sharing: first points at the module buffer, so its text changes with later
    // calls.
    char* first = SubString(text, text + 3);
    EXPECT_STREQ(first, "abc");
    EXPECT_STREQ(SubString(text + 2, text + 2), "");
    // Every call returns the same buffer and overwrites it.
    EXPECT_EQ(SubString(text + 1, text + 6), first);
    EXPECT_STREQ(first, "bcdef");
    // An end before the start is never reached: the copy runs to the terminator.
    EXPECT_STREQ(SubString(text + 3, text), "def");
    EXPECT_STREQ(SubString(nullptr, text), "");
    EXPECT_STREQ(SubString(text, nullptr), "");
    // An empty start returns before end is looked at, so it does not matter that end belongs to
    // another string.
    EXPECT_STREQ(SubString("", text), "");
}

TEST(SubString, CutsAtTheBufferSize)
{
    // 600 characters exceed the 511 that fit beside the terminator, so the copy stops at the
    // buffer limit and not at end.
    std::string longText(600, 'q');
    char* result = SubString(longText.c_str(), longText.c_str() + 600);
    EXPECT_EQ(std::string(result), std::string(SUBSTRING_BUFFER_SIZE - 1, 'q'));
}

TEST(StringCat, AppendsAndToleratesNull)
{
    Buffer destination("abc");
    EXPECT_EQ(StringCat(destination.data(), "def"), destination.data());
    EXPECT_EQ(destination.text(), "abcdef");
    EXPECT_EQ(StringCat(destination.data(), nullptr), destination.data());
    EXPECT_EQ(destination.text(), "abcdef");
    EXPECT_EQ(StringCat(nullptr, "x"), nullptr);
    EXPECT_EQ(StringNCat(destination.data(), nullptr, 20), destination.data());
    EXPECT_EQ(StringNCat(nullptr, "x", 20), nullptr);
}

TEST(StringNCat, NeverExceedsTheDestinationSize)
{
    struct Case {
        const char* destination;
        const char* source;
        int32 n;
        const char* expected;
    };
    // The room left is n - length - 1: "abc" with n = 6 takes two characters, with n = 4 none.
    // When the length already reaches n, as with n = 3, the function returns before that
    // subtraction, which would wrap in unsigned arithmetic.
    const Case cases[] = {
        {"abc", "defg", 6, "abcde"}, {"abc", "de", 6, "abcde"}, {"abc", "d", 6, "abcd"},
        {"abc", "defg", 4, "abc"},   {"abc", "defg", 3, "abc"}, {"abc", "defg", 0, "abc"},
        {"abc", "defg", -1, "abc"},  {"", "defg", 1, ""},       {"", "defg", 3, "de"},
    };
    for (const auto& c : cases) {
        Buffer destination(c.destination, 8);
        EXPECT_EQ(StringNCat(destination.data(), c.source, c.n), destination.data());
        EXPECT_EQ(destination.text(), c.expected) << c.destination << " + " << c.source << " n=" << c.n;
    }
    // Exactly n bytes of space are enough.
    char exact[6] = "abc";
    // Three characters kept, two appended and the terminator fill the six bytes completely.
    StringNCat(exact, "defg", sizeof exact);
    EXPECT_STREQ(exact, "abcde");
}

TEST(RemoveSubString, RemovesTheRangeOrRefuses)
{
    struct Case {
        const char* text;
        int32 position;
        int32 count;
        int32 result;
        const char* expected;
    };
    // Removing 2 at position 1 of "abcdef" moves "def" and its terminator down to index 1.
    // INT32_MAX is added to the position in 64 bits and clamped to the length, so it removes the
    // rest. The pair with "a" pins the special case: position 1 is accepted with count 1 and
    // refused with count 2.
    const Case cases[] = {
        {"abcdef", 1, 2, 0, "adef"},   {"abcdef", 0, 6, 0, ""}, {"abcdef", 5, 1, 0, "abcde"}, {"abc", 1, 10, 0, "a"},
        {"abc", 1, INT32_MAX, 0, "a"}, {"abc", 1, 0, 0, "abc"}, {"abc", 3, 1, -1, "abc"},     {"abc", -1, 1, -1, "abc"},
        {"abc", 2, -1, -1, "abc"},     {"a", 1, 1, 0, "a"},     {"a", 1, 2, -1, "a"},         {"", 0, 1, -1, ""},
    };
    for (const auto& c : cases) {
        Buffer text(c.text);
        EXPECT_EQ(RemoveSubString(text.data(), c.position, c.count), c.result)
            << c.text << " " << c.position << " " << c.count;
        // Checked after refusals too, where the text must be unchanged.
        EXPECT_EQ(text.text(), c.expected) << c.text << " " << c.position << " " << c.count;
    }
    EXPECT_EQ(RemoveSubString(nullptr, 0, 1), -1);
}

TEST(CaseConversion, ChangesOnlyLettersInPlace)
{
    struct Case {
        const char* text;
        const char* upper;
        const char* lower;
    };
    // The bytes 0xe9 and 0xc9 stay as they are because the "C" locale, in which a program starts,
    // classifies only the ASCII letters as upper or lower case.
    const Case cases[] = {
        {"a1b", "A1B", "a1b"},
        {"MiXeD Case!", "MIXED CASE!", "mixed case!"},
        {"", "", ""},
        {"\xe9t\xc9", "\xe9T\xc9", "\xe9t\xc9"},
    };
    for (const auto& c : cases) {
        Buffer upper(c.text);
        Buffer lower(c.text);
        EXPECT_EQ(UpperCase(upper.data()), upper.data());
        EXPECT_EQ(upper.text(), c.upper);
        EXPECT_EQ(LowerCase(lower.data()), lower.data());
        EXPECT_EQ(lower.text(), c.lower);
    }
    EXPECT_EQ(UpperCase(nullptr), nullptr);
    EXPECT_EQ(LowerCase(nullptr), nullptr);
}

TEST(StringIndex, FindsTheFirstOccurrence)
{
    struct Case {
        const char* text;
        const char* pattern;
        int32 expected;
    };
    // "lox" matches two characters at index 3 and then meets the string's terminator, so it is
    // absent. The empty pattern gives -1 even in an empty string, because it is tested before the
    // search.
    const Case cases[] = {
        {"hello", "ll", 2},   {"hello", "h", 0},       {"hello", "hello", 0}, {"hello", "o", 4}, {"hello", "", -1},
        {"hello", "lox", -1}, {"hello", "hello!", -1}, {"", "a", -1},         {"", "", -1},      {"aaab", "aab", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringIndex(c.text, c.pattern), c.expected) << c.text << " / " << c.pattern;
}

TEST(FindChar, MatchesTheLowEightBits)
{
    struct Case {
        const char* text;
        int character;
        int32 expected;
    };
    // 0x16C keeps 0x6C, which is 'l', and -23 keeps 0xe9. 0x100 keeps 0 and so finds nothing, like
    // a zero character.
    const Case cases[] = {
        {"hello", 'l', 2},    {"hello", 0x16C, 2},  {"hello", 'h', 0},   {"hello", 'z', -1}, {"hello", 0, -1},
        {"hello", 0x100, -1}, {"caf\xe9", 0xe9, 3}, {"caf\xe9", -23, 3}, {"", 'a', -1},      {nullptr, 'a', -1},
    };
    // The message substitutes a text for the null row, since a null char pointer must not be
    // streamed.
    for (const auto& c : cases)
        EXPECT_EQ(FindChar(c.text, c.character), c.expected) << (c.text ? c.text : "(null)") << " " << c.character;
}

TEST(ReverseString, ReversesInPlace)
{
    // Odd and even lengths differ in the middle: "abc" leaves 'b' in place, "abcd" swaps 'b' with
    // 'c'.
    const std::pair<const char*, const char*> cases[] = {
        {"abc", "cba"},
        {"abcd", "dcba"},
        {"a", "a"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) {
        Buffer buffer(text);
        EXPECT_EQ(ReverseString(buffer.data()), buffer.data());
        EXPECT_EQ(buffer.text(), expected);
    }
    EXPECT_EQ(ReverseString(nullptr), nullptr);
}

TEST(ReplaceChar, ReplacesEveryOccurrenceUpToTheOriginalEnd)
{
    Buffer path("a.b.c");
    EXPECT_EQ(ReplaceChar(path.data(), '.', '/'), path.data());
    EXPECT_EQ(path.text(), "a/b/c");

    Buffer wide("a.b.c");
    // Only the low 8 bits count: 0x12E becomes 0x2E, '.', and 0x15F becomes 0x5F, '_'.
    ReplaceChar(wide.data(), 0x12E, 0x15F);
    EXPECT_EQ(wide.text(), "a_b_c");

    // A new character of 0 cuts the string, and later occurrences still change.
    Buffer cut("a.b.c");
    ReplaceChar(cut.data(), '.', 0);
    // Five text bytes, the old terminator and one filler byte. The raw bytes are compared because
    // text() would stop after 'a'; the zero at index 3 shows that the length was measured before
    // the first replacement.
    const std::array<char, 7> expected = {'a', '\0', 'b', '\0', 'c', '\0', '#'};
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), cut.bytes.begin()));
}

}  // namespace
