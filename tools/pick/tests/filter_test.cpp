// Filtering by a piece of text: case folded over every script, whole texts
// searched, texts read only in part at the start read whole a unit at a
// time, and what was read once kept for the next query.
#include "Filter.h"

#include <gtest/gtest.h>

#include <map>

namespace {

TEST(FoldCase, TextsThatDifferOnlyInCaseFoldAlike)
{
    // Some literals are cut in two because a hex escape takes every hex digit that follows:
    // "\x9Fe" would be read as one escape, too large for a char. The cut ends the escape before
    // the e, and \x65 writes an e for the same reason.
    const struct {
        const char* one;
        const char* other;
    } cases[] = {
        {"Hello World", "hELLO wORLD"},
        {"Stra\xC3\x9F"
         "e",
         "STRASSE"},                                               // ß and SS
        {"\xC3\x84\xC3\x96\xC3\x9C", "\xC3\xA4\xC3\xB6\xC3\xBC"},  // ÄÖÜ, äöü
        {"\xCE\xA3\xCE\x99\xCE\xA3", "\xCF\x83\xCE\xB9\xCF\x82"},  // ΣΙΣ, σις
        {"\xD0\x9C\xD0\x98\xD0\xA0", "\xD0\xBC\xD0\xB8\xD1\x80"},  // МИР, мир
        {"Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9\x65", "CREME BRULEE"},  // accents go
        {"e\xCC\x81t\xC3\xA9", "ETE"},                             // composed or not
        {"a\xFF"
         "B",
         "A\xFF"
         "b"},  // not UTF-8: the byte stays
    };
    // Both sides are folded and compared with each other, so the test does not fix which form the
    // fold yields, only that it is the same one.
    for (const auto& test : cases)
        EXPECT_EQ(pick::FoldCase(test.one), pick::FoldCase(test.other)) << test.one;
    // Without this a fold that made all texts equal would pass.
    EXPECT_NE(pick::FoldCase("abc"), pick::FoldCase("abd"));
}

TEST(FoldCase, HoldsFindsTheQueryAnywhere)
{
    // The ß has to fold to the two letters of SS for STRASSENBAHN to be found inside the word.
    const std::string text = pick::FoldCase("Der Stra\xC3\x9F"
                                            "enbahn-Fahrplan");
    // HoldsFolded is given text and query already folded. An empty query is held by any text.
    EXPECT_TRUE(pick::HoldsFolded(text, pick::FoldCase("STRASSENBAHN")));
    EXPECT_TRUE(pick::HoldsFolded(text, pick::FoldCase("plan")));
    EXPECT_TRUE(pick::HoldsFolded(text, ""));
    EXPECT_FALSE(pick::HoldsFolded(text, pick::FoldCase("bus")));
}

pick::Row TextRow(int unit, const std::string& start, bool complete)
{
    // With complete false the preview is only the start of the clip, and the filter has to ask the
    // reader for the rest.
    pick::Row row;
    row.unit = unit;
    row.preview.kind = pick::ClipKind::Text;
    row.preview.text = start;
    row.preview.complete = complete;
    row.preview.firstLine = pick::FirstLine(start);
    return row;
}

// Each row's position equals its unit here. Rows 1 and 3 are incomplete and have a whole text to
// read; row 3's start shows "?" where its whole text has the euro sign. The picture has no text at
// all.
class RowFilterTest : public testing::Test {
protected:
    RowFilterTest()
    {
        rows.push_back(TextRow(0, "apple pie", true));
        rows.push_back(TextRow(1, "big text, its start", false));
        wholeTexts[1] = "big text, its start ... and far below: Zebra";
        pick::Row picture;
        picture.unit = 2;
        picture.preview.kind = pick::ClipKind::Picture;
        rows.push_back(picture);
        rows.push_back(TextRow(3, "? euro sign first", false));
        wholeTexts[3] = "\xE2\x82\xAC euro sign first";
    }

    pick::TextReader Reader()
    {
        return [this](int unit) -> std::optional<std::string> {
            // Counted before the lookup, so that asking for a unit without a text counts as a read
            // too.
            ++reads[unit];
            const auto found = wholeTexts.find(unit);
            return found == wholeTexts.end() ? std::nullopt : std::optional<std::string>(found->second);
        };
    }

    static void RunIdle(pick::RowFilter& filter)
    {
        // Stands in for the idle time of a window. It ends only if the steps finish the work, so a
        // row that stayed waiting for ever would hang the test.
        while (filter.MoreWork())
            filter.Step();
    }

    std::vector<pick::Row> rows;
    std::map<int, std::string> wholeTexts;
    std::map<int, int> reads;
};

TEST_F(RowFilterTest, AnEmptyQueryShowsEveryRowWithoutReading)
{
    pick::RowFilter filter(rows, Reader());
    filter.SetQuery("");
    // The picture is listed too: without a query the kind of a clip does not matter.
    EXPECT_EQ(filter.Shown(), (std::vector<std::size_t>{0, 1, 2, 3}));
    EXPECT_FALSE(filter.Searching());
    EXPECT_TRUE(reads.empty());
}

TEST_F(RowFilterTest, AMatchBeyondTheStartShowsOnceTheWholeTextIsRead)
{
    pick::RowFilter filter(rows, Reader());
    filter.SetQuery("ZEBRA");
    // No step has run yet, and "Zebra" is only in the whole text of row 1, so nothing shows while
    // Searching tells that the answer may still change.
    EXPECT_TRUE(filter.Shown().empty());
    EXPECT_TRUE(filter.Searching());
    RunIdle(filter);
    EXPECT_EQ(filter.Shown(), (std::vector<std::size_t>{1}));
    EXPECT_FALSE(filter.Searching());

    // Read once, kept: the next queries need no reading.
    const auto readsBefore = reads;
    // "far below" is also beyond the start of row 1, yet it shows without a further step, from the
    // text kept by the first search.
    filter.SetQuery("far below");
    EXPECT_EQ(filter.Shown(), (std::vector<std::size_t>{1}));
    filter.SetQuery("PIE");
    EXPECT_EQ(filter.Shown(), (std::vector<std::size_t>{0}));
    EXPECT_FALSE(filter.Searching());
    EXPECT_EQ(reads, readsBefore);
}

// Enter takes the first row shown only once no row above it waits to be read.
TEST_F(RowFilterTest, TheFirstMatchIsSettledOnceNoRowAboveItWaits)
{
    // Now row 1 holds "euro" beyond its start, while row 3 holds it in its start and shows at
    // once.
    wholeTexts[1] = "big text, its start ... and below it: euro";
    pick::RowFilter filter(rows, Reader());
    filter.SetQuery("EURO");
    EXPECT_EQ(filter.Shown(), (std::vector<std::size_t>{3}));
    EXPECT_EQ(filter.SettledFirst(), std::nullopt) << "row 1 may still match";
    RunIdle(filter);
    // Reading row 1 puts a match above row 3, so taking row 3 earlier would have picked the wrong
    // clip.
    EXPECT_EQ(filter.SettledFirst(), std::optional<std::size_t>(1));
    filter.SetQuery("nowhere");
    RunIdle(filter);
    EXPECT_EQ(filter.SettledFirst(), std::nullopt);
}

TEST_F(RowFilterTest, EveryWordMustBeHeldInAnyOrder)
{
    pick::RowFilter filter(rows, Reader());
    // Words are matched one by one against the same clip. For "zebra big", "big" is in the start
    // of row 1 and "zebra" only in its whole text; for "apple zebra", rows 0 and 1 hold one word
    // each, so neither shows.
    const struct {
        const char* query;
        std::vector<std::size_t> shown;
    } cases[] = {
        {"pie apple", {0}},   {"  APPLE   pie ", {0}}, {"zebra big", {1}},  // one word only beyond the start
        {"apple zebra", {}},                                                // each word in another clip
        {"\xC3\xA9uro", {3}},                                               // an accent typed where the text has none
    };
    for (const auto& test : cases) {
        filter.SetQuery(test.query);
        RunIdle(filter);
        EXPECT_EQ(filter.Shown(), test.shown) << test.query;
    }
}

TEST_F(RowFilterTest, AMatchInTheStartShowsAtOnceAndPicturesNeverMatchText)
{
    pick::RowFilter filter(rows, Reader());
    filter.SetQuery("TEXT");
    // Checked before any step: the start alone is enough for a match.
    EXPECT_EQ(filter.Shown(), (std::vector<std::size_t>{1}));
    // The name of the kind is not searched, so this word does not find the picture row.
    filter.SetQuery("picture");
    RunIdle(filter);
    EXPECT_TRUE(filter.Shown().empty());
}

TEST_F(RowFilterTest, IdleReadingMakesAnInexactFirstLineExact)
{
    pick::RowFilter filter(rows, Reader());
    // An empty query needs no reading to show its rows, but the idle steps still read the
    // incomplete ones.
    filter.SetQuery("");
    RunIdle(filter);
    // The filter works on the vector it was given, not on a copy, so the corrected line is seen in
    // rows.
    EXPECT_EQ(rows[3].preview.firstLine, "\xE2\x82\xAC euro sign first");
    EXPECT_EQ(reads[3], 1);
    EXPECT_EQ(reads[1], 1);
}

TEST_F(RowFilterTest, RowsAddedLaterAreFilteredByTheCurrentQuery)
{
    // A vector of its own with just the first row, so that the others come in through Add while
    // the query is already set.
    std::vector<pick::Row> first(rows.begin(), rows.begin() + 1);
    pick::RowFilter filter(first, Reader());
    filter.SetQuery("zebra");
    filter.Add(rows[1]);
    filter.Add(rows[2]);
    EXPECT_TRUE(filter.Shown().empty());
    RunIdle(filter);
    EXPECT_EQ(filter.Shown(), (std::vector<std::size_t>{1}));
    filter.Add(TextRow(7, "a zebra crossing", true));
    // Shown holds positions, not units: the row added last is unit 7 but stands at position 3. Its
    // text is complete, so it matches without a step.
    EXPECT_EQ(filter.Shown(), (std::vector<std::size_t>{1, 3}));
}

TEST_F(RowFilterTest, AUnitEmptiedMeanwhileNoLongerMatches)
{
    // The reader now returns nullopt for unit 1, whose preview is still in rows. The failed read
    // has to settle the row as well, or RunIdle would not end.
    wholeTexts.erase(1);
    pick::RowFilter filter(rows, Reader());
    filter.SetQuery("zebra");
    RunIdle(filter);
    EXPECT_TRUE(filter.Shown().empty());
}

}  // namespace
