#include "Filter.h"

#include <unicase.h>
#include <unistr.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace pick {

namespace {

// Appends the case folding of a valid UTF-8 piece.
void AppendFolded(const std::uint8_t* piece, std::size_t length, std::string& folded)
{
    std::size_t foldedLength = 0;
    const std::unique_ptr<std::uint8_t, decltype(&std::free)> result(
        u8_casefold(piece, length, nullptr, nullptr, nullptr, &foldedLength), &std::free);
    if (result)
        folded.append(reinterpret_cast<const char*>(result.get()), foldedLength);
    else
        folded.append(reinterpret_cast<const char*>(piece), length);
}

}  // namespace

std::string FoldCase(std::string_view utf8)
{
    std::string folded;
    folded.reserve(utf8.size());
    auto* at = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const auto* const end = at + utf8.size();
    while (at < end) {
        const std::uint8_t* invalid = u8_check(at, std::size_t(end - at));
        const std::uint8_t* validEnd = invalid ? invalid : end;
        if (validEnd > at)
            AppendFolded(at, std::size_t(validEnd - at), folded);
        if (!invalid)
            break;
        folded += char(*invalid);
        at = invalid + 1;
    }
    return folded;
}

bool HoldsFolded(std::string_view foldedText, std::string_view foldedQuery)
{
    return foldedQuery.empty() ||
           std::search(foldedText.begin(), foldedText.end(),
                       std::boyer_moore_horspool_searcher(foldedQuery.begin(), foldedQuery.end())) != foldedText.end();
}

RowFilter::RowFilter(std::vector<Row>& rows, TextReader reader)
    : rows_(rows), reader_(std::move(reader)), known_(rows.size()), states_(rows.size(), State::Match)
{
    Refresh();
}

void RowFilter::SetQuery(std::string_view query)
{
    query_ = FoldCase(query);
    pending_.clear();
    for (std::size_t row = 0; row < rows_.size(); ++row)
        Note(row);
    Refresh();
}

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
    if (query_.empty())
        return State::Match;
    const Preview& preview = rows_[row].preview;
    if (preview.kind != ClipKind::Text)
        return State::NoMatch;
    Known& known = known_[row];
    if (!known.folded) {
        known.folded = FoldCase(preview.text);
        keptBytes_ += known.folded->size();
        known.whole = preview.complete;
    }
    if (HoldsFolded(*known.folded, query_))
        return State::Match;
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
    std::string folded = FoldCase(text.value_or(""));
    bool changed = false;
    if (text && NeedsExactText(rows_[row].preview)) {
        const std::string line = FirstLine(*text);
        changed = line != rows_[row].preview.firstLine;
        rows_[row].preview.firstLine = line;
    }
    const State before = states_[row];
    states_[row] = query_.empty() || HoldsFolded(folded, query_) ? State::Match : State::NoMatch;
    changed = changed || states_[row] != before;
    const std::size_t held = known.folded ? known.folded->size() : 0;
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
