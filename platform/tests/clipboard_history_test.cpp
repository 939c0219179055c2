// The history the device keeps from CLIPUNIT: every new clip stored there
// moves the history's clips up one unit in the same step, nothing moves for
// an identical clip, a failed store or a range past unit 255, and a move cut
// short by a crash is completed or undone by the next user of the device.
#include "platform/clipboard.h"
#include "platform/dos.h"
#include "platform/exec.h"
#include "platform/testing.h"

#include "dos_environment.h"
#include "history_icon.h"
#include "test_bytes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testbytes::ReadHostFile;
using Units = std::map<ULONG, std::string>;

// Stores text as the unit's whole clip through the device; its clip id, 0
// when the store failed.
LONG Store(ULONG unitNumber, const std::string& text)
{
    // The port and request are freed on every path, and a unit that does not open leaves id at 0.
    // The write's result is not looked at: only a CMD_UPDATE that succeeds hands back the clip id.
    MsgPort* port = CreateMsgPort();
    auto* request = reinterpret_cast<IOClipReq*>(CreateIORequest(port, sizeof(IOClipReq)));
    LONG id = 0;
    if (OpenDevice("clipboard.device", unitNumber, reinterpret_cast<IORequest*>(request), 0) == 0) {
        // An io_ClipID of 0 with offset 0 begins a new clip. The write fills in the id, and
        // CMD_UPDATE on the same request ends that clip, so the request must not be cleared in
        // between.
        request->io_Command = CMD_WRITE;
        request->io_Data = const_cast<char*>(text.data());
        request->io_Length = static_cast<ULONG>(text.size());
        request->io_Offset = 0;
        request->io_ClipID = 0;
        DoIO(reinterpret_cast<IORequest*>(request));
        request->io_Command = CMD_UPDATE;
        if (DoIO(reinterpret_cast<IORequest*>(request)) == 0)
            id = request->io_ClipID;
        CloseDevice(reinterpret_cast<IORequest*>(request));
    }
    DeleteIORequest(reinterpret_cast<IORequest*>(request));
    DeleteMsgPort(port);
    return id;
}

// The id of the clip now in the unit, or -1 when the unit does not open. The OpenDevice in here is
// also what settles an interrupted move, and AMoveCutShortIsCompletedOrUndone calls it for that
// alone.
LONG CurrentId(ULONG unitNumber)
{
    MsgPort* port = CreateMsgPort();
    auto* request = reinterpret_cast<IOClipReq*>(CreateIORequest(port, sizeof(IOClipReq)));
    LONG id = -1;
    if (OpenDevice("clipboard.device", unitNumber, reinterpret_cast<IORequest*>(request), 0) == 0) {
        request->io_Command = CBD_CURRENTREADID;
        DoIO(reinterpret_cast<IORequest*>(request));
        id = request->io_ClipID;
        CloseDevice(reinterpret_cast<IORequest*>(request));
    }
    DeleteIORequest(reinterpret_cast<IORequest*>(request));
    DeleteMsgPort(port);
    return id;
}

// The home member is built before the constructor body runs and destroyed after the destructor
// body, so both clipboard resets happen while the scratch home exists.
class DeviceHistory : public ::testing::Test {
protected:
    DeviceHistory() { Testing_ResetClipboard(); }
    ~DeviceHistory() override { Testing_ResetClipboard(); }

    // Holds one file per unit, named by the unit's number.
    std::string ClipDirectory() const { return home.Path("home/.local/share/vorbix/clips"); }
    // Every unit file there is, by unit.
    Units Files() const
    {
        // Reads the directory itself and not the device, so looking at the result cannot set off a
        // move or a recovery. The directory must exist, since the iterator throws otherwise; Fill
        // creates it.
        Units units;
        for (const auto& entry : fs::directory_iterator(ClipDirectory()))
            if (entry.is_regular_file())
                units[std::stoul(entry.path().filename().string())] = ReadHostFile(entry.path().string());
        return units;
    }
    // Replaces all clips with the given ones. The old files are removed directly, then the new
    // clips go through the device so that each unit gets a clip id.
    void Fill(const Units& units)
    {
        fs::create_directories(ClipDirectory());
        for (const auto& entry : fs::directory_iterator(ClipDirectory()))
            fs::remove(entry.path());
        // The map yields units in ascending order, so CLIPUNIT, the lowest unit in the tables
        // here, is stored while it is still empty and moves nothing. Stored after the units above
        // it, it could shift them and spoil the starting state.
        for (const auto& [unit, text] : units)
            ASSERT_NE(Store(unit, text), 0);
    }

    dostest::ScratchHome home;
};

// HISTORY=3 from unit 0 covers units 0 to 2: c goes to 1, b to 2, a is dropped, and unit 3 lies
// outside. With CLIPUNIT=4 and HISTORY=4 the range is 4 to 7, so b goes to 5, the empty unit 5
// leaves 6 empty, and a goes to 7. The default of twenty ends at unit 19, so the clip in 19 is
// dropped and the one in 20 stays.
TEST_F(DeviceHistory, ANewClipInClipUnitMovesTheHistoryUp)
{
    struct Case {
        const char* name;
        std::vector<std::string> toolTypes;  // empty: no icon
        Units before;
        ULONG unit;
        // The whole directory afterwards, so a unit file that should not be there fails the case
        // too.
        Units after;
    } cases[] = {
        {"up one, the oldest dropped",
         {"CLIPUNIT=0", "HISTORY=3"},
         {{0, "c"}, {1, "b"}, {2, "a"}, {3, "kept"}},
         0,
         {{0, "new"}, {1, "c"}, {2, "b"}, {3, "kept"}}},
        {"a gap moves as a gap",
         {"CLIPUNIT=4", "HISTORY=4"},
         {{4, "b"}, {6, "a"}},
         4,
         {{4, "new"}, {5, "b"}, {7, "a"}}},
        {"the same clip again moves nothing",
         {"CLIPUNIT=0", "HISTORY=3"},
         {{0, "new"}, {1, "b"}},
         0,
         {{0, "new"}, {1, "b"}}},
        {"an empty clip unit is filled", {"CLIPUNIT=0", "HISTORY=3"}, {{1, "b"}}, 0, {{0, "new"}, {1, "b"}}},
        {"another unit moves nothing",
         {"CLIPUNIT=0", "HISTORY=3"},
         {{0, "c"}, {1, "b"}},
         5,
         {{0, "c"}, {1, "b"}, {5, "new"}}},
        {"no icon, no history", {}, {{0, "c"}, {1, "b"}}, 0, {{0, "new"}, {1, "b"}}},
        {"HISTORY=1 keeps one", {"CLIPUNIT=0", "HISTORY=1"}, {{0, "c"}}, 0, {{0, "new"}}},
        {"HISTORY=0 keeps none", {"CLIPUNIT=0", "HISTORY=0"}, {{0, "c"}, {1, "b"}}, 0, {{0, "new"}, {1, "b"}}},
        {"no HISTORY: twenty", {"CLIPUNIT=0"}, {{0, "c"}, {19, "t"}, {20, "k"}}, 0, {{0, "new"}, {1, "c"}, {20, "k"}}},
        {"up to unit 255", {"CLIPUNIT=254", "HISTORY=2"}, {{254, "b"}, {255, "a"}}, 254, {{254, "new"}, {255, "b"}}},
        {"past unit 255 refused",
         {"CLIPUNIT=250", "HISTORY=10"},
         {{250, "b"}, {251, "a"}},
         250,
         {{250, "new"}, {251, "a"}}},
    };
    for (const Case& test : cases) {
        // The cases share one home. Without this the case with no icon would run under the setting
        // of the case before it. Removing a missing file is no error.
        fs::remove(home.Path("home/.config/vorbix/vorbix-bridge.info"));
        if (!test.toolTypes.empty()) {
            ASSERT_TRUE(historytest::WriteBridgeIcon(test.toolTypes)) << test.name;
        }
        Fill(test.before);
        // The store must succeed even where no history is kept or the clip is already there; only
        // the moving differs between the cases.
        EXPECT_NE(Store(test.unit, "new"), 0) << test.name;
        EXPECT_EQ(Files(), test.after) << test.name;
    }
}

// Every writer stores through the device, so the device decides where a
// repeated copy goes.
TEST_F(DeviceHistory, ARepeatMovesItsEntryToTheTopUnlessTheSettingAddsIt)
{
    struct Case {
        const char* name;
        std::vector<std::string> toolTypes;
        // The search for a repeat ends with the range: under HISTORY=2 the text in unit 2 is not
        // found, so the copy counts as new, b moves to 1 and a is dropped.
        Units before;
        std::vector<std::string> copies;  // stored in CLIPUNIT one after another
        Units after;
    } cases[] = {
        {"copies alternating", {"CLIPUNIT=0", "HISTORY=5"}, {}, {"A", "B", "A", "B", "A", "A"}, {{0, "A"}, {1, "B"}}},
        {"from the middle, the units below it move up",
         {"CLIPUNIT=0", "HISTORY=4"},
         {{0, "c"}, {1, "b"}, {2, "a"}, {3, "z"}},
         {"b"},
         {{0, "b"}, {1, "c"}, {2, "a"}, {3, "z"}}},
        {"from the last unit, nothing dropped",
         {"CLIPUNIT=2", "HISTORY=3"},
         {{2, "c"}, {3, "b"}, {4, "a"}},
         {"a"},
         {{2, "a"}, {3, "c"}, {4, "b"}}},
        {"a kept unit is never touched",
         {"CLIPUNIT=0", "HISTORY=2"},
         {{0, "b"}, {1, "a"}, {2, "kept"}},
         {"kept"},
         {{0, "kept"}, {1, "b"}, {2, "kept"}}},
        {"a clip only starting like an entry is new",
         {"CLIPUNIT=0", "HISTORY=3"},
         {{0, "b"}, {1, "ab"}},
         {"a"},
         {{0, "a"}, {1, "b"}, {2, "ab"}}},
        {"REPEATS=ADD keeps every copy",
         {"CLIPUNIT=0", "HISTORY=5", "REPEATS=ADD"},
         {},
         {"A", "B", "A", "B", "A", "A"},
         {{0, "A"}, {1, "B"}, {2, "A"}, {3, "B"}, {4, "A"}}},
    };
    // Clips of one size told apart by their last byte only, past the blocks compared first.
    const std::string large(600 * 1024, 'x');
    // The table is copied into a vector so that a case built from the large string can be added.
    // Its third copy must match unit 1 and not unit 0, although all three clips have the same size
    // and differ in the final byte alone.
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.push_back({"clips of one size differing at their end",
                   {"CLIPUNIT=0", "HISTORY=5"},
                   {},
                   {large + "A", large + "B", large + "A"},
                   {{0, large + "A"}, {1, large + "B"}}});
    for (const Case& test : all) {
        ASSERT_TRUE(historytest::WriteBridgeIcon(test.toolTypes)) << test.name;
        Fill(test.before);
        // Skips the nine characters of "CLIPUNIT=", so "CLIPUNIT=2" gives 2. Each case must
        // therefore name CLIPUNIT as its first tool type.
        ULONG unit = std::stoul(test.toolTypes.front().substr(9));
        for (const std::string& copy : test.copies)
            EXPECT_NE(Store(unit, copy), 0) << test.name;
        EXPECT_EQ(Files(), test.after) << test.name;
    }
}

// The repeated "a" is found in unit 2, so c and b move into units 1 and 2 and z in unit 3 is not
// passed.
TEST_F(DeviceHistory, ARepeatIsANewClipInClipUnitAndTheUnitsItPassedAreMoved)
{
    ASSERT_TRUE(historytest::WriteHistory(0, 4));
    Fill({{0, "c"}, {1, "b"}, {2, "a"}, {3, "z"}});
    const LONG untouched = CurrentId(3);
    // The id "a" had in its old place. The id it gets in unit 0 must be greater: a repeat is a
    // fresh store and does not bring its old id along.
    const LONG before = CurrentId(2);
    const LONG id = Store(0, "a");
    EXPECT_EQ(CurrentId(0), id);
    EXPECT_GT(id, before);
    EXPECT_FALSE(ClipUnitMoved(0)) << "watchers report the repeat as the newest copy";
    EXPECT_TRUE(ClipUnitMoved(1));
    EXPECT_TRUE(ClipUnitMoved(2));
    EXPECT_EQ(CurrentId(3), untouched);
}

// The last unit is CLIPUNIT + HISTORY - 1 and may be 255 at most. 250 with 10 ends at 259 and is
// refused, leaving length 0 but the 10 asked for; 246 with 10 and 0 with 256 both end at 255. A
// HISTORY that is no number counts as twenty.
TEST_F(DeviceHistory, TheSettingSaysWhatIsRefused)
{
    struct Case {
        std::vector<std::string> toolTypes;
        ::ClipHistory expected;
    } cases[] = {
        {{"CLIPUNIT=250", "HISTORY=10"}, {250, 0, 10, TRUE, 0}},
        {{"CLIPUNIT=246", "HISTORY=10"}, {246, 10, 10, FALSE, 0}},
        {{"CLIPUNIT=0", "HISTORY=256"}, {0, 256, 256, FALSE, 0}},
        {{"CLIPUNIT=3", "HISTORY=many"}, {3, 20, 20, FALSE, 0}},
    };
    for (const Case& test : cases) {
        ASSERT_TRUE(historytest::WriteBridgeIcon(test.toolTypes));
        ::ClipHistory setting{};
        GetClipHistory(&setting);
        EXPECT_EQ(setting.ch_Unit, test.expected.ch_Unit) << test.toolTypes[1];
        EXPECT_EQ(setting.ch_Length, test.expected.ch_Length) << test.toolTypes[1];
        EXPECT_EQ(setting.ch_Asked, test.expected.ch_Asked) << test.toolTypes[1];
        EXPECT_EQ(setting.ch_Refused, test.expected.ch_Refused) << test.toolTypes[1];
        EXPECT_EQ(setting.ch_IconError, 0) << test.toolTypes[1];
    }
}

// An icon edited as text keeps no history, and says why rather than pass
// for a missing one.
TEST_F(DeviceHistory, AnIconThatDoesNotReadIsToldApartFromNoIcon)
{
    ::ClipHistory setting{};
    GetClipHistory(&setting);
    EXPECT_EQ(setting.ch_IconError, 0) << "no icon";
    // Plain text where an icon file is expected. Its HISTORY=40 must not take effect, nor the
    // default of twenty: the length is 0 and the error tells why.
    home.WriteFile("home/.config/vorbix/vorbix-bridge.info", "CLIPUNIT=0\nHISTORY=40\n");
    GetClipHistory(&setting);
    EXPECT_EQ(setting.ch_Length, 0u);
    EXPECT_EQ(setting.ch_IconError, ERROR_OBJECT_WRONG_TYPE);
}

// The range is units 0 to 2, so b moves to 1, a moves to 2, and unit 3 must keep both its clip and
// its id.
TEST_F(DeviceHistory, MovedUnitsGetNewIdsAndTheNewClipKeepsItsOwn)
{
    ASSERT_TRUE(historytest::WriteHistory(0, 3));
    Fill({{0, "b"}, {1, "a"}, {3, "kept"}});
    const LONG kept = CurrentId(3);
    // Unit 2 is still empty here. Both moved clips must end up with ids above this one, so a
    // reader that remembers an id sees the change.
    const LONG before = CurrentId(2);
    const LONG id = Store(0, "new");
    EXPECT_EQ(CurrentId(0), id);
    EXPECT_FALSE(ClipUnitMoved(0));
    for (ULONG unit : {1, 2}) {
        EXPECT_GT(CurrentId(unit), before) << unit;
        EXPECT_TRUE(ClipUnitMoved(unit)) << unit;
    }
    EXPECT_EQ(CurrentId(3), kept);
    EXPECT_FALSE(ClipUnitMoved(3));
}

TEST_F(DeviceHistory, AFailedStoreMovesNothing)
{
    ASSERT_TRUE(historytest::WriteHistory(0, 3));
    Fill({{0, "b"}, {1, "a"}});
    // Switched on only after Fill, whose own stores have to succeed. The check that follows is an
    // EXPECT, so the test always goes on to switch it off again.
    Testing_FailClipStorage(TRUE);
    EXPECT_EQ(Store(0, "new"), 0);
    Testing_FailClipStorage(FALSE);
    EXPECT_EQ(Files(), (Units{{0, "b"}, {1, "a"}}));
}

// A child process stores a clip or rotates and is killed after some renames
// of the move; the next opening of a unit completes the move, or undoes it
// when the new clip was lost with the process.
TEST_F(DeviceHistory, AMoveCutShortIsCompletedOrUndone)
{
    // With a history of four, "old" sits in the last unit. A completed shift drops it, while an
    // undone one has to bring it back from where it was set aside.
    const Units before = {{0, "c"}, {1, "b"}, {2, "a"}, {3, "old"}};
    struct Case {
        const char* name;
        bool rotate;
        // How many renames the child may do before it is killed. A shift here takes one to set
        // "old" aside and three to move a, b and c up, so 4 stops it just before the new clip
        // comes in.
        unsigned renames;
        bool loseNewClip;
        Units after;
    } cases[] = {
        {"shift, after setting the oldest aside", false, 1, false, {{0, "new"}, {1, "c"}, {2, "b"}, {3, "a"}}},
        {"shift, half-way", false, 3, false, {{0, "new"}, {1, "c"}, {2, "b"}, {3, "a"}}},
        {"shift, before the new clip", false, 4, false, {{0, "new"}, {1, "c"}, {2, "b"}, {3, "a"}}},
        {"shift, the new clip lost", false, 3, true, before},
        {"rotation, half-way", true, 2, false, {{0, "b"}, {1, "c"}, {2, "a"}, {3, "old"}}},
    };
    for (const Case& test : cases) {
        ASSERT_TRUE(historytest::WriteHistory(0, 4));
        Fill(before);
        // The move runs in a child because the kill ends the whole process. The parent lives on as
        // the next user of the device.
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            Testing_InterruptClipMoves(test.renames);
            if (test.rotate)
                RotateClipUnits(0, 1);
            else
                Store(0, "new");
            // Reached only when the move was not interrupted. _exit skips destructors and exit
            // handlers, so the child cannot tear down the scratch home the parent still uses.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Makes sure the child was really killed. A child that finished its move would leave the
        // same files as a completed recovery and prove nothing.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << test.name;
        // The new clip waits in the staging directory under a name beginning with "0." for unit 0;
        // rfind with position 0 tests for that prefix. With the file gone the shift cannot be
        // completed and must be undone.
        if (test.loseNewClip)
            for (const auto& entry : fs::directory_iterator(home.Path("home/.local/share/vorbix/staging")))
                if (entry.path().filename().string().rfind("0.", 0) == 0)
                    fs::remove(entry.path());
        // Called only to open the unit, which settles the move. Files() reads the directory alone
        // and would show the half-done state.
        CurrentId(0);
        EXPECT_EQ(Files(), test.after) << test.name;
        EXPECT_FALSE(fs::exists(home.Path("run/clipboard/moves"))) << test.name;
    }
}

}  // namespace
