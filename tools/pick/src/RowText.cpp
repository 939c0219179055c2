/*
 * Chooses which lines of a clip a text row shows and marks the query's matches on them. The text
 * is split into views on the caller's buffer, the window of lines is placed at the first line with
 * content or near the best match, and each line is copied out through FirstLine. A clip of blanks
 * alone takes a separate path that turns the blanks into signs.
 */
#include "RowText.h"

#include "Preview.h"

#include <algorithm>

namespace pick {

namespace {

bool IsBlank(char character) { return character == ' ' || character == '\t' || character == '\r' || character == '\n'; }

bool IsBlankLine(std::string_view line) { return std::all_of(line.begin(), line.end(), IsBlank); }

std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    // The bound is inclusive, so "a\n" gives "a" and an empty last line, and an empty text gives
    // one empty line.
    for (std::size_t begin = 0; begin <= text.size();) {
        const std::size_t end = std::min(text.find('\n', begin), text.size());
        lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return lines;
}

// The blanks as signs, on one line, cut as a line is.
std::string VisibleBlanks(std::string_view text)
{
    std::string shown;
    for (const char character : text) {
        if (shown.size() >= MaximumLineBytes)
            break;
        // Signs are appended whole, so none is cut in the middle; a carriage return becomes a
        // plain space.
        shown += character == '\t' ? TabSign : character == '\n' ? NewlineSign : character == ' ' ? SpaceSign : " ";
    }
    return shown;
}

// The first line that holds the most of the words (all of them, if one does).
std::size_t BestLine(const std::vector<std::string_view>& lines, std::size_t first,
                     const std::vector<std::string>& words)
{
    std::size_t best = first, bestCount = 0;
    for (std::size_t line = first; line < lines.size() && bestCount < words.size(); ++line) {
        const std::string folded = FoldCase(lines[line]);
        const auto count = std::size_t(std::count_if(
            words.begin(), words.end(), [&](const std::string& word) { return HoldsFolded(folded, word); }));
        // Strictly more is needed to replace the best, so the earliest line wins a tie; without
        // words the loop does not run and first is returned.
        if (count > bestCount) {
            best = line;
            bestCount = count;
        }
    }
    return best;
}

}  // namespace

RowText TextRowLines(std::string_view text, bool complete, const std::vector<std::string>& words)
{
    RowText row;
    if (text.empty())
        return row;
    if (IsBlankLine(text)) {
        row.onlyBlanks = true;
        row.lines.push_back({VisibleBlanks(text), {}});
        row.moreAfter = !complete;
        return row;
    }
    const std::vector<std::string_view> lines = SplitLines(text);
    std::size_t first = 0;
    // This ends inside the vector, because a text of blank lines alone has returned above.
    while (IsBlankLine(lines[first]))
        ++first;
    std::size_t begin = first;
    // A match below the first lines is shown with the line before it.
    if (const std::size_t matching = BestLine(lines, first, words); matching >= first + RowLineCount)
        begin = matching - 1;
    const std::size_t end = std::min(lines.size(), begin + RowLineCount);
    for (std::size_t line = begin; line < end; ++line) {
        const std::string shown = FirstLine(lines[line].empty() ? std::string_view(" ") : lines[line]);
        // Matches are sought in the shown copy, not the raw line, so that their byte ranges fit
        // what is drawn.
        row.lines.push_back({shown, MatchesIn(shown, words)});
    }
    row.moreBefore = begin > first;
    row.moreAfter = !complete || std::any_of(lines.begin() + std::ptrdiff_t(end), lines.end(),
                                             [](std::string_view line) { return !IsBlankLine(line); });
    // Blank lines at the end of what is shown say nothing.
    while (row.lines.size() > 1 && IsBlankLine(row.lines.back().text))
        row.lines.pop_back();
    return row;
}

}  // namespace pick
