// The history through the clip library: every way of writing CLIPUNIT moves
// it; select rotates it with nothing lost or copies a kept clip in; keep
// moves an entry out of it for good; clear removes a unit's file and closes
// the gap.
#include "clip/HistoryMoves.h"
#include "clip/Units.h"

#include "dos_environment.h"
#include "history_icon.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Units = std::map<int, std::string>;

// Takes the length from size() rather than from a terminator, so text with NUL bytes inside, like
// the FORM below, is passed whole.
clip::Bytes BytesOf(const std::string& text)
{
    return clip::Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

class HistoryTest : public testing::Test {
protected:
    // History of four units from CLIPUNIT 0, so units 0 to 3 rotate and those from 4 up hold kept
    // clips. The check is EXPECT because gtest's ASSERT macros return from the function, which a
    // constructor does not allow.
    HistoryTest() { EXPECT_TRUE(historytest::WriteHistory(0, 4)); }

    // Writes the clips in this order.
    void Fill(const std::vector<std::pair<int, std::string>>& writes)
    {
        // Order matters: each write to unit 0 pushes the earlier entries up one, so the clip
        // written last ends in unit 0 and the first in the highest unit. A failed ASSERT leaves
        // only Fill; the test body goes on.
        for (const auto& [unit, text] : writes) {
            std::string error;
            ASSERT_TRUE(clip::WriteUnit(unit, BytesOf(text), error)) << error;
        }
    }
    // Units 9 to 0, from the top down, so that no gap closes onto a unit
    // still to clear.
    void ClearAll()
    {
        // Most of these units are empty when a case starts, so this also relies on ClearUnit
        // succeeding for a unit without a file. Units above 9 are left alone, so a case that
        // writes there would leak its clip into the next one.
        for (int unit = 9; unit >= 0; --unit) {
            std::string error;
            EXPECT_TRUE(clip::ClearUnit(unit, error)) << error;
        }
    }
    // The clip of every unit that has a file.
    Units Clips() const
    {
        Units units;
        for (int unit = 0; unit <= clip::HighestUnit; ++unit) {
            // Looks for the file itself instead of asking ReadUnit, so a unit that was emptied but
            // whose file stayed behind still appears in the map and fails the comparison.
            if (!fs::exists(clip::ClipDirectory() + "/" + std::to_string(unit)))
                continue;
            std::string error;
            const std::optional<clip::UnitClip> clip = clip::ReadUnit(unit, 1 << 20, error);
            // A file that does not read as a clip is entered as "?" and the reason, so it cannot
            // pass for an empty unit and the failed comparison shows why.
            units[unit] = clip ? std::string(clip->bytes.begin(), clip->bytes.end()) : "?" + error;
        }
        return units;
    }

    // As a member it is constructed before the constructor's body runs, so the history setting is
    // written with the scratch home already in place. Each test gets a new fixture and with it a
    // new home.
    dostest::ScratchHome home;
};

TEST_F(HistoryTest, EveryWriterOfTheClipUnitMovesTheHistory)
{
    // The explicit length of 20 is needed because the text contains NULs. The form's size 0x0c is
    // 12: FTXT, CHRS and the chunk's zero length, four bytes each. The literal is split after \x0c
    // since the F of FTXT is a hex digit and would be read as part of the escape.
    const std::string text("FORM\0\0\0\x0c"
                           "FTXTCHRS\0\0\0\0",
                           20);
    const std::string input = home.Path("input.iff");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a case opens the file for reading.
    std::ofstream(input, std::ios::binary).write(text.data(), std::streamsize(text.size()));
    struct Case {
        const char* name;
        std::function<bool()> write;
    } cases[] = {
        {"WriteUnit",
         [] {
             std::string error;
             return clip::WriteUnit(0, BytesOf("written"), error).has_value();
         }},
        {"WriteUnitFromInput",
         [&] {
             const int fd = open(input.c_str(), O_RDONLY);
             clip::TransferReport report;
             const bool written = clip::WriteUnitFromInput(0, fd, {}, report).has_value();
             close(fd);
             return written;
         }},
        {"SelectUnit of a kept unit",
         [] {
             // Unit 9 lies above the history, so selecting it copies its clip into unit 0 and
             // leaves unit 9 as it was. That counts as a write and moves the entries up.
             std::string error;
             return clip::SelectUnit(9, error).has_value();
         }},
    };
    for (const Case& test : cases) {
        ClearAll();
        Fill({{9, "kept"}, {0, "b"}});
        // Leaves a in unit 0, b in 1 and kept in 9. Any of the writers must then give a new clip
        // in 0, a in 1, b in 2 and kept still in 9, which makes the four clips counted below.
        Fill({{0, "a"}});
        ASSERT_TRUE(test.write()) << test.name;
        const Units clips = Clips();
        EXPECT_EQ(clips.size(), 4u) << test.name;
        EXPECT_EQ(clips.at(1), "a") << test.name;
        EXPECT_EQ(clips.at(2), "b") << test.name;
        EXPECT_EQ(clips.at(9), "kept") << test.name;
    }
}

TEST_F(HistoryTest, SelectRotatesWithNothingLost)
{
    // Every case starts from e, d, c, b in units 0 to 3 and k in 7; a, the first of five writes,
    // has dropped off the end. Selecting unit 2 brings c to 0, moves e and d up one and leaves b
    // in 3. Selecting 7 copies k in, so there b drops off. Selecting 0 changes nothing, and a
    // refused unit leaves all as it was.
    struct Case {
        int unit;
        Units after;
        const char* error;  // empty: selected
    } cases[] = {
        {2, {{0, "c"}, {1, "e"}, {2, "d"}, {3, "b"}, {7, "k"}}, ""},
        {3, {{0, "b"}, {1, "e"}, {2, "d"}, {3, "c"}, {7, "k"}}, ""},
        {1, {{0, "d"}, {1, "e"}, {2, "c"}, {3, "b"}, {7, "k"}}, ""},
        {0, {{0, "e"}, {1, "d"}, {2, "c"}, {3, "b"}, {7, "k"}}, ""},
        {7, {{0, "k"}, {1, "e"}, {2, "d"}, {3, "c"}, {7, "k"}}, ""},
        {8, {{0, "e"}, {1, "d"}, {2, "c"}, {3, "b"}, {7, "k"}}, "unit 8 holds no clip"},
        {256, {{0, "e"}, {1, "d"}, {2, "c"}, {3, "b"}, {7, "k"}}, "not a unit number from 0 to 255: 256"},
    };
    for (const Case& test : cases) {
        ClearAll();
        Fill({{7, "k"}, {0, "a"}, {0, "b"}, {0, "c"}, {0, "d"}, {0, "e"}});
        std::string error;
        const std::optional<clip::ClipId> id = clip::SelectUnit(test.unit, error);
        EXPECT_EQ(error, test.error) << test.unit;
        EXPECT_EQ(id.has_value(), error.empty()) << test.unit;
        EXPECT_EQ(Clips(), test.after) << test.unit;
        if (id) {
            // The id returned is that of the clip now in unit 0, whichever unit it was selected
            // from.
            EXPECT_EQ(clip::CurrentClipId(0), *id) << test.unit;
        }
    }
}

// A clip put into the history above CLIPUNIT moves the clips from there up
// one unit, or replaces the clip it names while the unit still holds it;
// CLIPUNIT and the units outside the history are refused, nothing changed.
TEST_F(HistoryTest, InsertPutsAClipIntoTheHistoryAboveTheClipUnit)
{
    // Which id goes in as the clip to replace: none gives 0, Current the id the unit holds at that
    // moment, Moved the id it held before the last copy pushed that clip up a unit.
    enum class Replacing { None, Current, Moved };
    struct Case {
        int unit;
        // With a, b, c in units 0 to 2, inserting at 1 with Current overwrites b and c stays in 2.
        // With Moved the id is that of c, no longer in unit 1, so nothing is replaced and b and c
        // move up to 2 and 3. Unit 7 is refused even with its own current id, as it is outside the
        // history.
        Replacing replacing;
        Units after;
        bool inserted;
    } cases[] = {
        {1, Replacing::None, {{0, "a"}, {1, "new"}, {2, "b"}, {3, "c"}, {7, "k"}}, true},
        {1, Replacing::Current, {{0, "a"}, {1, "new"}, {2, "c"}, {7, "k"}}, true},
        {1, Replacing::Moved, {{0, "a"}, {1, "new"}, {2, "b"}, {3, "c"}, {7, "k"}}, true},
        {2, Replacing::None, {{0, "a"}, {1, "b"}, {2, "new"}, {3, "c"}, {7, "k"}}, true},
        {3, Replacing::None, {{0, "a"}, {1, "b"}, {2, "c"}, {3, "new"}, {7, "k"}}, true},
        {0, Replacing::None, {{0, "a"}, {1, "b"}, {2, "c"}, {7, "k"}}, false},
        {7, Replacing::Current, {{0, "a"}, {1, "b"}, {2, "c"}, {7, "k"}}, false},
        {4, Replacing::None, {{0, "a"}, {1, "b"}, {2, "c"}, {7, "k"}}, false},
    };
    for (const Case& test : cases) {
        ClearAll();
        Fill({{7, "k"}, {0, "c"}, {0, "b"}});
        // The unit's id before the last copy moved the history.
        const clip::ClipId moved = clip::CurrentClipId(test.unit).value_or(0);
        // This copy pushes b to unit 1 and c to 2, which makes the id taken above out of date for
        // the unit.
        Fill({{0, "a"}});
        const clip::ClipId replacing = test.replacing == Replacing::Current ? clip::CurrentClipId(test.unit).value_or(0)
                                       : test.replacing == Replacing::Moved ? moved
                                                                            : 0;
        std::string error;
        const std::optional<clip::ClipId> id = clip::InsertUnit(test.unit, BytesOf("new"), replacing, error);
        EXPECT_EQ(id.has_value(), test.inserted) << test.unit << " " << error;
        EXPECT_EQ(error.empty(), test.inserted) << test.unit;
        EXPECT_EQ(Clips(), test.after) << test.unit;
        if (id) {
            // The id belongs to the unit inserted into, not to unit 0 as after a select.
            EXPECT_EQ(clip::CurrentClipId(test.unit), *id) << test.unit;
        }
    }
}

// An insertion equal to an older entry moves that entry up to its place
// instead of adding it again, unless REPEATS=ADD; a clip produced in pieces
// goes in the same way, and one that stops half way changes nothing.
TEST_F(HistoryTest, AnInsertedRepeatMovesItsEntryAndAStreamedClipGoesInWholeOrNotAtAll)
{
    // The returned writer captures its own copy of the text, since the parameter is gone by the
    // time InsertUnitThrough calls it.
    const auto whole = [](std::string text) {
        return [text](const std::function<bool(clip::Bytes)>& sink) { return sink(BytesOf(text)); };
    };
    // The sink takes the first piece, then the writer reports failure whatever the sink answered.
    // The two bytes already handed over must not show up in any unit.
    const auto halfWay = [](const std::function<bool(clip::Bytes)>& sink) { return sink(BytesOf("ne")) && false; };
    struct Case {
        const char* name;
        // Every case writes its icon with CLIPUNIT and HISTORY spelled out, in place of the
        // fixture's setting, so no case depends on the one before it.
        std::vector<std::string> toolTypes;
        clip::UnitWriter write;
        Units after;
        bool stored = true;
    } cases[] = {
        {"a repeat of unit 2", {"CLIPUNIT=0", "HISTORY=4"}, whole("c"), {{0, "a"}, {1, "c"}, {2, "b"}, {7, "k"}}},
        {"a repeat of unit 1", {"CLIPUNIT=0", "HISTORY=4"}, whole("b"), {{0, "a"}, {1, "b"}, {2, "c"}, {7, "k"}}},
        {"REPEATS=ADD",
         {"CLIPUNIT=0", "HISTORY=4", "REPEATS=ADD"},
         whole("c"),
         {{0, "a"}, {1, "c"}, {2, "b"}, {3, "c"}, {7, "k"}}},
        {"pieces",
         {"CLIPUNIT=0", "HISTORY=4"},
         [](const std::function<bool(clip::Bytes)>& sink) {
             // An empty piece in the middle must be accepted and must not end the clip: "ne",
             // nothing and "w" are stored as "new". The && stops producing as soon as the sink
             // refuses a piece.
             return sink(BytesOf("ne")) && sink({}) && sink(BytesOf("w"));
         },
         {{0, "a"}, {1, "new"}, {2, "b"}, {3, "c"}, {7, "k"}}},
        {"half way", {"CLIPUNIT=0", "HISTORY=4"}, halfWay, {{0, "a"}, {1, "b"}, {2, "c"}, {7, "k"}}, false},
    };
    for (const Case& test : cases) {
        ASSERT_TRUE(historytest::WriteBridgeIcon(test.toolTypes)) << test.name;
        ClearAll();
        Fill({{7, "k"}, {0, "c"}, {0, "b"}, {0, "a"}});
        std::string error;
        // The writer goes to unit 1, with 0 for no clip to replace. From a, b, c a repeated c
        // gives a, c, b; with REPEATS=ADD the old c stays as well and gives a, c, b, c.
        const std::optional<clip::ClipId> id = clip::InsertUnitThrough(1, test.write, 0, error);
        EXPECT_EQ(id.has_value(), test.stored) << test.name << " " << error;
        EXPECT_EQ(Clips(), test.after) << test.name;
    }
}

TEST_F(HistoryTest, KeepTakesAnEntryOutOfTheHistory)
{
    // The start is c, b, a in units 0 to 2 and x in 4. A target of -1 takes the first free unit
    // above the history, here 5 because x occupies 4. The entries behind the kept one then move
    // down: with b gone from 1, a drops from 2 to 1. Refusals give no unit and leave every clip in
    // place.
    struct Case {
        int unit;
        int target;
        std::optional<int> keptIn;
        Units after;
        const char* error;
    } cases[] = {
        {1, -1, 5, {{0, "c"}, {1, "a"}, {4, "x"}, {5, "b"}}, ""},
        {0, 9, 9, {{0, "b"}, {1, "a"}, {4, "x"}, {9, "c"}}, ""},
        {1,
         4,
         {},
         {{0, "c"}, {1, "b"}, {2, "a"}, {4, "x"}},
         "unit 4 holds a clip already; clear it first or choose another unit"},
        {1,
         2,
         {},
         {{0, "c"}, {1, "b"}, {2, "a"}, {4, "x"}},
         "unit 2 is in the history (units 0-3); keep the clip in a unit above it"},
        {4,
         -1,
         {},
         {{0, "c"}, {1, "b"}, {2, "a"}, {4, "x"}},
         "unit 4 is not in the history (units 0-3); its clip stays where it is"},
        {3, -1, {}, {{0, "c"}, {1, "b"}, {2, "a"}, {4, "x"}}, "unit 3 holds no clip"},
    };
    for (const Case& test : cases) {
        ClearAll();
        Fill({{4, "x"}, {0, "a"}, {0, "b"}, {0, "c"}});
        std::string error;
        EXPECT_EQ(clip::KeepUnit(test.unit, test.target, error), test.keptIn) << test.unit;
        EXPECT_EQ(error, test.error) << test.unit;
        EXPECT_EQ(Clips(), test.after) << test.unit;
    }
}

TEST_F(HistoryTest, AKeptUnitSurvivesAHundredCopies)
{
    Fill({{0, "precious"}});
    std::string error;
    // With unit 4 free, it is the one chosen for target -1, being the first above units 0 to 3.
    ASSERT_EQ(clip::KeepUnit(0, -1, error), 4) << error;
    for (int copy = 0; copy < 100; ++copy)
        Fill({{0, "copy " + std::to_string(copy)}});
    const Units clips = Clips();
    EXPECT_EQ(clips.at(4), "precious");
    EXPECT_EQ(clips.at(0), "copy 99");
    EXPECT_EQ(clips.at(3), "copy 96");
    // Four history entries, copies 99 down to 96, and the kept clip; the other 96 copies have left
    // no files behind.
    EXPECT_EQ(clips.size(), 5u);
}

TEST_F(HistoryTest, ClearRemovesTheFileAndClosesTheGap)
{
    // The start is c, b, a in units 0 to 2 and k in 6. Clearing 1 moves a down from 2; clearing 6,
    // outside the history, moves nothing; clearing the empty unit 5 succeeds and changes nothing.
    struct Case {
        int unit;
        Units after;
    } cases[] = {
        {1, {{0, "c"}, {1, "a"}, {6, "k"}}},
        {0, {{0, "b"}, {1, "a"}, {6, "k"}}},
        {6, {{0, "c"}, {1, "b"}, {2, "a"}}},
        {5, {{0, "c"}, {1, "b"}, {2, "a"}, {6, "k"}}},
    };
    for (const Case& test : cases) {
        ClearAll();
        Fill({{6, "k"}, {0, "a"}, {0, "b"}, {0, "c"}});
        std::string error;
        EXPECT_TRUE(clip::ClearUnit(test.unit, error)) << error;
        EXPECT_EQ(Clips(), test.after) << test.unit;
    }
}

TEST_F(HistoryTest, ARangePastUnit255IsRefusedWithASentence)
{
    // Ten units from 250 would end at 259. Units 250 to 255 are six, the number the message
    // offers.
    ASSERT_TRUE(historytest::WriteHistory(250, 10));
    std::string problem;
    const clip::HistoryRange range = clip::CurrentHistory(problem);
    EXPECT_EQ(range.length, 0);
    EXPECT_EQ(problem, "CLIPUNIT=250 with HISTORY=10 reaches past unit 255, so no history is kept; make HISTORY at "
                       "most 6 in PROGDIR:vorbix-bridge.info");
    // 246 to 255 is exactly ten units, so the last unit number is still allowed. The same string
    // is passed again to check that a good range erases the earlier message.
    ASSERT_TRUE(historytest::WriteHistory(246, 10));
    EXPECT_EQ(clip::CurrentHistory(problem).length, 10);
    EXPECT_EQ(problem, "");
}

}  // namespace
