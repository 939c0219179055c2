// History in consecutive units: ShiftClipUnits moves each clip up one unit,
// drops the oldest, empties the first, and gives every changed unit a new
// clip id, so that readers and watchers see the change.
#include "platform/clipboard.h"
#include "platform/exec.h"
#include "platform/testing.h"

#include "dos_environment.h"
#include "test_bytes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using testbytes::ReadHostFile;

// Stores text as the unit's whole clip through the device; its clip id.
LONG Store(ULONG unitNumber, const std::string& text)
{
    MsgPort* port = CreateMsgPort();
    auto* request = reinterpret_cast<IOClipReq*>(CreateIORequest(port, sizeof(IOClipReq)));
    LONG id = 0;
    if (OpenDevice("clipboard.device", unitNumber, reinterpret_cast<IORequest*>(request), 0) == 0) {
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

class ClipHistory : public ::testing::Test {
protected:
    ClipHistory() { Testing_ResetClipboard(); }
    std::string FileOf(ULONG unit) const
    {
        return ReadHostFile(home.Path("home/.local/share/vorbix/clips/" + std::to_string(unit)));
    }
    dostest::ScratchHome home;
};

TEST_F(ClipHistory, ClipsMoveUpOneUnitAndTheOldestIsDropped)
{
    struct Case {
        const char* name;
        std::map<ULONG, std::string> before;
        ULONG unit;
        ULONG count;
        std::map<ULONG, std::string> after;  // every unit from 0 to 9 not named is empty
    } cases[] = {
        {"three of three", {{0, "a"}, {1, "b"}, {2, "c"}, {3, "x"}}, 0, 3, {{1, "a"}, {2, "b"}, {3, "x"}}},
        {"a gap moves as a gap", {{4, "a"}, {6, "c"}}, 4, 4, {{5, "a"}, {7, "c"}}},
        {"one unit is no history", {{0, "a"}, {1, "b"}}, 0, 1, {{0, "a"}, {1, "b"}}},
        {"none", {{0, "a"}}, 0, 0, {{0, "a"}}},
        {"history of two", {{2, "a"}, {3, "b"}}, 2, 2, {{3, "a"}}},
    };
    for (const Case& test : cases) {
        for (ULONG unit = 0; unit < 10; ++unit)
            Store(unit, "");
        for (const auto& [unit, text] : test.before)
            ASSERT_NE(Store(unit, text), 0);
        EXPECT_TRUE(ShiftClipUnits(test.unit, test.count)) << test.name;
        for (ULONG unit = 0; unit < 10; ++unit) {
            auto expected = test.after.find(unit);
            EXPECT_EQ(FileOf(unit), expected == test.after.end() ? "" : expected->second)
                << test.name << ", unit " << unit;
        }
    }
}

TEST_F(ClipHistory, ChangedUnitsGetNewIdsAndTheLastUnitCaps)
{
    ASSERT_NE(Store(254, "old"), 0);
    const LONG untouched = Store(253, "below");
    const LONG before = CurrentId(255);
    EXPECT_TRUE(ShiftClipUnits(254, 5));
    EXPECT_EQ(FileOf(255), "old");
    EXPECT_EQ(FileOf(254), "");
    EXPECT_GT(CurrentId(255), before);
    EXPECT_GT(CurrentId(254), CurrentId(253));
    EXPECT_EQ(CurrentId(253), untouched);
    EXPECT_FALSE(ShiftClipUnits(256, 2));
}

}  // namespace
