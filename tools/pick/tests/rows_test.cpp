// The rows read from the units: the history newest first, then the kept
// units; only the start of a large clip is read; ages in a short word.
#include "Rows.h"

#include "dos_environment.h"

#include <gtest/gtest.h>

namespace {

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
    const std::string big = "first line of a big clip\n" + std::string(100 * 1024, 'b');
    const std::pair<int, std::string> clips[] = {{0, "newest"}, {1, "older"}, {9, "kept text"}, {30, big}};
    for (const auto& [unit, text] : clips)
        ASSERT_TRUE(clip::WriteUnit(unit, clip::TextClipFromUtf8(text), error)) << error;

    const std::vector<pick::Row> rows = pick::ReadRows({0, 5});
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

TEST(ReadRows, NoClipsNoRows)
{
    dostest::ScratchHome home;
    EXPECT_TRUE(pick::ReadRows({0, 20}).empty());
}

}  // namespace
