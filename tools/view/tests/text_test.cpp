// FTXT text extraction, character sets, and the hex dump layout.
#include "Text.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

view::Bytes BytesOf(const std::string& text)
{
    // The length comes from text.size(), so a zero byte inside the text is passed on like the
    // others; the binary file cases rely on that.
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string FtxtOf(const std::vector<std::uint8_t>& file)
{
    // A file that ReadIff rejects yields a marker text, so the comparison fails with a readable
    // message and the empty result is never dereferenced.
    const auto iff = view::ReadIff(file);
    return iff ? view::FtxtText(*iff) : "<not IFF>";
}

TEST(FtxtText, CorpusFilesGiveTheirCharacters)
{
    struct Case {
        const char* file;
        const char* text;
    };
    // Some literals are split because a hex escape takes in each hex digit that follows: "\x9F"
    // directly before "e aus" would be read as one longer escape. The truncated file is expected
    // to give the text it still holds, not an error.
    const Case cases[] = {
        {"ftxt/ftxt-empty-chrs.iff", ""},
        {"ftxt/ftxt-simple.iff", "Hello from the Amiga clipboard!\n"},
        {"ftxt/ftxt-latin1.iff", "Gr\xC3\xBC\xC3\x9F"
                                 "e aus K\xC3\xB6ln - \xC3\x87"
                                 "a va? 1/2=\xC2\xBD \xC2\xA3"
                                 "5 \xC2\xA9\n"},
        {"ftxt/ftxt-odd-length.iff", "odd"},
        {"ftxt/ftxt-unknown-chunk.iff", "text after an unknown chunk\n"},
        {"ftxt/cat-two-ftxt.iff", "clip one\nclip two, odd\n"},
        {"ftxt/ftxt-ansi-escapes.iff", "plain bold and italic text\n"},
        {"ftxt/ftxt-trailing-garbage.iff", "ok\n"},
        {"ftxt/ftxt-truncated.iff", "this text "},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.file);
        const std::string text = FtxtOf(ReadFile(CorpusPath(test.file)));
        EXPECT_EQ(text, test.text);
    }
}

TEST(FtxtText, ControlSequencesAreSkippedAndChunksJoined)
{
    struct Case {
        std::vector<std::string> chunks;
        std::string text;
    };
    // "\x9B" is the one-byte form of ESC [, so both spellings of a sequence must vanish. In the
    // last case C3 BC would be valid UTF-8 alone, but the FC in the second chunk turns the joined
    // text into Latin-1: C3 becomes C3 83 and BC becomes C2 BC.
    const Case cases[] = {
        {{"abc"}, "abc"},
        {{"one ", "two"}, "one two"},
        {{"\x9B"
          "1mbold\x9B"
          "0m"},
         "bold"},
        {{"\x1B[3mitalic\x1B[0m"}, "italic"},
        {{"\x1B"
          "c"
          "reset"},
         "reset"},
        {{"a\x8EXb"}, "ab"},  // single shift and its character
        {{"a\x90ignored\x9C"
          "b"},
         "ab"},                                              // device control string
        {{"tab\there\nline\x07"}, "tab\there\nline"},        // other controls dropped
        {{"\xFC\xDF"}, "\xC3\xBC\xC3\x9F"},                  // Latin-1 u-umlaut, sharp s
        {{"\xC3\xBC"}, "\xC3\xBC"},                          // UTF-8 stays
        {{"\xC3\xBC", "\xFC"}, "\xC3\x83\xC2\xBC\xC3\xBC"},  // one stray byte: all Latin-1
    };
    for (const Case& test : cases) {
        IffWriter writer;
        // One CHRS chunk per string puts the boundary where the case wants it. The failure message
        // below prints the first chunk, so a case needs at least one.
        for (const std::string& chunk : test.chunks)
            writer.Chunk("CHRS", {chunk.begin(), chunk.end()});
        EXPECT_EQ(FtxtOf(writer.Form("FTXT")), test.text) << test.chunks[0];
    }
}

// Decoding piece by piece gives what decoding the whole text gives, whatever
// the piece size: no UTF-8 sequence, CR LF pair or control sequence is cut,
// and a text found not to be UTF-8 late is decoded again from its start.
TEST(TextDecoder, PiecesJoinToTheWholeText)
{
    using Kind = view::TextDecoder::Kind;
    struct Case {
        const char* name;
        std::string text;
        Kind kind;
        bool startsOver;  // with pieces of one byte
    };
    // A restart is expected only where output was already handed out when the first invalid byte
    // turns up. "Latin-1 at once" fails on its first byte and has nothing to take back; "Latin-1
    // late" has given out a whole sentence before the lone E9.
    const Case cases[] = {
        {"empty", "", Kind::Formatted, false},
        {"UTF-8", "gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80 end", Kind::Plain, false},
        {"CR LF pairs", "one\r\ntwo\r\rthree\r", Kind::Plain, false},
        {"Latin-1 controls", "a\x1B[1;31mbold\x1B[0m b\x90long\ndevice string\x9C tail", Kind::Formatted, true},
        {"UTF-8 controls",
         "\xC2\x9B"
         "1mx\xC2\x90skip\xC2\x9C"
         "y\xC3\xA9",
         Kind::Formatted, false},
        {"Latin-1 at once",
         "\xFC"
         "ber alles \xDF",
         Kind::Plain, false},
        {"Latin-1 late", "caf\xC3\xA9 and then caf\xE9", Kind::Plain, true},
        {"Latin-1 inside a string control", "x\x1B[1mbold \xC2\x90 \xE9 \xC2\x9C y", Kind::Formatted, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const view::Bytes bytes = BytesOf(test.text);
        const std::string whole = test.kind == Kind::Formatted ? view::ChrsText(bytes) : view::ToUtf8(bytes);
        // One-byte pieces try a cut at every position, while 64 exceeds the longest text here and
        // so asks for all of it at once.
        for (std::size_t size : {1, 2, 3, 5, 64}) {
            SCOPED_TRACE(size);
            view::TextDecoder decoder(bytes, test.kind);
            std::string joined;
            bool startedOver = false;
            while (!decoder.Done()) {
                const std::size_t before = decoder.Position();
                view::TextDecoder::Piece piece = decoder.Next(size);
                if (piece.startsOver) {
                    // Text gathered so far came from the wrong character set. The restarting piece
                    // carries text too, which is appended below as the start of the new result.
                    joined.clear();
                    startedOver = true;
                } else {
                    // A piece may run past the requested size to finish a sequence but may not
                    // fall short, except at the end: with 4 bytes left and size 5, it must advance
                    // 4. This also keeps the loop from running forever. A restart is exempt, since
                    // it goes back.
                    ASSERT_GE(decoder.Position(), before + std::min(size, bytes.size() - before));
                }
                joined += piece.text;
            }
            EXPECT_EQ(joined, whole);
            // Larger pieces may meet the invalid byte before anything was handed out, so the flag
            // is fixed for one-byte pieces alone.
            if (size == 1) {
                EXPECT_EQ(startedOver, test.startsOver);
            }
        }
    }
}

TEST(Charset, PlainTextAndClipText)
{
    // A CR LF pair becomes one LF, while a lone CR stays.
    EXPECT_EQ(view::ToUtf8(BytesOf("line\r\nnext\r")), "line\nnext\r");
    EXPECT_EQ(view::ToUtf8(BytesOf("caf\xE9")), "caf\xC3\xA9");
    EXPECT_EQ(view::ToUtf8(BytesOf("\xED\xA0\x80")), "\xC3\xAD\xC2\xA0\xC2\x80");  // surrogate: not UTF-8
    EXPECT_EQ(view::ToAmigaText("caf\xC3\xA9"), "caf\xE9");
    EXPECT_EQ(view::ToAmigaText("\xE2\x82\xAC 5"), "\xE2\x82\xAC 5");  // the euro sign has no Latin-1 form
    // Input that is not valid UTF-8 comes back unchanged.
    EXPECT_EQ(view::ToAmigaText("\xFF"), "\xFF");
}

TEST(Charset, BinaryFilesAreRecognised)
{
    EXPECT_FALSE(view::LooksBinary(BytesOf("plain text\n\twith tabs\r\n")));
    EXPECT_FALSE(view::LooksBinary(BytesOf("Latin-1 \xE4\xF6\xFC and an escape \x1B[1m")));
    // The explicit length is needed: without it the string would end at the zero byte and hold
    // only "a".
    EXPECT_TRUE(view::LooksBinary(BytesOf(std::string("a\0b", 3))));
    EXPECT_TRUE(view::LooksBinary(BytesOf("\x01\x02\x03\x04 abc")));
    EXPECT_FALSE(view::LooksBinary({}));
}

TEST(HexDump, LinesFollowTheHexAsciiLayout)
{
    struct Case {
        std::string bytes;
        std::string line;
    };
    // Each full group of four bytes is followed by a space, a short one is not, and trailing
    // spaces fill the line to four columns per byte. For "12345" that is 10 hex digits, 1 space, 5
    // characters and 4 spaces, 20 in all.
    const Case cases[] = {
        {"ABCD", "41424344 ABCD   "},
        {std::string("\x00\x7F", 2), "007F..  "},
        {"12345", "31323334 3512345    "},
        {"0123456789abcdef", "30313233 34353637 38396162 63646566 0123456789abcdef            "},
        {"", ""},
    };
    for (const Case& test : cases)
        EXPECT_EQ(view::HexLine(BytesOf(test.bytes)), test.line) << test.bytes;
}

TEST(HexDump, OffsetsAndTheLastShortLine)
{
    // Twenty bytes make one full row and a row of four; index 16 is the first byte of the second
    // row, at offset 00000010.
    std::string data(20, 'x');
    data[16] = '\xFF';
    EXPECT_EQ(view::HexDump(BytesOf(data)),
              "00000000  78787878 78787878 78787878 78787878 xxxxxxxxxxxxxxxx            \n"
              "00000010  FF787878 .xxx   \n");
}

}  // namespace
