// ClipFuncs copies between files and units: byte for byte in 512-byte
// commands, refusals that leave the unit alone, clips moving between
// processes, and concurrent writers whose clips a reader only sees whole.
#include "ClipFuncs.h"

#include <platform/exec.h>
#include <platform/testing.h>

#include "dos_environment.h"
#include "test_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::string;
using namespace testbytes;

// Drives the whole-clip copies FTXTFileToClip, ILBMFileToClip and ClipToFile against a throwaway
// home directory, resetting the clipboard before and after a test so that units start out empty. A
// test puts bytes into a host file or a unit, runs a copy, and compares the result with the clip
// file the unit keeps on disk, read without going through the library. Where it matters which
// commands reached the unit, recording is switched on just around the call, so that setup writes
// stay out of the list. The last tests fork: children write and leave through _exit while the
// parent reads the same unit.
class ClipFuncsCopy : public ::testing::Test {
protected:
    ClipFuncsCopy() { Testing_ResetClipboard(); }
    ~ClipFuncsCopy() override { Testing_ResetClipboard(); }

    std::string File(const std::string& name, const Bytes& bytes)
    {
        home.WriteFile(name, bytes);
        return home.Path(name);
    }
    // Reads the unit's stored clip straight from the host file, so a mistake in the library's own
    // reading cannot hide one in its writing.
    Bytes Unit(LONG unit) const
    {
        return ReadHostFile(home.Path("home/.local/share/vorbix/clips/" + std::to_string(unit)));
    }

    // As a member it is built before the constructor's body runs and destroyed after the
    // destructor's, so both clipboard resets happen while the scratch home is alive.
    dostest::ScratchHome home;
};

TEST_F(ClipFuncsCopy, FTXTFileGoesIntoTheUnitIn512ByteCommands)
{
    // The clip adds 20 bytes before the text: FORM, its size, FTXT, CHRS and the text length. 1280
    // + 20 = 1300 bytes, which splits into 512 + 512 + 276, so the last command must be a short
    // one.
    Bytes text(1300 - 20, 't');
    std::string path = File("text.iff", TextClip(text));
    Testing_RecordClipCommands(TRUE);
    EXPECT_EQ(FTXTFileToClip(path.c_str(), 3), 0);
    Testing_RecordClipCommands(FALSE);
    std::vector<std::pair<UWORD, ULONG>> commands;
    // Only writes have their length compared; an update is entered as 0, so the test makes no
    // demand on the length it carries.
    for (const Testing_ClipCommand& command : Testing_ClipCommands())
        commands.emplace_back(command.command, command.command == CMD_WRITE ? command.length : 0);
    EXPECT_EQ(commands, (std::vector<std::pair<UWORD, ULONG>>{
                            {CMD_WRITE, 512}, {CMD_WRITE, 512}, {CMD_WRITE, 276}, {CMD_UPDATE, 0}}));
    EXPECT_EQ(Unit(3), TextClip(text));
}

TEST_F(ClipFuncsCopy, RefusedFilesLeaveTheUnitAsItWas)
{
    const Bytes old = TextClip("the old clip");
    struct Case {
        const char* name;
        LONG (*copy)(const char*, LONG);
        std::string path;
        LONG unit;
        LONG result;
    } cases[] = {
        {"plain text", FTXTFileToClip, File("plain.txt", "Dear diary, today I copied a file."), 4, -10},
        {"FTXT whose first chunk is a font", FTXTFileToClip,
         File("fons.iff", "FORM" + Long(22) + "FTXTFONS" + Long(2) + "ab" + "CHRS" + Long(2) + "cd"), 4, -10},
        {"12-byte FTXT header only", FTXTFileToClip, File("short.iff", "FORM" + Long(4) + "FTXT"), 4, -10},
        {"a text file for the picture copy", ILBMFileToClip, File("clip.iff", TextClip("text")), 4, -10},
        {"a file that does not exist", FTXTFileToClip, home.Path("missing.iff"), 4, -5},
        {"unit 256", FTXTFileToClip, File("good.iff", TextClip("good")), 256, -6},
        {"unit -1", ILBMFileToClip, File("good.iff", TextClip("good")), -1, -6},
    };
    // Unit 4 needs a known clip first, or "left alone" could not be told from "emptied". The
    // handle is closed before recording starts, so these commands are not counted below.
    IOClipReq* handle = CBOpen(4);
    CBWriteFTXT(handle, "the old clip");
    CBClose(handle);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Testing_RecordClipCommands(TRUE);
        EXPECT_EQ(test.copy(test.path.c_str(), test.unit), test.result);
        Testing_RecordClipCommands(FALSE);
        EXPECT_TRUE(Testing_ClipCommands().empty()) << "nothing was sent to the unit";
        EXPECT_EQ(Unit(4), old);
    }
}

TEST_F(ClipFuncsCopy, PicturesAndClipsCopyByteForByte)
{
    const char* corpus = std::getenv("VORBIX_CORPUS_DIR");
    // Has to come before the table, because building a std::string from a null pointer is
    // undefined. Without the variable the test fails rather than being skipped.
    ASSERT_NE(corpus, nullptr);
    struct Case {
        const char* name;
        std::string path;
        LONG (*copy)(const char*, LONG);
    } cases[] = {
        {"a real picture", std::string(corpus) + "/ilbm/gradient.iff", ILBMFileToClip},
        {"12 bytes, FORM ILBM", File("tiny.iff", "FORM" + Long(77) + "ILBM"), ILBMFileToClip},
        {"a real Latin-1 text", std::string(corpus) + "/ftxt/ftxt-latin1.iff", FTXTFileToClip},
        {"the text clip of abc", File("abc.iff", TextClip("abc")), FTXTFileToClip},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Bytes original = ReadHostFile(test.path);
        // Unit 5 and the file "copy" are used again by the next case, so a shorter clip that left
        // the tail of its predecessor behind would fail the comparisons.
        EXPECT_EQ(test.copy(test.path.c_str(), 5), 0);
        EXPECT_EQ(Unit(5), original);
        std::string copy = home.Path("copy");
        EXPECT_EQ(ClipToFile(5, copy.c_str()), 0);
        EXPECT_EQ(ReadHostFile(copy), original);
    }
}

TEST_F(ClipFuncsCopy, EmptyFilesEmptyUnitsAndFilesLongerThanTheClip)
{
    std::string empty = File("empty", "");
    Testing_RecordClipCommands(TRUE);
    // An empty file is accepted, unlike the 12-byte header refused with -10 above. With no bytes
    // to send there is no CMD_WRITE, just the CMD_UPDATE that ends the clip.
    EXPECT_EQ(FTXTFileToClip(empty.c_str(), 6), 0);
    Testing_RecordClipCommands(FALSE);
    ASSERT_EQ(Testing_ClipCommands().size(), 1u);
    EXPECT_EQ(Testing_ClipCommands()[0].command, CMD_UPDATE);

    // 5000 old bytes make a missing truncation visible: the empty unit has to leave an empty file,
    // not 5000 times x.
    std::string target = File("target", Bytes(5000, 'x'));
    EXPECT_EQ(ClipToFile(6, target.c_str()), 0) << "an empty unit";
    EXPECT_EQ(ReadHostFile(target), "");

    IOClipReq* handle = CBOpen(6);
    CBWriteFTXT(handle, "abc");
    CBClose(handle);
    // Filled again because the previous copy emptied it. The clip is 20 bytes of headers, 3 of
    // text and 1 pad byte for the odd length, 24 in all.
    File("target", Bytes(5000, 'x'));
    EXPECT_EQ(ClipToFile(6, target.c_str()), 0);
    EXPECT_EQ(ReadHostFile(target), TextClip("abc")) << "exactly the 24 bytes of the clip";

    // Switching recording on must also start a fresh list; the CMD_UPDATE recorded at the top of
    // this test would otherwise fail the check for an empty one.
    Testing_RecordClipCommands(TRUE);
    EXPECT_EQ(ClipToFile(6, home.Path("no/such/dir/file").c_str()), -1);
    EXPECT_EQ(ClipToFile(300, target.c_str()), -2);
    Testing_RecordClipCommands(FALSE);
    EXPECT_TRUE(Testing_ClipCommands().empty()) << "the unit was not opened";
}

TEST_F(ClipFuncsCopy, AFailingUnitReportsTheUpdateErrorAndKeepsTheOldClip)
{
    IOClipReq* handle = CBOpen(7);
    CBWriteFTXT(handle, "safe");
    CBClose(handle);
    std::string path = File("big.iff", TextClip(Bytes(300000, 'b')));
    Testing_FailClipStorage(TRUE);
    // The result is kept in a variable so that storage works again before anything is checked. The
    // exact code is left open: it must be negative and translate to the write error.
    LONG result = FTXTFileToClip(path.c_str(), 7);
    Testing_FailClipStorage(FALSE);
    EXPECT_LT(result, 0);
    EXPECT_STREQ(CBGetIFFError(result), "Stream write error.");
    EXPECT_EQ(Unit(7), TextClip("safe"));
}

TEST_F(ClipFuncsCopy, AClipWrittenByAnotherProcessReadsBackIdentically)
{
    Bytes text;
    // The i / 7 term keeps 512-byte blocks from repeating: byte 0 is 0, while byte 512 is 15872 +
    // 73, whose low byte is 73. Blocks lost or swapped on the way would therefore show.
    for (int i = 0; i < 70000; ++i)
        text += static_cast<char>(i * 31 + i / 7);
    std::string source = File("source.iff", TextClip(text));
    pid_t child = fork();
    // _exit skips destructors, so the child does not run the fixture's clipboard reset or tear
    // down the scratch home the parent still needs.
    if (child == 0)
        _exit(FTXTFileToClip(source.c_str(), 8) == 0 ? 0 : 1);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::string copy = home.Path("copy.iff");
    EXPECT_EQ(ClipToFile(8, copy.c_str()), 0);
    EXPECT_EQ(ReadHostFile(copy), TextClip(text));
}

// The text a writer puts into clip number i: its letter, as many times as
// the number says, so a reader can tell a whole clip from a mixed one.
Bytes ClipText(char letter, int i) { return Bytes(static_cast<size_t>(1 + (i * 37) % 1500), letter); }

// Accepts a clip only if it is exactly what TextClip builds from one run of a's or b's. A mix of
// both writers fails the run test; a wrong FORM size, missing pad byte or extra tail fails the
// final comparison.
bool IsWholeClip(const Bytes& clip)
{
    // Guards the header bytes read below, and substr, which throws when its start lies past the
    // end.
    if (clip.size() < 20)
        return false;
    // The CHRS length sits big-endian at offsets 16 to 19. The casts to unsigned char keep bytes
    // above 127 from being sign-extended into the higher bits.
    size_t length = static_cast<size_t>(static_cast<unsigned char>(clip[16])) << 24 |
                    static_cast<size_t>(static_cast<unsigned char>(clip[17])) << 16 |
                    static_cast<size_t>(static_cast<unsigned char>(clip[18])) << 8 |
                    static_cast<unsigned char>(clip[19]);
    // ClipText yields 1 to 1500 letters, so a length outside that range cannot come from a writer.
    if (length == 0 || length > 1500)
        return false;
    Bytes text = clip.substr(20, length);
    return text == Bytes(length, text[0]) && (text[0] == 'a' || text[0] == 'b') && clip == TextClip(text);
}

TEST_F(ClipFuncsCopy, TwoWritersAndAReaderOnOneUnitOnlyEverSeeWholeClips)
{
    // Gives the reader something to find before the writers get going; an empty unit would count
    // as a broken clip.
    IOClipReq* first = CBOpen(9);
    CBWriteFTXT(first, "a");
    CBClose(first);
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = fork();
        if (writers[w] == 0) {
            // Opened after the fork, so each writer has a handle of its own instead of sharing one
            // made by the parent.
            IOClipReq* handle = CBOpen(9);
            int failures = 0;
            for (int i = 0; i < 1000; ++i)
                failures += CBWriteFTXT(handle, ClipText(w == 0 ? 'a' : 'b', i).c_str()) == 1 ? 0 : 1;
            CBClose(handle);
            _exit(failures == 0 ? 0 : 1);
        }
    }
    int running = 2, reads = 0, broken = 0;
    Bytes buffer(512, '\0');
    while (running > 0 || reads == 0) {
        IOClipReq* handle = CBOpen(9);
        ASSERT_NE(handle, nullptr);
        Bytes clip;
        // One clip takes several commands, which is where a writer could cut in: 1500 letters make
        // 1520 bytes, read as 512, 512, 496 and then 0. The offset is left to the device, which
        // moves it on after a read.
        do {
            handle->io_Command = CMD_READ;
            handle->io_Data = buffer.data();
            handle->io_Length = 512;
            DoIO(reinterpret_cast<IORequest*>(handle));
            clip.append(buffer.data(), handle->io_Actual);
        } while (handle->io_Actual != 0);
        CBClose(handle);
        ++reads;
        if (!IsWholeClip(clip))
            ++broken;
        for (pid_t& writer : writers) {
            int status = 0;
            // WNOHANG lets reading go on while the writers work. A writer already collected is set
            // to 0 and skipped, since waitpid with 0 would wait for any child in the process
            // group.
            if (writer > 0 && waitpid(writer, &status, WNOHANG) == writer) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "every write succeeded";
                writer = 0;
                --running;
            }
        }
    }
    EXPECT_EQ(broken, 0) << "of " << reads << " reads";
}

}  // namespace
