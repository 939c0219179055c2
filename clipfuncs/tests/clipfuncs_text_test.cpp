// ClipFuncs text conversion: plain files into text clips and back through
// iffparse, and posted texts written when a reader in another task or
// process asks for them.
#include "ClipFuncs.h"

#include <platform/exec.h>
#include <platform/testing.h>

#include "dos_environment.h"
#include "test_bytes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Bytes = std::string;
using namespace testbytes;

// Checks the conversions between plain files and FTXT clips, FileToFTXT and FTXTToFile, and the
// delayed writing of PostFTXTClip. The conversion tests compare the stored clip with hand-built
// IFF bytes and the extracted file with the text. The posting tests need two parties, since a
// posted text is written only on demand: a task or child process posts, and the test waits for the
// unit's write ID to change before it reads or sends a break. The baseline ID therefore has to be
// taken before the poster starts, and the poster is joined or reaped after it has been given a
// reason to finish.
class ClipFuncsText : public ::testing::Test {
protected:
    ClipFuncsText() { Testing_ResetClipboard(); }
    ~ClipFuncsText() override { Testing_ResetClipboard(); }

    std::string File(const std::string& name, const Bytes& bytes)
    {
        home.WriteFile(name, bytes);
        return home.Path(name);
    }
    Bytes Unit(LONG unit) const
    {
        return ReadHostFile(home.Path("home/.local/share/vorbix/clips/" + std::to_string(unit)));
    }
    void StoreClip(LONG unit, const Bytes& clip)
    {
        std::string path = File("clip.iff", clip);
        ASSERT_GE(ILBMFileToClip(path.c_str(), unit), 0);
    }

    dostest::ScratchHome home;
};

TEST_F(ClipFuncsText, FilesBecomeTextClipsAndComeBackUnchanged)
{
    // The byte strings carry explicit lengths because they contain zeros. For "hello" the FORM
    // size is 4 + 8 + 5 + 1 = 18 (0x12): form type, CHRS header, text and pad byte. The CHRS
    // length stays 5, so the pad must not come back as text.
    struct Case {
        const char* name;
        Bytes file;
        Bytes clip;
    } cases[] = {
        {"five bytes", "hello",
         Bytes("FORM\0\0\0\x12"
               "FTXTCHRS\0\0\0\x05"
               "hello\0",
               26)},
        {"empty file", "",
         Bytes("FORM\0\0\0\x0c"
               "FTXTCHRS\0\0\0\0",
               20)},
        {"line ends and zero bytes", Bytes("a\r\nb\n\0c\0", 8),
         Chunk("FORM", "FTXT" + Chunk("CHRS", Bytes("a\r\nb\n\0c\0", 8)))},
        {"several blocks", Bytes(100001, 'q'), Chunk("FORM", "FTXT" + Chunk("CHRS", Bytes(100001, 'q')))},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::string path = File("plain", test.file);
        EXPECT_EQ(FileToFTXT(2, path.c_str()), 0);
        EXPECT_EQ(Unit(2), test.clip);
        // For the short texts the old contents are longer than what is written, so the file must
        // be truncated and not just overwritten from the start.
        std::string back = File("back", "previous, longer contents of the file");
        EXPECT_EQ(FTXTToFile(2, back.c_str()), 0);
        EXPECT_EQ(ReadHostFile(back), test.file);
    }
}

TEST_F(ClipFuncsText, UnitsOutsideTheRangeMeanUnitZero)
{
    std::string path = File("plain", "to unit zero");
    // Unit 300 falls back to unit 0 here, while FTXTFileToClip refuses unit 256 with -6 and
    // PostFTXTClip refuses it with -3.
    EXPECT_EQ(FileToFTXT(300, path.c_str()), 0);
    EXPECT_EQ(Unit(0), Chunk("FORM", "FTXT" + Chunk("CHRS", "to unit zero")));
    std::string back = home.Path("back");
    EXPECT_EQ(FTXTToFile(-4, back.c_str()), 0);
    EXPECT_EQ(ReadHostFile(back), "to unit zero");
}

TEST_F(ClipFuncsText, TheTextsOfEveryFtxtFormComeOutOneAfterTheOther)
{
    // CHRS chunks count only inside a FORM FTXT: the one in the picture gives no text, and yet the
    // result is 0. In the text cut short the sizes promise 30 bytes (4 + 8 + 30 = 42) but 14 are
    // there; those 14 still reach the file along with the error.
    struct Case {
        const char* name;
        Bytes clip;
        LONG result;
        Bytes text;
    } cases[] = {
        {"two CHRS with a font between",
         Chunk("FORM", "FTXT" + Chunk("CHRS", "one ") + Chunk("FONS", "font") + Chunk("CHRS", "two")), 0, "one two"},
        {"a CAT of two texts",
         Chunk("CAT ",
               "    " + Chunk("FORM", "FTXT" + Chunk("CHRS", "abc")) + Chunk("FORM", "FTXT" + Chunk("CHRS", "de"))),
         0, "abcde"},
        {"a picture", Chunk("FORM", "ILBM" + Chunk("BMHD", Bytes(20, '\0')) + Chunk("CHRS", "not text")), 0, ""},
        {"a text cut short", "FORM" + Long(42) + "FTXTCHRS" + Long(30) + "only this much", -5, "only this much"},
        {"not IFF", "plain words", -10, ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::string path = File("clip.iff", test.clip);
        IOClipReq* handle = CBOpen(11);
        // Written as raw commands because these clips include ones the checked file copies refuse,
        // such as plain words. CBUpdate then ends the clip.
        handle->io_Command = CMD_WRITE;
        handle->io_Data = const_cast<char*>(test.clip.data());
        handle->io_Length = static_cast<ULONG>(test.clip.size());
        DoIO(reinterpret_cast<IORequest*>(handle));
        CBUpdate(handle);
        CBClose(handle);
        std::string out = home.Path("out");
        EXPECT_EQ(FTXTToFile(11, out.c_str()), test.result);
        // The cases share one output file, so the empty results also show that the previous case's
        // text was cleared.
        EXPECT_EQ(ReadHostFile(out), test.text);
    }
}

TEST_F(ClipFuncsText, RefusalsNameTheirStep)
{
    EXPECT_EQ(FileToFTXT(1, home.Path("missing").c_str()), -2);
    // These step codes overlap with the iffparse errors: -2 means here that a file could not be
    // opened, but CBGetIFFError turns it into the end-of-context text.
    EXPECT_STREQ(CBGetIFFError(-2), "End of context (not an error).");
    EXPECT_EQ(FTXTToFile(1, home.Path("no/dir/out").c_str()), -2);

    std::string path = File("plain", "text");
    Testing_FailAllocation(1);
    EXPECT_EQ(FileToFTXT(1, path.c_str()), -4) << "the library's clipboard handle";
    // Ends the forced allocation failure, so the refusals below are caused by their arguments
    // alone.
    Testing_ResetExec();
    EXPECT_EQ(PostFTXTClip(1, nullptr), -1);
    EXPECT_EQ(PostFTXTClip(256, "text"), -3);
}

// PostFTXTClip on a task of its own, with its result.
struct Posting {
    LONG unit;
    const char* text;
    // Starts at 1 so that a task that never stored its result cannot pass for a success, which is
    // 0. Atomic because the poster's task sets it and the test reads it.
    std::atomic<LONG> result{1};
};

void RunPost(APTR data)
{
    // The task works on the caller's own Posting, which must stay alive until JoinTask returns.
    auto* posting = static_cast<Posting*>(data);
    posting->result = PostFTXTClip(posting->unit, posting->text);
}

// Waits until a post shows as the unit's newest clip.
void AwaitPost(LONG unit, LONG before)
{
    IOClipReq* handle = CBOpen(unit);
    // The ID passed as before has to be older than the post. Taken afterwards, it would already
    // equal the post's ID and the loop would go on waiting for a change.
    while (FindCurrentWriteID(handle) == before)
        std::this_thread::yield();
    CBClose(handle);
}

LONG CurrentWriteID(LONG unit)
{
    IOClipReq* handle = CBOpen(unit);
    LONG id = FindCurrentWriteID(handle);
    CBClose(handle);
    return id;
}

TEST_F(ClipFuncsText, APostedTextIsWrittenWhenAReaderInAnotherTaskAsks)
{
    Posting posting{13, "posted words"};
    LONG before = CurrentWriteID(13);
    Task* task = CreateTask("poster", RunPost, &posting);
    AwaitPost(13, before);
    std::string out = home.Path("out");
    // This read is what makes the poster write its text and return. Joining the task first would
    // wait for a poster that nobody has asked yet.
    EXPECT_EQ(FTXTToFile(13, out.c_str()), 0);
    EXPECT_EQ(ReadHostFile(out), "posted words");
    JoinTask(task);
    EXPECT_EQ(posting.result, 0);
}

TEST_F(ClipFuncsText, APostedTextIsWrittenWhenAReaderInAnotherProcessAsks)
{
    LONG before = CurrentWriteID(14);
    pid_t child = fork();
    if (child == 0)
        _exit(PostFTXTClip(14, "from the poster process") == 0 ? 0 : 1);
    // The child's post is seen through the unit itself, as parent and child share no variables
    // after the fork.
    AwaitPost(14, before);
    std::string out = home.Path("out");
    EXPECT_EQ(FTXTToFile(14, out.c_str()), 0);
    EXPECT_EQ(ReadHostFile(out), "from the poster process");
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(ClipFuncsText, ABreakWritesThePostUnlessAnotherClipFollowedIt)
{
    struct Case {
        const char* name;
        bool otherWrite;
        Bytes text;
    } cases[] = {
        {"nobody wrote since the post", false, "posted"},
        {"another program wrote since", true, "written by another"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Posting posting{15, "posted"};
        // Read anew for each case, because unit 15 still holds the clip the case before left
        // there.
        LONG before = CurrentWriteID(15);
        Task* task = CreateTask("poster", RunPost, &posting);
        AwaitPost(15, before);
        if (test.otherWrite) {
            IOClipReq* other = CBOpen(15);
            CBWriteFTXT(other, "written by another");
            CBClose(other);
        }
        // Sent only once the post is up and any other clip is finished, so the poster finds a
        // settled unit: it writes its text if the post is still the newest clip and otherwise
        // leaves the other one in place. The result is 0 either way.
        Signal(task, SIGBREAKF_CTRL_C);
        // The text is written while the poster handles the break, so the unit can be checked only
        // after the task has ended.
        JoinTask(task);
        EXPECT_EQ(posting.result, 0);
        EXPECT_EQ(Unit(15), Chunk("FORM", "FTXT" + Chunk("CHRS", test.text)));
    }
}

}  // namespace
