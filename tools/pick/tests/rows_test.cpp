// The rows read from the units: the history newest first, then the kept
// units; only the start of a large clip is read; ages in a short word.
#include "Rows.h"

#include "dos_environment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace {

// The span is a first unit and a count: {3, 5} covers units 3 to 7, so 3 and 7 lead, and the other
// present units follow in ascending order. {20, 236} reaches unit 255, the last one, and a count
// of 0 leaves plain ascending order.
TEST(RowOrder, TheHistoryComesFirstThenTheKeptUnits)
{
    std::vector<bool> present(256, false);
    for (int unit : {0, 1, 3, 7, 20, 21, 200})
        present[std::size_t(unit)] = true;
    const struct {
        pick::HistorySpan history;
        std::vector<int> order;
    } cases[] = {
        {{0, 0}, {0, 1, 3, 7, 20, 21, 200}},
        {{0, 20}, {0, 1, 3, 7, 20, 21, 200}},
        {{3, 5}, {3, 7, 0, 1, 20, 21, 200}},
        {{20, 236}, {20, 21, 200, 0, 1, 3, 7}},
    };
    for (const auto& test : cases)
        EXPECT_EQ(pick::RowOrder(test.history, present), test.order) << test.history.first;
}

// Ages round down, so 3599 seconds are still 59 min. A time ahead of now, the -5 case, shows as 0
// s rather than a negative age.
TEST(AgeText, AgesAreGivenInTheLargestWholeUnit)
{
    const pick::AgeWords words{"s", "min", "h", "d"};
    const struct {
        std::time_t seconds;
        const char* text;
    } cases[] = {{0, "0 s"},    {59, "59 s"},       {60, "1 min"}, {3599, "59 min"},
                 {7200, "2 h"}, {86400 * 3, "3 d"}, {-5, "0 s"}};
    for (const auto& test : cases)
        EXPECT_EQ(pick::AgeText(1000000 - test.seconds, 1000000, words), test.text) << test.seconds;
}

TEST(ReadRows, EveryUnitWithAClipInOrderWithItsPreview)
{
    dostest::ScratchHome home;
    std::string error;
    // About 100 KiB, more than the part read for a preview, so this row alone is expected to be
    // incomplete.
    const std::string big = "first line of a big clip\n" + std::string(100 * 1024, 'b');
    const std::pair<int, std::string> clips[] = {{0, "newest"}, {1, "older"}, {9, "kept text"}, {30, big}};
    for (const auto& [unit, text] : clips)
        ASSERT_TRUE(clip::WriteUnit(unit, clip::TextClipFromUtf8(text), error)) << error;

    // The history here is units 0 to 4, which makes 9 and 30 kept units.
    const std::vector<pick::Row> rows = pick::ReadRows({0, 5});
    // Fatal on a mismatch, since the loop indexes both lists and rows[3] is read after it.
    ASSERT_EQ(rows.size(), 4u);
    const struct {
        int unit;
        bool inHistory;
        const char* line;
        bool complete;
    } expected[] = {{0, true, "newest", true},
                    {1, true, "older", true},
                    {9, false, "kept text", true},
                    {30, false, "first line of a big clip", false}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].unit, expected[i].unit);
        EXPECT_EQ(rows[i].inHistory, expected[i].inHistory);
        EXPECT_EQ(rows[i].preview.firstLine, expected[i].line);
        EXPECT_EQ(rows[i].preview.complete, expected[i].complete);
        EXPECT_GT(rows[i].size, 0u);
        EXPECT_NE(rows[i].changed, 0);
    }
    EXPECT_LE(rows[3].preview.text.size(), pick::StartBytes);
}

TEST(OrderAges, AgesDownTheHistoryNeverDecrease)
{
    // Unit 0 was picked again: its file keeps the time of its first copy.
    const struct {
        // Each history row shows the latest time among its own and those below it: unit 0 changed
        // at 100 but shows 300, taken from unit 1. Kept rows keep their own time, so 900 on unit
        // 40 affects nothing above it.
        int unit;
        bool inHistory;
        std::time_t changed, shown;
    } cases[] = {{0, true, 100, 300}, {1, true, 300, 300},   {2, true, 200, 200},
                 {3, true, 50, 50},   {40, false, 900, 900}, {41, false, 10, 10}};
    std::vector<pick::Row> rows;
    for (const auto& test : cases) {
        pick::Row row;
        row.unit = test.unit;
        row.inHistory = test.inHistory;
        row.changed = test.changed;
        rows.push_back(row);
    }
    pick::OrderAges(rows);
    for (std::size_t index = 0; index < rows.size(); ++index)
        EXPECT_EQ(rows[index].shownTime, cases[index].shown) << rows[index].unit;
}

// A 4 GiB sparse text whose CHRS claims nearly all of it: the filter reads
// its start only.
TEST(SearchedText, AChunkThatClaimsGigabytesIsReadOnlyAsFarAsTheLimit)
{
    dostest::ScratchHome home;
    std::string error;
    // Writing a small clip first puts the unit's file and its folder in place, as fopen creates no
    // folders.
    ASSERT_TRUE(clip::WriteUnit(7, clip::TextClipFromUtf8("x"), error)) << error;
    const std::string path = clip::ClipDirectory() + "/7";
    // Both sizes end at the same byte: 8 + 0xFFFFFFF6 and 20 + 0xFFFFFFEA are each 2^32 - 2, just
    // inside the 4 GiB file.
    const unsigned char header[] = {'F', 'O', 'R', 'M', 0xFF, 0xFF, 0xFF, 0xF6, 'F', 'T', 'X', 'T',
                                    'C', 'H', 'R', 'S', 0xFF, 0xFF, 0xFF, 0xEA, 'h', 'e', 'a', 'd'};
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(header, 1, sizeof header, file), sizeof header);
    std::fclose(file);
    // The file grows only after fclose has flushed the header. The cast comes before the shift
    // because 4 << 30 overflows a 32-bit int.
    ASSERT_EQ(truncate(path.c_str(), off_t(4) << 30), 0);
    const std::optional<std::string> text = pick::SearchedText(7);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->starts_with("head"));
    EXPECT_LE(text->size(), pick::SearchedBytes);
}

TEST(ReadRows, NoClipsNoRows)
{
    dostest::ScratchHome home;
    EXPECT_TRUE(pick::ReadRows({0, 20}).empty());
}

}  // namespace
