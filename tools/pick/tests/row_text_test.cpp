// What a text row shows: up to three lines with signs for more before and
// after, the lines around a match further down, the matches marked (in any
// case and without accents), and blanks made visible when they are all a
// clip holds.
#include "RowText.h"

#include <gtest/gtest.h>

namespace {

// A row as one string: lines joined by " / ", matches in brackets, "<" and
// ">" for more before and after.
std::string Shown(const pick::RowText& row)
{
    std::string out = row.moreBefore ? "< " : "";
    for (std::size_t index = 0; index < row.lines.size(); ++index) {
        const pick::ShownLine& line = row.lines[index];
        std::size_t at = 0;
        out += index ? " / " : "";
        for (const pick::MatchSpan& match : line.matches) {
            out += line.text.substr(at, match.begin - at) + "[" +
                   line.text.substr(match.begin, match.end - match.begin) + "]";
            at = match.end;
        }
        out += line.text.substr(at);
    }
    return out + (row.moreAfter ? " >" : "") + (row.onlyBlanks ? " (blanks)" : "");
}

TEST(TextRowLines, TheRowShowsTheLinesAPersonNeeds)
{
    const struct {
        const char* text;
        bool complete;
        const char* query;
        const char* shown;
    } cases[] = {
        {"one line", true, "", "one line"},
        {"one\ntwo\nthree", true, "", "one / two / three"},
        {"one\ntwo\nthree\nfour", true, "", "one / two / three >"},
        {"one\ntwo\nthree\n\n\n", true, "", "one / two / three"},
        {"\n\n  \nfirst\nsecond", true, "", "first / second"},
        {"one\ntwo", false, "", "one / two >"},  // the rest of the clip is not read yet
        {"a\tb", true, "", "a b"},
        // a match on a later line: the lines around it
        {"one\ntwo\nthree\nfour\nneedle five\nsix\nseven", true, "NEEDLE", "< four / [needle] five / six >"},
        {"one\nneedle\nthree\nfour", true, "needle", "one / [needle] / three >"},
        {"one\ntwo\nthree\nlast needle", true, "needle", "< three / last [needle]"},
        {"one\ntwo\nthree\nfour\nneedle and thread", true, "thread needle",
         "< four / [needle] and [thread]"},  // the line with the most words, not the first "t"
        // words in any order, case and accents ignored, every match marked
        {"Crème brûlée à la carte", true, "BRULEE creme", "[Crème] [brûlée] à la carte"},
        {"Straße", true, "strasse", "[Straße]"},
        {"ΣΟΦΙΑ", true, "σοφια", "[ΣΟΦΙΑ]"},
        {"aaa", true, "a", "[aaa]"},
        // blanks only: made visible, drawn as signs
        {"   ", true, "", "\xC2\xB7\xC2\xB7\xC2\xB7 (blanks)"},
        {"\t \n", true, "", "\xE2\x86\x92\xC2\xB7\xE2\x86\xB5 (blanks)"},
        {"", true, "", ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        EXPECT_EQ(Shown(pick::TextRowLines(test.text, test.complete, pick::QueryWords(test.query))), test.shown);
    }
}

TEST(TextRowLines, ALongLineIsCutAtACharacterBoundary)
{
    const std::string text = std::string(pick::MaximumLineBytes - 1, 'x') + "\xC3\xA9tail";
    const pick::RowText row = pick::TextRowLines(text, true, {});
    ASSERT_EQ(row.lines.size(), 1u);
    EXPECT_EQ(row.lines.front().text, std::string(pick::MaximumLineBytes - 1, 'x'));
}

}  // namespace
