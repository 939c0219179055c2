// Transfers between units and buffers or file descriptors: what a streamed
// copy stores is what the whole-buffer conversions make, from a file and
// from a pipe; damaged input leaves the unit as it was; pastes give back
// text, pictures and raw bytes.
#include "clip/Units.h"

#include "dos_environment.h"
#include "support/pictures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

using ByteVector = std::vector<std::uint8_t>;

ByteVector Of(std::string_view text) { return ByteVector(text.begin(), text.end()); }

std::string Repeat(std::string_view piece, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Where the descriptor under test comes from: a regular file can be sized and sought, a pipe can
// only be read forward to its end.
enum class Source { File, Pipe };

// Drives the descriptor-based transfers: Copy feeds a unit, Clip reads the stored bytes back, and
// Paste collects what the unit gives out. Tests check a streamed result by comparing Clip with a
// whole-buffer conversion of the same input.
class UnitTransferTest : public testing::Test {
protected:
    // Copies the bytes into the unit through a file or a pipe.
    std::optional<clip::ClipId> Copy(int unit, const ByteVector& input, Source source, clip::TransferReport& report,
                                     clip::PictureLimits limits = {})
    {
        if (source == Source::File) {
            const std::string path = home.Path("input");
            pictures::WriteFile(path, input);
            const int fd = open(path.c_str(), O_RDONLY);
            auto id = clip::WriteUnitFromInput(unit, fd, limits, report);
            close(fd);
            return id;
        }
        int ends[2];
        EXPECT_EQ(pipe(ends), 0);
        // A pipe holds a limited amount, so a large write has to run beside the reader; done first
        // on the same thread it would block for good. The thread uses input and ends by reference,
        // which holds because it is joined before Copy returns.
        std::thread writer([&] {
            (void)!write(ends[1], input.data(), input.size());
            // The reader sees the end of its input once the write end is closed; without this it
            // would wait for more bytes.
            close(ends[1]);
        });
        auto id = clip::WriteUnitFromInput(unit, ends[0], limits, report);
        // Closed before the join, since a write still blocked on a full pipe would otherwise keep
        // join waiting.
        close(ends[0]);
        writer.join();
        return id;
    }

    // A failed read is recorded as a test failure and gives empty bytes, so the caller can go on
    // comparing.
    ByteVector Clip(int unit)
    {
        std::string error;
        auto clip = clip::ReadUnit(unit, 1 << 30, error);
        EXPECT_TRUE(clip) << error;
        return clip ? clip->bytes : ByteVector{};
    }

    // What a paste writes, with its report.
    ByteVector Paste(int unit, clip::PasteFormat format, clip::TransferReport& report)
    {
        const std::string path = home.Path("output");
        // O_TRUNC clears the output of an earlier paste in the same test; otherwise a shorter
        // result would keep the old tail.
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        clip::ReadUnitToOutput(unit, fd, format, {}, report);
        close(fd);
        return pictures::ReadFile(path);
    }

    // GoogleTest builds a new fixture for each test, so each has its own ScratchHome, from which
    // the input and output paths come.
    dostest::ScratchHome home;
};

TEST_F(UnitTransferTest, WholeClipsRoundTripWithNewIds)
{
    std::string error;
    const auto first = clip::WriteUnit(3, Of("FORM\0\0\0\4TEST"), error);
    const auto second = clip::WriteUnit(3, Of(std::string_view("FORM\0\0\0\4ABCD", 12)), error);
    ASSERT_TRUE(first && second) << error;
    EXPECT_GT(*second, *first);
    // A variable called clip does not hide the namespace: lookup of a name before :: considers
    // only namespaces, types and templates that give types.
    const auto clip = clip::ReadUnit(3, 100, error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->bytes, Of(std::string_view("FORM\0\0\0\4ABCD", 12)));
    EXPECT_EQ(clip->clipId, *second);
    EXPECT_EQ(clip::CurrentClipId(3), second);
    // The clip has 12 bytes, so a limit of 11 must refuse it rather than cut it.
    EXPECT_FALSE(clip::ReadUnit(3, 11, error));
    EXPECT_NE(error.find("larger"), std::string::npos);
    const auto emptied = clip::WriteUnit(3, {}, error);
    ASSERT_TRUE(emptied) << error;
    EXPECT_TRUE(Clip(3).empty());
    // An empty unit reads as no bytes with the id of the write that emptied it.
    const auto empty = clip::ReadUnit(3, 100, error);
    ASSERT_TRUE(empty) << error;
    EXPECT_TRUE(empty->bytes.empty());
    EXPECT_EQ(empty->clipId, *emptied);
    // Unit 256 has to be refused.
    EXPECT_FALSE(clip::WriteUnit(256, Of("x"), error));
}

// A clip written in pieces is the pieces one after the other; a writer that
// stops half way, or a sink that refuses, leaves the unit's clip as it was.
TEST_F(UnitTransferTest, AClipWrittenInPiecesIsStoredWholeOrNotAtAll)
{
    std::string error;
    const ByteVector before = Of(std::string_view("FORM\0\0\0\4ABCD", 12));
    ASSERT_TRUE(clip::WriteUnit(4, before, error)) << error;
    // Hands over a first piece and then reports failure, so the write is abandoned after the sink
    // has already received bytes.
    const auto halfWay = [](const std::function<bool(clip::Bytes)>& sink) { return sink(Of("FORM")) && false; };
    EXPECT_FALSE(clip::WriteUnitThrough(4, halfWay, error));
    EXPECT_EQ(Clip(4), before);

    const ByteVector large(1 << 20, 'x');
    const auto pieces = [&](const std::function<bool(clip::Bytes)>& sink) {
        // The FORM size 0x00100004 is the 4 bytes of the type plus the 1048576 of large. The empty
        // piece in the middle must be accepted and add nothing; && stops at the first piece the
        // sink refuses.
        return sink(Of(std::string_view("FORM\0\x10\0\x04TEST", 12))) && sink({}) && sink(large);
    };
    const std::optional<clip::ClipId> id = clip::WriteUnitThrough(4, pieces, error);
    ASSERT_TRUE(id) << error;
    ByteVector whole = Of(std::string_view("FORM\0\x10\0\x04TEST", 12));
    // The new tail is filled with the same 'x' that large holds, which gives the expected joined
    // clip.
    whole.resize(whole.size() + large.size(), 'x');
    EXPECT_EQ(Clip(4), whole);
    EXPECT_EQ(clip::CurrentClipId(4), id);
}

TEST_F(UnitTransferTest, StreamedTextIsTheConvertedClip)
{
    const std::string euros = Repeat("\xE2\x82\xAC", 100000);  // the 256 KiB blocks end inside a character
    // The long cases aim at the block edge, byte 262144. The emoji starts at 262142, so two of its
    // bytes fall in each block. The euros end the first block one byte into a character, and the
    // 0xFF after 300000 valid bytes turns the whole text into ISO-8859-1 at the last moment. The
    // last case shrinks to 150001 bytes in CHRS, an odd size that needs a pad.
    const std::string cases[] = {
        "",
        "a",
        "ab",
        std::string("nul\0byte\r\n", 10),
        "gr\xC3\xBC\xC3\x9F",
        "price: 5 \xE2\x82\xAC\n",
        "caf\xE9",
        Repeat("x", 262142) + "\xF0\x9F\x98\x80",
        euros + "\xFF",
        Repeat("\xC3\xA9", 150000) + "!",
    };
    for (const Source source : {Source::File, Source::Pipe})
        for (const std::string& text : cases) {
            clip::TransferReport report;
            ASSERT_TRUE(Copy(7, Of(text), source, report)) << report.message;
            // Compared inside EXPECT_TRUE so that a failure prints the first 20 bytes and the
            // source instead of whole clips of several hundred thousand bytes.
            EXPECT_TRUE(Clip(7) == clip::TextClipFromUtf8(text)) << text.substr(0, 20) << " " << int(source);
        }
}

TEST_F(UnitTransferTest, IffInputIsStoredByteForByteOrRefused)
{
    // 12 bytes: ID, size 3, "abc" and a pad. With the 4 bytes of FTXT they make the FORM size
    // 0x10.
    const std::string chunk = "CHRS" + std::string("\0\0\0\3abc\0", 8);
    const std::string ftxt = "FORM" + std::string("\0\0\0\x10", 4) + "FTXT" + chunk;
    // 0x0F is 4 + 8 + 3, so the pad lies outside the FORM although the bytes are the same.
    const std::string oddForm = "FORM" + std::string("\0\0\0\x0F", 4) + "FTXT" + chunk;  // pad not counted
    // 0x1C is the 4 bytes of the type plus the 24 of the whole FORM inside.
    const std::string nested = "CAT " + std::string("\0\0\0\x1C", 4) + "FTXT" + ftxt;
    struct Case {
        const char* name;
        std::string input;
        std::optional<std::string> stored;  // nullopt: refused as damaged
        bool warned = false;
    };
    // Bytes after the outer group are dropped with a warning, not refused. The cut case keeps 21
    // of 24 bytes, which ends after the first letter of "abc". The size 0x0C leaves room for the
    // chunk's header but not for its data. The bad ID starts with a control character.
    const Case cases[] = {
        {"whole", ftxt, ftxt},
        {"nested", nested, nested},
        {"pad outside the FORM size", oddForm, oddForm},
        {"trailing bytes", ftxt + "junk", ftxt, true},
        {"cut short", ftxt.substr(0, 21), std::nullopt},
        {"chunk past its group", "FORM" + std::string("\0\0\0\x0C", 4) + "FTXT" + chunk, std::nullopt},
        {"bad chunk id", "FORM" + std::string("\0\0\0\x10", 4) + "FTXT" + std::string("\x01HRS\0\0\0\3abc\0", 12),
         std::nullopt},
    };
    const ByteVector before = clip::TextClipFromUtf8("before");
    for (const Source source : {Source::File, Source::Pipe})
        for (const Case& c : cases) {
            std::string error;
            // Puts a known clip back before each case, so that a refused input can be told from
            // one that emptied or half replaced the unit.
            ASSERT_TRUE(clip::WriteUnit(9, before, error));
            clip::TransferReport report;
            const auto id = Copy(9, Of(c.input), source, report);
            EXPECT_EQ(id.has_value(), c.stored.has_value()) << c.name << ": " << report.message;
            EXPECT_EQ(Clip(9), c.stored ? Of(*c.stored) : before) << c.name;
            EXPECT_EQ(report.failure, c.stored ? clip::Failure::None : clip::Failure::BadInput) << c.name;
            EXPECT_EQ(!report.warning.empty(), c.warned) << c.name;
        }
}

TEST_F(UnitTransferTest, PngBecomesIlbmAndComesBack)
{
    // 15 opaque pixels of 15 different colours give a palette picture of 4 planes, so the way
    // there and back loses nothing. The width of 5 also leaves padding in each plane row.
    pictures::Image image{5, 3, {}};
    for (int i = 0; i < 15; ++i)
        image.rgba.insert(image.rgba.end(), {std::uint8_t(i * 17), 40, std::uint8_t(255 - i), 255});
    const ByteVector png = pictures::WritePng(image);
    clip::TransferReport report;
    ASSERT_TRUE(Copy(4, png, Source::Pipe, report)) << report.message;
    std::string error;
    // The streamed clip must equal the whole-buffer conversion, not merely decode to the same
    // pixels.
    EXPECT_EQ(Clip(4), clip::IlbmFromPng(png, {}, error)->ilbm);
    const auto back = pictures::ReadPng(Paste(4, clip::PasteFormat::Automatic, report));
    ASSERT_TRUE(back) << report.message;
    EXPECT_EQ(back->rgba, image.rgba);

    const ByteVector before = Clip(4);
    // The closing IEND chunk takes 12 bytes, so cutting 20 also damages the end of the image data.
    const ByteVector damaged(png.begin(), png.end() - 20);
    EXPECT_FALSE(Copy(4, damaged, Source::File, report));
    EXPECT_EQ(report.failure, clip::Failure::BadInput);
    // 5x3 pixels at 4 bytes each need 60 bytes, over the limit of 16.
    EXPECT_FALSE(Copy(4, png, Source::File, report, {16}));
    EXPECT_NE(report.message.find("limit"), std::string::npos);
    // Neither the damaged PNG nor the one over the limit may have touched the unit.
    EXPECT_EQ(Clip(4), before);
}

TEST_F(UnitTransferTest, PasteGivesWhatEachFormatAsksFor)
{
    std::string error;
    const std::string exact = "\xE2\x82\xAC and \xC3\xA9";
    // The euro sign does not fit ISO-8859-1, so this clip has a UTF8 chunk; the next one fits and
    // has CHRS alone.
    const ByteVector textClip = clip::TextClipFromUtf8(exact);
    const ByteVector latinClip = clip::TextClipFromUtf8("\xC3\xA9t\xC3\xA9");
    // The literal is split because a hex escape takes as many hex digits as follow: "\x048SVX"
    // would read the 8 as part of the escape.
    const ByteVector other = Of(std::string_view("FORM\0\0\0\x04"
                                                 "8SVX",
                                                 12));
    struct Case {
        const char* name;
        ByteVector clip;
        clip::PasteFormat format;
        std::optional<ByteVector> output;  // nullopt: refused
        clip::Failure failure;
    };
    // Automatic turns text into UTF-8 and passes another FORM through unchanged, while Text and
    // Png refuse a clip of the wrong kind. Raw differs for bytes that are no IFF: it still writes
    // them but reports BadInput, so output and failure are checked separately.
    const Case cases[] = {
        {"text with UTF8 chunk", textClip, clip::PasteFormat::Automatic, Of(exact), clip::Failure::None},
        {"text from CHRS", latinClip, clip::PasteFormat::Text, Of("\xC3\xA9t\xC3\xA9"), clip::Failure::None},
        {"text raw", textClip, clip::PasteFormat::Raw, textClip, clip::Failure::None},
        {"other FORM", other, clip::PasteFormat::Automatic, other, clip::Failure::None},
        {"short non-IFF", Of("abc"), clip::PasteFormat::Automatic, std::nullopt, clip::Failure::BadInput},
        {"short non-IFF raw", Of("abc"), clip::PasteFormat::Raw, Of("abc"), clip::Failure::BadInput},
        {"text of a sound", other, clip::PasteFormat::Text, std::nullopt, clip::Failure::BadInput},
        {"picture of a text", textClip, clip::PasteFormat::Png, std::nullopt, clip::Failure::BadInput},
        {"empty unit", {}, clip::PasteFormat::Automatic, std::nullopt, clip::Failure::EmptyUnit},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(clip::WriteUnit(12, c.clip, error));
        clip::TransferReport report;
        const ByteVector output = Paste(12, c.format, report);
        EXPECT_EQ(report.failure, c.failure) << c.name << ": " << report.message;
        // For a refused paste the output file is not examined; a message is what counts.
        if (c.output)
            EXPECT_EQ(output, *c.output) << c.name;
        else
            EXPECT_FALSE(report.message.empty()) << c.name;
    }
}

TEST_F(UnitTransferTest, LongTextPastesInFull)
{
    // 30000 lines of 9 bytes and 20000 of 6 make 390000 bytes. The euros stand in the first part
    // alone, yet the plain rest must come from the UTF8 chunk too.
    const std::string text = Repeat("line \xE2\x82\xAC\n", 30000) + Repeat("plain\n", 20000);
    std::string error;
    ASSERT_TRUE(clip::WriteUnit(1, clip::TextClipFromUtf8(text), error));
    clip::TransferReport report;
    EXPECT_TRUE(Paste(1, clip::PasteFormat::Automatic, report) == Of(text)) << report.message;
    // No UTF8 chunk this time: 100000 bytes in CHRS must grow to 200000 on the way out.
    const std::string latin = Repeat("\xC3\xA9", 100000);
    ASSERT_TRUE(clip::WriteUnit(1, clip::TextClipFromUtf8(latin), error));
    EXPECT_TRUE(Paste(1, clip::PasteFormat::Text, report) == Of(latin)) << report.message;
}

}  // namespace
