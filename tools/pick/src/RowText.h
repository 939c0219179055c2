// The lines a text row shows: up to three lines of the clip, from its first
// line that holds more than blanks, or around the first line that matches
// the query when that lies further down; signs that more lies before or
// after; the matches on each line; and for a clip of nothing but blanks,
// the blanks made visible.
#pragma once

#include "Filter.h"

#include <string>
#include <string_view>
#include <vector>

namespace pick {

constexpr std::size_t RowLineCount = 3;

struct ShownLine {
    std::string text;                // controls shown as blanks, at most MaximumLineBytes
    std::vector<MatchSpan> matches;  // byte ranges of text
};

struct RowText {
    std::vector<ShownLine> lines;
    bool moreBefore = false;  // lines of the clip come before the first shown
    bool moreAfter = false;   // and after the last
    bool onlyBlanks = false;  // the clip is blanks only, shown as signs (drawn dimmed)
};

// The signs that stand for blanks where they are all a clip holds.
constexpr const char* SpaceSign = "\xC2\xB7";        // ·
constexpr const char* TabSign = "\xE2\x86\x92";      // →
constexpr const char* NewlineSign = "\xE2\x86\xB5";  // ↵

// The lines of a text for a row; complete tells whether the text is the
// whole clip (else more follows it). An empty text gives no lines.
RowText TextRowLines(std::string_view text, bool complete, const std::vector<std::string>& words);

}  // namespace pick
