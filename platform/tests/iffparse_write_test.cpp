// Writing IFF with iffparse on DOS files and clipboard units: the exact
// bytes, sizes filled in afterwards, declared sizes enforced, and a clip
// that is published only when it was written completely.
#include "platform/dos.h"
#include "platform/iffparse.h"
#include "platform/testing.h"

#include "dos_environment.h"
#include "test_bytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using Bytes = std::string;
using namespace testbytes;

// Drives iffparse's write side through one handle per run and compares the bytes that come out
// with layouts built by hand. A test passes a body to ToFile or ToClip, which open the handle, run
// the body, close everything in order and return what is then on the host. WriteText is the usual
// body: an FTXT form holding one CHRS chunk. The tests cover padding and sizes, calls made out of
// turn, and clips that must leave the previous one in place when they are not complete.
const LONG FTXT = MAKE_ID('F', 'T', 'X', 'T'), CHRS = MAKE_ID('C', 'H', 'R', 'S'), FORM = ID_FORM;

// Returns the first error and leaves the chunks opened so far open, which a later CloseIFF has to
// cope with. A chrsSize larger than the text lets the write succeed and makes the first PopChunk
// fail instead.
LONG WriteText(IFFHandle* iff, const Bytes& text, LONG chrsSize = IFFSIZE_UNKNOWN)
{
    if (LONG error = PushChunk(iff, FTXT, FORM, IFFSIZE_UNKNOWN))
        return error;
    if (LONG error = PushChunk(iff, 0, CHRS, chrsSize))
        return error;
    // A short count is a failure too: with a declared size below the text length, fewer bytes
    // would be accepted than were offered.
    if (WriteChunkBytes(iff, text.data(), static_cast<LONG>(text.size())) != static_cast<LONG>(text.size()))
        return IFFERR_WRITE;
    if (LONG error = PopChunk(iff))
        return error;
    return PopChunk(iff);
}

class IffWrite : public ::testing::Test {
protected:
    // The member home is constructed before this body runs, so the reset happens with the scratch
    // home already in place.
    IffWrite() { Testing_ResetClipboard(); }

    // Runs body on a handle writing a host file; returns the file's bytes.
    Bytes ToFile(const std::function<void(IFFHandle*)>& body)
    {
        std::string path = home.Path("written");
        BPTR file = Open(path.c_str(), MODE_NEWFILE);
        IFFHandle* iff = AllocIFF();
        iff->iff_Stream = file;
        InitIFFasDOS(iff);
        EXPECT_EQ(OpenIFF(iff, IFFF_WRITE), 0);
        body(iff);
        // The handle is closed while its stream is still open, and the host file is read only
        // after Close, so the bytes compared are the final ones with the group sizes filled in.
        CloseIFF(iff);
        FreeIFF(iff);
        Close(file);
        return ReadHostFile(path);
    }

    // Runs body on a handle writing clipboard unit 0; returns the unit's clip.
    Bytes ToClip(const std::function<void(IFFHandle*)>& body)
    {
        ClipboardHandle* clip = OpenClipboard(0);
        IFFHandle* iff = AllocIFF();
        iff->iff_Stream = clip;
        InitIFFasClip(iff);
        EXPECT_EQ(OpenIFF(iff, IFFF_WRITE), 0);
        body(iff);
        CloseIFF(iff);
        FreeIFF(iff);
        CloseClipboard(clip);
        // Reads whatever clip the unit holds now. If the body published nothing, this is the clip
        // of an earlier call, which the publishing test relies on.
        return ReadHostFile(home.Path("home/.local/share/vorbix/clips/0"));
    }

    dostest::ScratchHome home;
};

TEST_F(IffWrite, TextClipsHaveTheExactLayoutOnFilesAndUnits)
{
    // An odd length needs a pad byte, an even one none, and the empty text still gets its CHRS
    // header. The explicit length 4 keeps the bytes after the NUL in the last text.
    for (const Bytes& text : {Bytes("abc"), Bytes("ab"), Bytes(""), Bytes("\r\n\0z", 4)}) {
        SCOPED_TRACE(text.size());
        auto write = [&](IFFHandle* iff) { EXPECT_EQ(WriteText(iff, text), 0); };
        EXPECT_EQ(ToFile(write), TextClip(text));
        EXPECT_EQ(ToClip(write), TextClip(text));
    }
    // Checks the helper itself against literal bytes: FTXT 4 + CHRS header 8 + text 3 + pad 1 = 16
    // (0x10) in the FORM, and 24 bytes with the FORM header.
    EXPECT_EQ(TextClip("abc"), Bytes("FORM\0\0\0\x10"
                                     "FTXTCHRS\0\0\0\x03"
                                     "abc\0",
                                     24));
}

TEST_F(IffWrite, NestedGroupsGetTheirSizesAndReadBack)
{
    Bytes file = ToFile([](IFFHandle* iff) {
        const LONG ILBM = MAKE_ID('I', 'L', 'B', 'M');
        EXPECT_EQ(PushChunk(iff, ILBM, ID_LIST, IFFSIZE_UNKNOWN), 0);
        EXPECT_EQ(PushChunk(iff, ILBM, ID_PROP, IFFSIZE_UNKNOWN), 0);
        EXPECT_EQ(PushChunk(iff, 0, MAKE_ID('C', 'M', 'A', 'P'), 3), 0);
        EXPECT_EQ(WriteChunkBytes(iff, "rgbEXTRA", 8), 3) << "never beyond a declared size";
        EXPECT_EQ(PopChunk(iff), 0);
        EXPECT_EQ(PopChunk(iff), 0);
        // A group's declared size counts its type and its chunks' headers: ILBM 4 + BODY header 8
        // + data 2 = 14. The body must fill it exactly, or closing the group would not match.
        EXPECT_EQ(PushChunk(iff, ILBM, FORM, 4 + 8 + 2), 0);
        EXPECT_EQ(PushChunk(iff, 0, MAKE_ID('B', 'O', 'D', 'Y'), IFFSIZE_UNKNOWN), 0);
        EXPECT_EQ(WriteChunkBytes(iff, "xy", 2), 2);
        EXPECT_EQ(PopChunk(iff), 0);
        EXPECT_EQ(PopChunk(iff), 0);
        EXPECT_EQ(PopChunk(iff), 0);
        EXPECT_EQ(iff->iff_Depth, 0);
    });
    // CMAP keeps its size of 3 while its pad byte counts in the group around it: PROP is 4 + 8 + 3
    // + 1 = 16. LIST is then its type 4, PROP 8 + 16 = 24 and FORM 8 + 14 = 22.
    Bytes expected = "LIST" + Long(4 + 24 + 22) + "ILBM" + "PROP" + Long(16) + "ILBM" + "CMAP" + Long(3) + "rgb" +
                     Bytes(1, '\0') + "FORM" + Long(14) + "ILBM" + "BODY" + Long(2) + "xy";
    EXPECT_EQ(file, expected);
}

TEST_F(IffWrite, OutOfTurnCallsAreRefused)
{
    // Each call returns the result of its last step only; the pushes and writes before it are
    // setup and go unchecked.
    struct Case {
        const char* name;
        std::function<LONG(IFFHandle*)> call;
        LONG result;
    } cases[] = {
        {"data chunk outside any group", [](IFFHandle* iff) { return PushChunk(iff, 0, CHRS, 1); }, IFFERR_NOTIFF},
        {"chunk inside a data chunk",
         [](IFFHandle* iff) {
             PushChunk(iff, FTXT, FORM, IFFSIZE_UNKNOWN);
             PushChunk(iff, 0, CHRS, IFFSIZE_UNKNOWN);
             return PushChunk(iff, 0, CHRS, 1);
         },
         IFFERR_SYNTAX},
        {"identifier with control characters",
         [](IFFHandle* iff) {
             PushChunk(iff, FTXT, FORM, IFFSIZE_UNKNOWN);
             return PushChunk(iff, 0, 0x01020304, 1);
         },
         IFFERR_SYNTAX},
        {"lower-case form type", [](IFFHandle* iff) { return PushChunk(iff, MAKE_ID('f', 't', 'x', 't'), FORM, 4); },
         IFFERR_SYNTAX},
        {"a second outermost group",
         [](IFFHandle* iff) {
             WriteText(iff, "one");
             return PushChunk(iff, FTXT, FORM, IFFSIZE_UNKNOWN);
         },
         IFFERR_SYNTAX},
        {"closing with nothing open", [](IFFHandle* iff) { return PopChunk(iff); }, IFFERR_SYNTAX},
        {"parsing a handle open for writing", [](IFFHandle* iff) { return ParseIFF(iff, IFFPARSE_SCAN); },
         IFFERR_SYNTAX},
        {"closing a chunk that got fewer bytes than declared",
         [](IFFHandle* iff) {
             PushChunk(iff, FTXT, FORM, IFFSIZE_UNKNOWN);
             PushChunk(iff, 0, CHRS, 10);
             WriteChunkBytes(iff, "short", 5);
             return PopChunk(iff);
         },
         IFFERR_MANGLED},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A fresh handle for each case keeps chunks left open by one from affecting the next. The
        // file's bytes are of no interest here.
        ToFile([&](IFFHandle* iff) { EXPECT_EQ(test.call(iff), test.result); });
    }
}

TEST_F(IffWrite, AClipIsPublishedOnlyWhenWrittenCompletely)
{
    // Puts a known clip in the unit, so a failed write shows as "kept" still being there rather
    // than as a missing file.
    ToClip([](IFFHandle* iff) { WriteText(iff, "kept"); });
    struct Case {
        const char* name;
        std::function<void(IFFHandle*)> body;
    } cases[] = {
        {"closed with chunks still open",
         [](IFFHandle* iff) {
             PushChunk(iff, FTXT, FORM, IFFSIZE_UNKNOWN);
             PushChunk(iff, 0, CHRS, IFFSIZE_UNKNOWN);
             WriteChunkBytes(iff, "half", 4);
         }},
        {"a chunk that got fewer bytes than declared", [](IFFHandle* iff) { WriteText(iff, "abc", 10); }},
        {"nothing written at all", [](IFFHandle*) {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(ToClip(test.body), TextClip("kept"));
    }
    Testing_FailClipStorage(TRUE);
    ToClip([](IFFHandle* iff) { WriteText(iff, Bytes(400000, 'w')); });
    // Storage works again before the check, so the result depends on the refused write alone. The
    // empty body that follows publishes nothing and merely reads the unit.
    Testing_FailClipStorage(FALSE);
    EXPECT_EQ(ToClip([](IFFHandle*) {}), TextClip("kept")) << "a write the host refused";
}

TEST_F(IffWrite, AClipWrittenByIffparseReadsBackThroughIt)
{
    ToClip([](IFFHandle* iff) { WriteText(iff, "round trip"); });
    ClipboardHandle* clip = OpenClipboard(0);
    ASSERT_NE(clip, nullptr);
    IFFHandle* iff = AllocIFF();
    iff->iff_Stream = clip;
    InitIFFasClip(iff);
    ASSERT_EQ(OpenIFF(iff, IFFF_READ), 0);
    // The stop has to be set before parsing: it is what makes ParseIFF return 0 inside CHRS rather
    // than run on to the end.
    StopChunk(iff, FTXT, CHRS);
    ASSERT_EQ(ParseIFF(iff, IFFPARSE_SCAN), 0);
    // ReadChunkBytes delivers 10 bytes and no terminator; the zeroed buffer supplies the NUL that
    // the string comparison needs.
    char text[32] = {};
    EXPECT_EQ(ReadChunkBytes(iff, text, sizeof text), 10);
    EXPECT_STREQ(text, "round trip");
    EXPECT_EQ(ParseIFF(iff, IFFPARSE_SCAN), IFFERR_EOF);
    CloseIFF(iff);
    // Must be looked at between CloseIFF and CloseClipboard, while clip still exists.
    EXPECT_EQ(clip->cbh_Req.io_Actual, 0u) << "the read was finished";
    FreeIFF(iff);
    CloseClipboard(clip);
    CloseClipboard(nullptr);
    EXPECT_EQ(OpenClipboard(256), nullptr);
}

}  // namespace
