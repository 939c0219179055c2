/*
 * Builds the picker's list from the clip directory. One directory listing tells which units have a
 * file, RowOrder sorts them, and ReadRow turns each into a row from its file status and first
 * bytes. OrderAges works on the finished list and depends on its order, and AgeText words the
 * resulting time.
 */
#include "Rows.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <memory>

namespace pick {

namespace {

// The units whose clip file is in the clip directory: one listing instead
// of a device request per empty unit.
std::vector<bool> PresentUnits(const std::string& directory)
{
    std::vector<bool> present(clip::HighestUnit + 1, false);
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(directory.c_str()), closedir);
    if (!listing)
        return present;
    while (const dirent* entry = readdir(listing.get())) {
        const std::string_view name = entry->d_name;
        int unit = -1;
        const auto [end, failure] = std::from_chars(name.data(), name.data() + name.size(), unit);
        // Only a unit's exact decimal name counts: "7" passes, "7.tmp" stops from_chars early, and
        // "07" parses as 7 but differs from to_string's "7".
        if (failure == std::errc() && end == name.data() + name.size() && unit >= 0 && unit <= clip::HighestUnit &&
            std::to_string(unit) == name)
            present[std::size_t(unit)] = true;
    }
    return present;
}

}  // namespace

// With a history of units 10 to 12 and clips in 2, 11, 12 and 40, the order is 11, 12, 2, 40.
// History units are skipped in the second loop so that none is listed twice.
std::vector<int> RowOrder(const HistorySpan& history, const std::vector<bool>& present)
{
    std::vector<int> order;
    const auto isPresent = [&](int unit) {
        return unit >= 0 && std::size_t(unit) < present.size() && present[std::size_t(unit)];
    };
    for (int unit = history.first; unit < history.first + history.length; ++unit)
        if (isPresent(unit))
            order.push_back(unit);
    for (int unit = 0; unit <= clip::HighestUnit; ++unit)
        if (!history.Holds(unit) && isPresent(unit))
            order.push_back(unit);
    return order;
}

std::optional<Row> ReadRow(int unit, const HistorySpan& history)
{
    const std::string path = clip::ClipDirectory() + "/" + std::to_string(unit);
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        return std::nullopt;
    std::string error;
    const std::optional<clip::UnitClip> start = clip::ReadUnitStart(unit, StartBytes, error);
    if (!start || start->bytes.empty())
        return std::nullopt;
    Row row;
    row.unit = unit;
    row.inHistory = history.Holds(unit);
    row.changed = status.st_mtime;
    row.shownTime = status.st_mtime;
    row.size = std::uint64_t(status.st_size);
    row.clipId = start->clipId;
    // Fewer bytes than asked for means the clip ended there; one of exactly StartBytes counts as
    // incomplete, since nothing shows that it ended.
    row.preview = PreviewOf(start->bytes, start->bytes.size() < StartBytes);
    return row;
}

std::vector<int> UnitsToList(const HistorySpan& history)
{
    const std::string directory = clip::ClipDirectory();
    return directory.empty() ? std::vector<int>() : RowOrder(history, PresentUnits(directory));
}

std::vector<Row> ReadRows(const HistorySpan& history)
{
    std::vector<Row> rows;
    // A clip can vanish between the listing and the read; such a unit is left out.
    for (const int unit : UnitsToList(history))
        if (std::optional<Row> row = ReadRow(unit, history))
            rows.push_back(std::move(*row));
    return rows;
}

std::optional<std::string> SearchedText(int unit)
{
    std::string error;
    const std::optional<clip::UnitClip> clip = clip::ReadUnitStart(unit, SearchedBytes, error);
    if (!clip || clip->bytes.empty())
        return std::nullopt;
    return clip::Utf8FromTextClip(clip->bytes, error);
}

// Walks from the bottom up, carrying the newest history time seen so far. History rows changed at
// 100, 300 and 200 from the top get 300, 300 and 200. The rows must already be in list order.
void OrderAges(std::vector<Row>& rows)
{
    std::time_t newestBelow = 0;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        row->shownTime = row->changed;
        if (row->inHistory) {
            newestBelow = std::max(newestBelow, row->changed);
            row->shownTime = newestBelow;
        }
    }
}

std::string AgeText(std::time_t changed, std::time_t now, const AgeWords& words)
{
    // A file time ahead of the clock counts as age zero. The divisions below round down, so 90
    // seconds give 1 minute and 3599 give 59.
    const std::time_t seconds = now > changed ? now - changed : 0;
    if (seconds < 60)
        return std::to_string(seconds) + " " + words.seconds;
    if (seconds < 3600)
        return std::to_string(seconds / 60) + " " + words.minutes;
    if (seconds < 86400)
        return std::to_string(seconds / 3600) + " " + words.hours;
    return std::to_string(seconds / 86400) + " " + words.days;
}

}  // namespace pick
