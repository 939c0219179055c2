/*
 * Folds texts and typed words to one comparable form and keeps, for each row, whether it matches
 * the current query. SetQuery and Add settle what they can from the text at hand and queue the
 * other rows in pending_; each Step then reads one text through the reader, settles its row and
 * rebuilds shown_ when something changed. known_ and states_ run parallel to the caller's rows, so
 * a row added while the filter lives has to come in through Add. shown_ holds row indices in
 * ascending order, so its front is the first matching row.
 */
#include "Filter.h"

#include <unicase.h>
#include <unictype.h>
#include <uninorm.h>
#include <unistr.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace pick {

namespace {

// Appends a decomposed folding without its marks (the accents).
void AppendUnmarked(const std::uint8_t* folded, std::size_t length, std::string& out)
{
    for (std::size_t at = 0; at < length;) {
        ucs4_t character = 0;
        const int size = u8_mbtouc(&character, folded + at, length - at);
        // The NFD folding has split é into e and U+0301, the bytes 65 CC 81, of which only 65 is
        // kept here.
        if (!uc_is_general_category(character, UC_CATEGORY_Mn))
            out.append(reinterpret_cast<const char*>(folded + at), std::size_t(size));
        at += std::size_t(size);
    }
}

// Appends the folding of a valid UTF-8 piece.
void AppendFolded(const std::uint8_t* piece, std::size_t length, std::string& folded)
{
    std::size_t foldedLength = 0;
    // With no buffer passed in, u8_casefold returns memory from malloc, so the deleter has to be
    // free. A null result means it failed, and the piece is then kept unfolded.
    const std::unique_ptr<std::uint8_t, decltype(&std::free)> result(
        u8_casefold(piece, length, nullptr, UNINORM_NFD, nullptr, &foldedLength), &std::free);
    if (result)
        AppendUnmarked(result.get(), foldedLength, folded);
    else
        folded.append(reinterpret_cast<const char*>(piece), length);
}

// Appends the folding of a piece without ASCII: valid UTF-8 folded, a
// byte that is not UTF-8 kept as it is.
void AppendFoldedOther(const std::uint8_t* at, const std::uint8_t* end, std::string& folded)
{
    while (at < end) {
        // u8_check gives the first byte that breaks UTF-8, or null when the rest is valid. For C3
        // A9 FF C3 A9 the first round folds the é, copies FF and goes on at the second C3, so a
        // bad byte does not spoil what follows it.
        const std::uint8_t* invalid = u8_check(at, std::size_t(end - at));
        const std::uint8_t* validEnd = invalid ? invalid : end;
        if (validEnd > at)
            AppendFolded(at, std::size_t(validEnd - at), folded);
        if (!invalid)
            break;
        folded += char(*invalid);
        at = invalid + 1;
    }
}

}  // namespace

// ASCII folds to its lower case and nothing else, whatever is around it (a
// mark after a letter goes with the marks), so that runs of it, most of a
// usual text, are folded here; the rest goes through libunistring.
std::string FoldCase(std::string_view utf8)
{
    std::string folded;
    folded.reserve(utf8.size());
    auto* at = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const auto* const end = at + utf8.size();
    // Each round takes a run of ASCII, then a run of other bytes. Every byte of a multi-byte UTF-8
    // character is 0x80 or above, so the change from one run to the other cannot cut a character
    // in two.
    while (at < end) {
        const std::uint8_t* ascii = at;
        while (at < end && *at < 0x80)
            ++at;
        const std::size_t from = folded.size();
        folded.append(reinterpret_cast<const char*>(ascii), std::size_t(at - ascii));
        std::transform(folded.begin() + std::ptrdiff_t(from), folded.end(), folded.begin() + std::ptrdiff_t(from),
                       [](char byte) { return byte >= 'A' && byte <= 'Z' ? char(byte + ('a' - 'A')) : byte; });
        const std::uint8_t* other = at;
        while (at < end && *at >= 0x80)
            ++at;
        AppendFoldedOther(other, at, folded);
    }
    return folded;
}

bool HoldsFolded(std::string_view foldedText, std::string_view foldedQuery)
{
    // The empty query needs its own test: in an empty text the search would return begin, which
    // equals end and would read as not found.
    return foldedQuery.empty() ||
           std::search(foldedText.begin(), foldedText.end(),
                       std::boyer_moore_horspool_searcher(foldedQuery.begin(), foldedQuery.end())) != foldedText.end();
}

// Folds the query the same way as the texts, then cuts it at space, tab and newline. "Foo  bar"
// gives foo at 0 to 3, nothing between the two blanks, and bar; a last word without a blank after
// it ends at the size of the string.
std::vector<std::string> QueryWords(std::string_view query)
{
    std::vector<std::string> words;
    const std::string folded = FoldCase(query);
    for (std::size_t begin = 0; begin < folded.size();) {
        const std::size_t end = std::min(folded.find_first_of(" \t\n", begin), folded.size());
        if (end > begin)
            words.push_back(folded.substr(begin, end - begin));
        begin = end + 1;
    }
    return words;
}

// Each word is searched for on its own, so two words may match the same bytes: foo and foobar both
// hold in foobar.
bool HoldsAllWords(std::string_view foldedText, const std::vector<std::string>& words)
{
    return std::all_of(words.begin(), words.end(),
                       [&](const std::string& word) { return HoldsFolded(foldedText, word); });
}

// Each character is folded on its own, so that every folded byte knows the
// character it came from.
std::vector<MatchSpan> MatchesIn(std::string_view utf8, const std::vector<std::string>& words)
{
    std::string folded;
    std::vector<std::size_t> origin;  // per folded byte: where its character begins
    auto* const start = reinterpret_cast<const std::uint8_t*>(utf8.data());
    for (std::size_t at = 0; at < utf8.size();) {
        ucs4_t character = 0;
        const int size = std::max(1, u8_mbtouc(&character, start + at, utf8.size() - at));
        const std::size_t before = folded.size();
        folded += FoldCase(utf8.substr(at, std::size_t(size)));
        // A character may fold to several bytes or to none. ß at 0 becomes ss and gives the
        // origins 0, 0; an accent written as its own mark gives no entry, so a match on the letter
        // before it reaches over the mark.
        origin.insert(origin.end(), folded.size() - before, at);
        at += std::size_t(size);
    }
    // One entry past the folded bytes, so that a match ending with the text finds its end in
    // origin[end] too.
    origin.push_back(utf8.size());
    std::vector<MatchSpan> spans;
    for (const std::string& word : words)
        for (std::size_t found = folded.find(word); !word.empty() && found != std::string::npos;
             found = folded.find(word, found + word.size())) {
            // The match ends after the character of its last byte.
            std::size_t end = found + word.size();
            // Without this a match on part of a folded character would get an empty range: s in ß
            // has the origins 0, 0, 2, so end moves from 1 to 2 and the range becomes 0 to 2, the
            // whole ß.
            while (end < folded.size() && origin[end] == origin[end - 1])
                ++end;
            spans.push_back({origin[found], origin[end]});
        }
    // The spans come word by word, so they are sorted before merging. Spans that only touch are
    // joined as well: a in "aa" gives 0 to 1 and 1 to 2, merged to 0 to 2.
    std::sort(spans.begin(), spans.end(), [](const MatchSpan& a, const MatchSpan& b) { return a.begin < b.begin; });
    std::vector<MatchSpan> merged;
    for (const MatchSpan& span : spans)
        if (!merged.empty() && span.begin <= merged.back().end)
            merged.back().end = std::max(merged.back().end, span.end);
        else
            merged.push_back(span);
    return merged;
}

// Without a query each row starts as a match, and nothing is folded or read yet.
RowFilter::RowFilter(std::vector<Row>& rows, TextReader reader)
    : rows_(rows), reader_(std::move(reader)), known_(rows.size()), states_(rows.size(), State::Match)
{
    Refresh();
}

// Drops the reads still queued for the old query and decides each row anew; folded texts in known_
// stay and serve the new words.
void RowFilter::SetQuery(std::string_view query)
{
    words_ = QueryWords(query);
    pending_.clear();
    for (std::size_t row = 0; row < rows_.size(); ++row)
        Note(row);
    Refresh();
}

// The new row has the highest index, so appending it keeps shown_ in order without a rebuild.
void RowFilter::Add(Row row)
{
    rows_.push_back(std::move(row));
    known_.emplace_back();
    states_.push_back(State::Unknown);
    Note(rows_.size() - 1);
    if (states_.back() == State::Match)
        shown_.push_back(rows_.size() - 1);
}

void RowFilter::Note(std::size_t row)
{
    states_[row] = Decide(row);
    if (states_[row] == State::Unknown)
        pending_.push_back(row);
}

// What is known without reading: the whole text once read, else the start,
// which can only tell a match.
RowFilter::State RowFilter::Decide(std::size_t row)
{
    if (words_.empty())
        return State::Match;
    const Preview& preview = rows_[row].preview;
    if (preview.kind != ClipKind::Text)
        return State::NoMatch;
    Known& known = known_[row];
    // Folded once, at the first query that needs it, and counted in keptBytes_, which stays the
    // sum of the sizes of the folded texts held.
    if (!known.folded) {
        known.folded = FoldCase(preview.text);
        keptBytes_ += known.folded->size();
        known.whole = preview.complete;
    }
    if (HoldsAllWords(*known.folded, words_))
        return State::Match;
    // A word missing from the start may still stand further on, so an incomplete text is Unknown
    // until Step reads it.
    return known.whole ? State::NoMatch : State::Unknown;
}

void RowFilter::Refresh()
{
    shown_.clear();
    for (std::size_t row = 0; row < rows_.size(); ++row)
        if (states_[row] == State::Match)
            shown_.push_back(row);
}

// A text read only in part: first those the query waits for, then those
// whose first line is not exact yet, then any while the budget lasts.
std::optional<std::size_t> RowFilter::NextToRead() const
{
    if (!pending_.empty())
        return pending_.front();
    // readOnce keeps a row whose read failed from being picked here again and again, which would
    // leave MoreWork true for good.
    for (std::size_t row = 0; row < rows_.size(); ++row)
        if (NeedsExactText(rows_[row].preview) && !known_[row].readOnce)
            return row;
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        const Preview& preview = rows_[row].preview;
        if (preview.kind == ClipKind::Text && !preview.complete && !known_[row].readOnce && keptBytes_ < TextBudget)
            return row;
    }
    return std::nullopt;
}

// With row 4 the first shown, a pending row 2 gives nullopt, since it may yet come before it; a
// pending row 7 does not matter.
std::optional<std::size_t> RowFilter::SettledFirst() const
{
    if (shown_.empty() ||
        std::any_of(pending_.begin(), pending_.end(), [&](std::size_t row) { return row < shown_.front(); }))
        return std::nullopt;
    return shown_.front();
}

bool RowFilter::MoreWork() const { return NextToRead().has_value(); }

bool RowFilter::Step()
{
    const std::optional<std::size_t> next = NextToRead();
    if (!next)
        return false;
    const std::size_t row = *next;
    pending_.erase(std::remove(pending_.begin(), pending_.end(), row), pending_.end());
    Known& known = known_[row];
    const std::optional<std::string> text = reader_(rows_[row].unit);
    // A unit that no longer holds a text counts as an empty one: it fails a query with words and
    // passes one without.
    std::string folded = FoldCase(text.value_or(""));
    bool changed = false;
    if (text && NeedsExactText(rows_[row].preview)) {
        const std::string line = FirstLine(*text);
        changed = line != rows_[row].preview.firstLine;
        rows_[row].preview.firstLine = line;
    }
    const State before = states_[row];
    states_[row] = HoldsAllWords(folded, words_) ? State::Match : State::NoMatch;
    changed = changed || states_[row] != before;
    const std::size_t held = known.folded ? known.folded->size() : 0;
    // The start's size is taken off before the whole is added. With 60 MiB kept, 1 of them this
    // row's start, a whole of 6 MiB would make 65, over the budget of 64; the start then stays,
    // whole stays false, and a later query the start cannot settle reads the text again.
    if (keptBytes_ - held + folded.size() <= TextBudget) {
        keptBytes_ = keptBytes_ - held + folded.size();
        known.folded = std::move(folded);
        known.whole = true;
    }
    known.readOnce = true;
    if (changed)
        Refresh();
    return changed;
}

}  // namespace pick
