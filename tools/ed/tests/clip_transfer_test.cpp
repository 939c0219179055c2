// The editor's text to and from a clipboard unit, on a scratch clip directory.
#include "ClipTransfer.h"

#include "platform/testing/dos.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Points the CLIPS assign at a scratch directory named after the process id, so that test
// processes running side by side don't share clips.
class ClipTransfer : public testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::temp_directory_path() / ("vorbix-ed-clips-" + std::to_string(getpid()));
        fs::create_directories(root_ / "clips");
        fs::create_directories(root_ / "run");
        // The XDG rules want the runtime directory to be accessible to its owner alone.
        fs::permissions(root_ / "run", fs::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
        Testing_ResetDos();
        Testing_SetAssign("CLIPS", (root_ / "clips").c_str());
    }
    void TearDown() override
    {
        Testing_ResetDos();
        fs::remove_all(root_);
    }

    // Reads the unit's file directly, so the tests check the stored bytes and not what
    // PasteFromClip makes of them. A missing file gives an empty string.
    std::string ClipBytes(int unit) const
    {
        std::ifstream stream(root_ / "clips" / std::to_string(unit), std::ios::binary);
        return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    }
    void StoreClip(int unit, const std::string& bytes) const
    {
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before a test reads it. Opening it also empties an earlier clip.
        std::ofstream(root_ / "clips" / std::to_string(unit), std::ios::binary) << bytes;
    }

    fs::path root_;
};

TEST_F(ClipTransfer, CopiesTextAsAnFtxtClipInTheAmigaCharacterSetWithTheExactText)
{
    std::string error;
    ASSERT_TRUE(ed::CopyToClip(0, "abc", error)) << error;
    // The FORM size 0x10 is 16: 4 for FTXT, 8 for the CHRS header, 3 characters and a pad byte,
    // which the chunk's own size leaves out. The length 24 is given because the literal holds
    // NULs. It is split after \x10 and \x03, as a hex escape would swallow following letters such
    // as F or abc.
    EXPECT_EQ(ClipBytes(0), std::string("FORM\0\0\0\x10"
                                        "FTXTCHRS\0\0\0\x03"
                                        "abc\0",
                                        24));

    ASSERT_TRUE(ed::CopyToClip(0, "Gr\xC3\xBC\xC3\x9F", error)) << error;
    // The characters start at byte 20, after 12 bytes of FORM header and type and 8 of chunk
    // header. Four characters need no pad byte, and comparing to the end shows that no UTF8 chunk
    // follows.
    EXPECT_EQ(ClipBytes(0).substr(20), std::string("Gr\xFC\xDF", 4));

    // No Latin-1 form: '?' in CHRS, and the exact text in a UTF8 chunk after it.
    ASSERT_TRUE(ed::CopyToClip(0, "5 \xE2\x82\xAC", error)) << error;
    // 0x1E is 30: 4 for FTXT, 8 + 3 + 1 for CHRS and 8 + 5 + 1 for UTF8. The euro sign is one '?'
    // in CHRS but three bytes in UTF8.
    EXPECT_EQ(ClipBytes(0), std::string("FORM\0\0\0\x1E"
                                        "FTXTCHRS\0\0\0\x03"
                                        "5 ?\0"
                                        "UTF8\0\0\0\x05"
                                        "5 \xE2\x82\xAC\0",
                                        38));

    // A NUL is a character like any other; the text goes on after it.
    ASSERT_TRUE(ed::CopyToClip(0, std::string("a\0b", 3), error)) << error;
    EXPECT_EQ(ClipBytes(0).substr(12), std::string("CHRS\0\0\0\x03"
                                                   "a\0b\0",
                                                   12));

    // A C1 control would be a command in CHRS.
    ASSERT_TRUE(ed::CopyToClip(0, "a\xC2\x9Bz", error)) << error;
    // U+009B exists in Latin-1 but is replaced all the same, so the exact text has to follow: 4
    // bytes, as the control takes two in UTF-8.
    EXPECT_EQ(ClipBytes(0).substr(12), std::string("CHRS\0\0\0\x03"
                                                   "a?z\0"
                                                   "UTF8\0\0\0\x04"
                                                   "a\xC2\x9Bz",
                                                   24));
}

TEST_F(ClipTransfer, PastesTheExactTextOrThatOfEveryChrsChunk)
{
    struct Case {
        std::string clip;
        std::string text;
    };
    // In order: a plain clip; two CHRS chunks, the second holding only an unfinished control
    // sequence that adds no text; an unknown chunk to skip, with its pad byte; a chunk that claims
    // 16 bytes where the file ends after 3; and a clip whose UTF8 chunk wins over the '?' in its
    // CHRS.
    const Case cases[] = {
        {std::string("FORM\0\0\0\x10"
                     "FTXTCHRS\0\0\0\x03"
                     "abc\0",
                     24),
         "abc"},
        {std::string("FORM\0\0\0\x1A"
                     "FTXTCHRS\0\0\0\x03"
                     "ab\xFC\0"
                     "CHRS\0\0\0\x02"
                     "\x9B"
                     "1",
                     34),
         "ab\xC3\xBC"},
        {std::string("FORM\0\0\0\x18"
                     "FTXTXTRA\0\0\0\x01"
                     "x\0"
                     "CHRS\0\0\0\x02"
                     "ok",
                     32),
         "ok"},
        {std::string("FORM\0\0\0\x20"
                     "FTXTCHRS\0\0\0\x10"
                     "cut",
                     23),
         "cut"},
        {std::string("FORM\0\0\0\x22"
                     "FTXTCHRS\0\0\0\x05"
                     "caf\xE9?\0"
                     "UTF8\0\0\0\x08"
                     "caf\xC3\xA9\xE2\x82\xAC",
                     42),
         "caf\xC3\xA9\xE2\x82\xAC"},
    };
    for (const Case& test : cases) {
        StoreClip(3, test.clip);
        std::string error;
        const auto text = ed::PasteFromClip(3, error);
        ASSERT_TRUE(text) << error;
        EXPECT_EQ(*text, test.text);
    }
}

// A big text is converted without copies of several times its size: under
// an address space of a few times the text, the paste still succeeds.
TEST_F(ClipTransfer, PastesABigTextWithinAFewTimesItsSize)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer reserves address space of its own";
#else
    constexpr std::size_t size = std::size_t(64) << 20;
    // The text is 64 MiB, 0x04000000 bytes, which is the CHRS size. The FORM size is 12 more,
    // 0x0400000C, for FTXT and the chunk header. The NULs are added as counted strings because a
    // literal would end at the first one.
    const std::string header = std::string("FORM") + char(0x04) + std::string(2, '\0') + char(0x0c) + "FTXTCHRS" +
                               char(0x04) + std::string(3, '\0');
    {
        std::ofstream clip(root_ / "clips" / "0", std::ios::binary);
        clip << header;
        // 63 characters and a newline make 64 bytes, so the loop ends at exactly the size in the
        // header.
        const std::string line(63, 'x');
        for (std::size_t written = 0; written < size; written += 64)
            clip << line << '\n';
    }
    // The stream above is closed by now, so the file is complete. The limit is set in a child
    // process because it would otherwise hold for the remaining tests too.
    const pid_t child = fork();
    if (child == 0) {
        // 512 MiB, eight times the text, for the whole address space of the child, program and
        // libraries included.
        const rlimit limit{rlim_t(512) << 20, rlim_t(512) << 20};
        setrlimit(RLIMIT_AS, &limit);
        std::string error;
        const auto text = ed::PasteFromClip(0, error);
        // _exit leaves without running exit handlers or flushing output buffers inherited from the
        // parent, which would otherwise print twice.
        _exit(text && text->size() == size ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal fails here as well as one that exits with 1.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
#endif
}

TEST_F(ClipTransfer, RefusesUnitsWithoutTextAndBadUnits)
{
    std::string error;
    // Nothing has been stored in unit 5 yet; an empty unit is reported as one without text.
    EXPECT_FALSE(ed::PasteFromClip(5, error));
    EXPECT_NE(error.find("unit 5 holds no text"), std::string::npos);
    // A well-formed FORM of another type, whose size 4 covers only the type name.
    StoreClip(5, std::string("FORM\0\0\0\x04ILBM", 12));
    EXPECT_FALSE(ed::PasteFromClip(5, error));
    EXPECT_FALSE(ed::CopyToClip(256, "x", error));
    EXPECT_NE(error.find("cannot open clipboard unit 256"), std::string::npos);

    // Text can replace the picture clip in the same unit and be read back.
    ASSERT_TRUE(ed::CopyToClip(5, "round trip \xC3\xA9", error)) << error;
    EXPECT_EQ(ed::PasteFromClip(5, error), "round trip \xC3\xA9");
}

}  // namespace
