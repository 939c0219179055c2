// Filtering the picker's rows by the words typed: a row matches when its
// text holds every word, in any order, without regard to case in any
// script (Unicode case folding) or to accents (marks taken off). Texts read only in part at the start are read whole
// later, a unit at a time, so that the window never waits for a large clip.
#pragma once

#include "Rows.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pick {

// The text folded for comparison without case and accents (ß and ss, Σ
// and σ and ς, é and E compare equal); bytes that are not UTF-8 are kept as
// they are.
std::string FoldCase(std::string_view utf8);

// True when the folded text holds the folded query; an empty query is in every text.
bool HoldsFolded(std::string_view foldedText, std::string_view foldedQuery);

// The words of a query, folded; blanks separate them.
std::vector<std::string> QueryWords(std::string_view query);

// True when the folded text holds every word (no words: every text).
bool HoldsAllWords(std::string_view foldedText, const std::vector<std::string>& words);

// Where the words stand in a text as written: the byte ranges [begin, end)
// of their matches, in order and merged where they overlap.
struct MatchSpan {
    std::size_t begin = 0, end = 0;
    bool operator==(const MatchSpan&) const = default;
};
std::vector<MatchSpan> MatchesIn(std::string_view utf8, const std::vector<std::string>& words);

// Reads the whole text of a unit's clip; nullopt when it no longer holds one.
using TextReader = std::function<std::optional<std::string>(int unit)>;

class RowFilter {
public:
    // The rows stay with the caller and must outlive the filter.
    RowFilter(std::vector<Row>& rows, TextReader reader);

    // A new query: the rows decided by what is known at once are shown now,
    // the others once Step has read them.
    void SetQuery(std::string_view query);

    // A row read after the others (the window reads the first rows before
    // it shows and the rest while idle), filtered by the current query.
    void Add(Row row);

    // The indices into the rows that match, in the rows' order.
    const std::vector<std::size_t>& Shown() const { return shown_; }

    // True while rows wait to be read for the current query.
    bool Searching() const { return !pending_.empty(); }
    // The first row shown, once no row before it still waits to be read for
    // the query: the row Enter takes; nullopt while one waits or none matches.
    std::optional<std::size_t> SettledFirst() const;

    // Reads one text that the query or the first line still needs: a text
    // clip read only in part. True when it changed what is shown or a
    // row's first line. Call it while idle until MoreWork() is false.
    bool Step();
    bool MoreWork() const;

    // Forget what is known of a row (its unit changed).
    void Forget(std::size_t row);

    // The texts kept in memory for later queries stay under this many bytes;
    // beyond it a large text is read again for each query that needs it.
    static constexpr std::size_t TextBudget = std::size_t(64) << 20;

private:
    enum class State { Unknown, Match, NoMatch };
    struct Known {
        std::optional<std::string> folded;  // the text folded: the start, or all of it within the budget
        bool whole = false;                 // folded holds the whole text
        bool readOnce = false;              // the whole text was read once (its first line is exact)
    };

    State Decide(std::size_t row);
    void Note(std::size_t row);
    void Refresh();
    std::optional<std::size_t> NextToRead() const;

    std::vector<Row>& rows_;
    TextReader reader_;
    std::vector<Known> known_;
    std::vector<State> states_;
    std::vector<std::string> words_;  // the query's, folded
    std::vector<std::size_t> shown_;
    std::vector<std::size_t> pending_;
    std::size_t keptBytes_ = 0;
};

}  // namespace pick
