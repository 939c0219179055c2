// ClipFuncs unit I/O: opening units, the bytes and commands of a text clip,
// reading text clips chunk by chunk, data blocks, finishing reads, and the
// error texts.
#include "ClipFuncs.h"

#include <platform/exec.h>
#include <platform/testing.h>

#include "dos_environment.h"
#include "test_bytes.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

using Bytes = std::string;
using namespace testbytes;

// Store puts raw bytes into a unit through the device commands and UnitFile reads the unit's host
// file back, so a test can check one side of the library without trusting its other side. The
// member home is built before the constructor body and destroyed after the destructor body, so
// both resets run while the scratch home exists.
class ClipFuncsUnit : public ::testing::Test {
protected:
    ClipFuncsUnit() { Testing_ResetClipboard(); }
    ~ClipFuncsUnit() override
    {
        Testing_ResetClipboard();
        Testing_ResetExec();
    }

    Bytes UnitFile(LONG unit) const
    {
        return ReadHostFile(home.Path("home/.local/share/vorbix/clips/" + std::to_string(unit)));
    }
    // Sends the bytes as they are instead of going through CBWriteFTXT, so that tests can store
    // malformed clips. It sets no offset and relies on CBOpen handing out a request at 0. A failed
    // ASSERT here leaves Store but not the calling test.
    void Store(LONG unit, const Bytes& clip)
    {
        IOClipReq* handle = CBOpen(unit);
        ASSERT_NE(handle, nullptr);
        handle->io_Command = CMD_WRITE;
        handle->io_Data = const_cast<char*>(clip.data());
        handle->io_Length = static_cast<ULONG>(clip.size());
        DoIO(reinterpret_cast<IORequest*>(handle));
        EXPECT_EQ(CBUpdate(handle), 1);
        CBClose(handle);
    }
    // The commands run, with the length of each read and write.
    static std::vector<std::pair<UWORD, ULONG>> Commands()
    {
        std::vector<std::pair<UWORD, ULONG>> commands;
        // An update carries no data, so it is listed with length 0 whatever length its record
        // holds.
        for (const Testing_ClipCommand& command : Testing_ClipCommands())
            commands.emplace_back(command.command, command.command == CMD_UPDATE ? 0 : command.length);
        return commands;
    }

    dostest::ScratchHome home;
};

TEST_F(ClipFuncsUnit, CBOpenTakesUnitsZeroTo255AndLeavesNothingBehindOnRefusal)
{
    // Taken before the first open, so the comparison at the end covers the units opened and closed
    // as well as the refused ones.
    long before = Testing_OutstandingAllocations();
    for (LONG unit : {0, 255}) {
        IOClipReq* handle = CBOpen(unit);
        ASSERT_NE(handle, nullptr) << unit;
        EXPECT_EQ(handle->io_Offset, 0u);
        EXPECT_EQ(handle->io_ClipID, 0);
        EXPECT_EQ(handle->io_Actual, 0u);
        CBClose(handle);
    }
    for (LONG unit : {256, -1, INT_MIN})
        EXPECT_EQ(CBOpen(unit), nullptr) << unit;
    Testing_FailAllocation(2);  // the request, after the port
    EXPECT_EQ(CBOpen(1), nullptr);
    Testing_FailAllocation(0);
    CBClose(nullptr);
    EXPECT_EQ(Testing_OutstandingAllocations(), before);
}

TEST_F(ClipFuncsUnit, CBWriteFTXTWritesTheTextClipLayoutInItsCommands)
{
    const std::pair<UWORD, ULONG> word{CMD_WRITE, 4};
    // Five writes of 4 bytes make the 20-byte header: FORM, its size, FTXT, CHRS and the text's
    // length.
    const std::vector<std::pair<UWORD, ULONG>> header(5, word);
    // The FORM size is 12 (FTXT, CHRS and the length) plus the text padded to even, while the CHRS
    // length leaves the pad out: "abc" gives 12 + 3 + 1 = 16 and a CHRS length of 3. An empty or
    // null text still sends a write of 0 bytes. The literals are split because a, b and c would
    // otherwise be read as further digits of the hex escape.
    struct Case {
        const char* text;
        Bytes clip;
        std::vector<std::pair<UWORD, ULONG>> after;
    } cases[] = {
        {"abc",
         Bytes("FORM\0\0\0\x10"
               "FTXTCHRS\0\0\0\x03"
               "abc\0",
               24),
         {{CMD_WRITE, 3}, {CMD_WRITE, 1}, {CMD_UPDATE, 0}}},
        {"ab",
         Bytes("FORM\0\0\0\x0e"
               "FTXTCHRS\0\0\0\x02"
               "ab",
               22),
         {{CMD_WRITE, 2}, {CMD_UPDATE, 0}}},
        {"",
         Bytes("FORM\0\0\0\x0c"
               "FTXTCHRS\0\0\0\0",
               20),
         {{CMD_WRITE, 0}, {CMD_UPDATE, 0}}},
        {nullptr,
         Bytes("FORM\0\0\0\x0c"
               "FTXTCHRS\0\0\0\0",
               20),
         {{CMD_WRITE, 0}, {CMD_UPDATE, 0}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text ? test.text : "(null)");
        IOClipReq* handle = CBOpen(6);
        handle->io_Offset = 77;  // a write always starts a new clip at 0
        // Started after the open and stopped before the close, so that the list holds just what
        // CBWriteFTXT sends. Turning the record on has to begin an empty list, as every case
        // compares the whole of it.
        Testing_RecordClipCommands(TRUE);
        EXPECT_EQ(CBWriteFTXT(handle, test.text), 1);
        Testing_RecordClipCommands(FALSE);
        CBClose(handle);
        std::vector<std::pair<UWORD, ULONG>> expected = header;
        expected.insert(expected.end(), test.after.begin(), test.after.end());
        EXPECT_EQ(Commands(), expected);
        EXPECT_EQ(UnitFile(6), test.clip);
    }
}

TEST_F(ClipFuncsUnit, AFailedHeaderSendsNothingMoreAndKeepsTheUnit)
{
    Store(8, Chunk("FORM", "FTXT" + Chunk("CHRS", "old")));
    Bytes before = UnitFile(8);
    IOClipReq* handle = CBOpen(8);
    Testing_FailClipStorage(TRUE);
    Testing_RecordClipCommands(TRUE);
    EXPECT_EQ(CBWriteFTXT(handle, "new text"), 0);
    Testing_RecordClipCommands(FALSE);
    // The first word fails, so neither the other header words nor the text may follow. An update
    // would end the write as if the clip were whole.
    EXPECT_EQ(Commands(), (std::vector<std::pair<UWORD, ULONG>>{{CMD_WRITE, 4}})) << "no update after the header";
    // The header writer reports failure as -1, whereas CBWriteFTXT reports it as 0.
    EXPECT_EQ(WriteFTXTHeader(handle, 3), -1);
    Testing_FailClipStorage(FALSE);
    CBClose(handle);
    EXPECT_EQ(UnitFile(8), before);
    EXPECT_EQ(CBUpdate(nullptr), 0);
}

TEST_F(ClipFuncsUnit, CBQueryFTXTAcceptsOnlyAFormFtxtHeader)
{
    // The FORM size is not compared with the clip, so 999 is accepted. The short clip's literal
    // ends at its first NUL when it becomes a string, so the unit gets the four bytes FORM.
    struct Case {
        const char* name;
        Bytes clip;
        LONG answer;
    } cases[] = {
        {"text clip", Chunk("FORM", "FTXT" + Chunk("CHRS", "hi")), 1},
        {"wrong FORM size", Bytes("FORM") + Long(999) + "FTXT" + Chunk("CHRS", "hi"), 1},
        {"picture clip", Chunk("FORM", "ILBM" + Chunk("BODY", "....")), 0},
        {"clip shorter than 12 bytes", "FORM\0\0\0\x04", 0},
        {"empty unit", "", 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Store(10, test.clip);
        IOClipReq* handle = CBOpen(10);
        EXPECT_EQ(CBQueryFTXT(handle), test.answer);
        // After a yes the caller owns an open read and must finish it. After a no the query has
        // already finished it, which is why the check of io_Actual below holds on both paths.
        if (test.answer) {
            EXPECT_EQ(handle->io_Offset, 12u) << "the read stays open before the first chunk";
            CBReadDone(handle);
        }
        EXPECT_EQ(handle->io_Actual, 0u) << "the read is finished";
        CBClose(handle);
    }
}

TEST_F(ClipFuncsUnit, CBReadCHRSSkipsOtherChunksAndStopsAtTheEndOrAnEmptyChunk)
{
    // In the wrapping case the XTRA data begins at 12 + 8 = 20, and 20 + 0xfffffff0 is 4 in 32
    // bits, so an unchecked skip would send the scan back into the FORM header.
    struct Case {
        const char* name;
        Bytes chunks;
        std::vector<Bytes> texts;
    } cases[] = {
        {"5-byte chunk before the text", Chunk("XTRA", "12345") + Chunk("CHRS", "text"), {"text"}},
        {"two texts, odd then even",
         Chunk("CHRS", "odd") + Chunk("FONS", "f") + Chunk("CHRS", "even"),
         {"odd", "even"}},
        {"an empty text ends the scan", Chunk("CHRS", "") + Chunk("CHRS", "unseen"), {}},
        {"no text at all", Chunk("FONS", "font"), {}},
        {"a size that would wrap the offset", Bytes("XTRA") + Long(0xfffffff0) + Chunk("CHRS", "x"), {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Store(12, Chunk("FORM", "FTXT" + test.chunks));
        IOClipReq* handle = CBOpen(12);
        ASSERT_EQ(CBQueryFTXT(handle), 1);
        std::vector<Bytes> texts;
        ULONG length = 0;
        // Starts at offset 12, where the query left the read. A null block ends the loop and must
        // also set length to 0 and finish the read, so no CBReadDone follows.
        while (UBYTE* block = CBReadCHRSLength(handle, &length)) {
            texts.emplace_back(reinterpret_cast<char*>(block), length);
            if (length & 1) {
                EXPECT_EQ(block[length], 0) << "the pad byte comes with the block";
            }
            CBFreeBuf(block);
        }
        EXPECT_EQ(length, 0u);
        EXPECT_EQ(texts, test.texts);
        EXPECT_EQ(handle->io_Actual, 0u) << "the read is finished";
        CBClose(handle);
    }
    Store(12, Chunk("FORM", "FTXT" + Chunk("CHRS", "plain")));
    IOClipReq* handle = CBOpen(12);
    CBQueryFTXT(handle);
    UBYTE* block = CBReadCHRS(handle);
    ASSERT_NE(block, nullptr);
    // Without a length the caller depends on the zero after the text: "plain" has 5 bytes and the
    // sixth is the pad.
    EXPECT_EQ(Bytes(reinterpret_cast<char*>(block), 6), Bytes("plain\0", 6));
    CBFreeBuf(block);
    // One text was taken and the scan did not reach its end, so the read is still open and has to
    // be finished here.
    CBReadDone(handle);
    CBClose(handle);
}

TEST_F(ClipFuncsUnit, FillCBDataGivesAnEvenClearedBlock)
{
    Store(14, "0123456789abc");
    IOClipReq* handle = CBOpen(14);
    // The clip has 13 bytes, so 3 remain from offset 10 although 5 are asked for. io_Actual tells
    // the true count, and the byte after the data must be 0.
    handle->io_Offset = 10;
    UBYTE* block = FillCBData(handle, 5);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(handle->io_Actual, 3u);
    EXPECT_EQ(Bytes(reinterpret_cast<char*>(block), 4), Bytes("abc\0", 4)) << "3 bytes left in the clip";
    CBFreeBuf(block);
    CBFreeBuf(nullptr);

    Testing_FailAllocation(1);
    EXPECT_EQ(FillCBData(handle, 4), nullptr);
    // Rounding this length up to even would wrap to 0 in 32 bits, so the answer must be null and
    // not a tiny block.
    EXPECT_EQ(FillCBData(handle, 0xffffffff), nullptr);
    CBReadDone(handle);
    CBClose(handle);
}

TEST_F(ClipFuncsUnit, ASizeTheClipDoesNotHoldCostsNoMemory)
{
    // The claimed length may exceed what is stored, and the text returned is what is really there.
    // With nothing after the claim the block is still not null and its length is 0, unlike a chunk
    // that declares length 0, which ends the scan.
    struct Case {
        const char* name;
        Bytes clip;
        Bytes text;
    } cases[] = {
        {"text claims 0xFFFFFFF0", Bytes("FORM") + Long(0x1a) + "FTXTCHRS" + Long(0xfffffff0) + "hello!", "hello!"},
        {"text claims 0x40000000", Bytes("FORM") + Long(0x1a) + "FTXTCHRS" + Long(0x40000000) + "hello!", "hello!"},
        {"text claims one byte more", Bytes("FORM") + Long(0x1a) + "FTXTCHRS" + Long(7) + "hello!", "hello!"},
        {"claim past a long text", Bytes("FORM") + Long(0x1a) + "FTXTCHRS" + Long(0x7fffffff) + Bytes(3000, 't'),
         Bytes(3000, 't')},
        {"nothing after the claim", Bytes("FORM") + Long(0x1a) + "FTXTCHRS" + Long(0xfffffff0), ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Store(0, test.clip);
        IOClipReq* handle = CBOpen(0);
        // Clears the allocation mark after the open, so that it covers the query and the read.
        // Without it the 20-byte last case would be measured against the mark of the 3020-byte
        // case before it.
        Testing_ResetExec();
        ASSERT_EQ(CBQueryFTXT(handle), 1);
        ULONG length = 0;
        UBYTE* block = CBReadCHRSLength(handle, &length);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(Bytes(reinterpret_cast<char*>(block), length), test.text);
        CBFreeBuf(block);
        CBReadDone(handle);
        CBClose(handle);
        EXPECT_LE(Testing_LargestAllocation(), test.clip.size()) << "no block beyond what the unit holds";
    }

    // Read in pieces, the blocks are as large as the pieces.
    Store(0, Bytes(5000, 'p'));
    IOClipReq* handle = CBOpen(0);
    Testing_ResetExec();
    Bytes read;
    for (;;) {
        UBYTE* block = FillCBData(handle, 2048);
        ASSERT_NE(block, nullptr);
        ULONG actual = handle->io_Actual;
        read.append(reinterpret_cast<char*>(block), actual);
        CBFreeBuf(block);
        // A short read marks the end: 5000 bytes come as 2048, 2048 and 904.
        if (actual < 2048)
            break;
    }
    EXPECT_EQ(read, Bytes(5000, 'p'));
    EXPECT_LE(Testing_LargestAllocation(), 2048u);
    CBReadDone(handle);
    CBClose(handle);
}

TEST_F(ClipFuncsUnit, CBReadDoneRunsNoCommandAfterAReadOfZeroBytes)
{
    Store(16, Bytes(1000, 'r'));
    IOClipReq* handle = CBOpen(16);
    char word[4];
    // Reads one word directly, which leaves a read in progress for CBReadDone to finish.
    handle->io_Command = CMD_READ;
    handle->io_Data = word;
    handle->io_Length = 4;
    DoIO(reinterpret_cast<IORequest*>(handle));
    Testing_RecordClipCommands(TRUE);
    CBReadDone(handle);
    // 996 is 3 * 254 + 234, and the fifth read, which returns nothing, tells the device that the
    // read is over.
    EXPECT_EQ(Commands().size(), 5u) << "996 bytes left: four reads of 254 bytes and the empty one";
    // Begins a new list, so the five reads above are not counted again. io_Actual is now 0, which
    // tells the second CBReadDone that nothing is left to finish.
    Testing_RecordClipCommands(TRUE);
    CBReadDone(handle);
    EXPECT_EQ(Commands().size(), 0u);
    Testing_RecordClipCommands(FALSE);
    CBClose(handle);
}

TEST_F(ClipFuncsUnit, CurrentIdsFollowTheWrites)
{
    IOClipReq* writer = CBOpen(18);
    // A second request on the same unit, so the ids it finds come from the unit and not from the
    // writer's own request.
    IOClipReq* watcher = CBOpen(18);
    CBWriteFTXT(writer, "one");
    LONG first = writer->io_ClipID;
    EXPECT_EQ(FindCurrentWriteID(watcher), first);
    EXPECT_EQ(FindCurrentReadID(watcher), first);
    CBWriteFTXT(writer, "two");
    // Asks for a larger id, not for the next number.
    EXPECT_GT(FindCurrentWriteID(watcher), first);
    CBClose(writer);
    CBClose(watcher);
}

TEST_F(ClipFuncsUnit, ErrorTextsForTheIffCodesAndOneForAnyOther)
{
    // The texts belong to the codes -1 to -12. The codes just outside that range and INT_MIN,
    // whose negation does not fit in 32 bits, must get the fallback text.
    struct Case {
        LONG code;
        const char* text;
    } cases[] = {
        {-1, "End of file (not an error)."},
        {-2, "End of context (not an error)."},
        {-5, "Stream read error."},
        {-6, "Stream write error."},
        {-10, "Not an IFF file."},
        {-12, "Return to client.  You should never see this."},
        {0, "Unknown error."},
        {1, "Unknown error."},
        {-13, "Unknown error."},
        {INT_MIN, "Unknown error."},
    };
    for (const Case& test : cases)
        EXPECT_STREQ(CBGetIFFError(test.code), test.text) << test.code;
    // Code -n has its text at index n - 1, so index 10 belongs to code -11.
    EXPECT_STREQ(CBErrMsgs[10], "Required call-back hook missing.");
}

}  // namespace
