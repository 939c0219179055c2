// Reading IFF with iffparse: real files from other programs, hand-made
// damaged streams, and the chunk tree, properties and collections a
// reader sees.
#include "corpus.h"
#include "platform/dos.h"
#include "platform/iffparse.h"

#include "dos_environment.h"
#include "test_bytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::string;
using namespace testbytes;

// An IFF handle reading one host file, closed again in the right order.
class DosReader {
public:
    // The stream must be set before InitIFFasDOS and OpenIFF, which work on it. If the file or the
    // handle cannot be had, the constructor returns early and opened keeps its error value, so a
    // test that checks it sees the failure.
    explicit DosReader(const std::string& path)
    {
        file = Open(path.c_str(), MODE_OLDFILE);
        iff = AllocIFF();
        if (!file || !iff)
            return;
        iff->iff_Stream = file;
        InitIFFasDOS(iff);
        opened = OpenIFF(iff, IFFF_READ);
    }
    ~DosReader()
    {
        // The handle is closed before it is freed, and the file goes last because the handle still
        // refers to it as its stream until then.
        if (iff) {
            CloseIFF(iff);
            FreeIFF(iff);
        }
        Close(file);
    }
    // A copy would close the same file and free the same handle a second time.
    DosReader(const DosReader&) = delete;
    DosReader& operator=(const DosReader&) = delete;

    BPTR file = nullptr;
    IFFHandle* iff = nullptr;
    LONG opened = IFFERR_NOHOOK;
};

// The walk of a whole stream in STEP mode, as "+ID:TYPE" on entering and
// "-ID" on leaving, and the code it ended with.
struct Walk {
    std::string events;
    LONG end = 0;
};

// Ends at the first code that is neither 0 nor IFFERR_EOC and stores it in end. The limit on steps
// turns a parser that never finishes into a failed test and not a hanging one.
Walk StepThrough(IFFHandle* iff)
{
    Walk walk;
    // Four characters and a NUL each. There are two buffers because both texts are used in one
    // expression, where a shared one would be overwritten.
    char id[5], type[5];
    for (int steps = 0; steps < 100000; ++steps) {
        LONG result = ParseIFF(iff, IFFPARSE_STEP);
        if (result == 0) {
            ContextNode* chunk = CurrentChunk(iff);
            walk.events += std::string("+") + IDtoStr(chunk->cn_ID, id) + ":" + IDtoStr(chunk->cn_Type, type) + " ";
        } else if (result == IFFERR_EOC) {
            // On IFFERR_EOC the chunk being left is still the current one, so its ID can be read
            // here.
            walk.events += std::string("-") + IDtoStr(CurrentChunk(iff)->cn_ID, id) + " ";
        } else {
            walk.end = result;
            return walk;
        }
    }
    ADD_FAILURE() << "the parse did not end";
    return walk;
}

class IffRead : public ::testing::Test {
protected:
    // Numbers the files, so several streams of one test do not overwrite each other. After the
    // call, count is the number of the newest stream, which the mutation test uses to delete it.
    std::string Store(const Bytes& bytes)
    {
        std::string path = home.Path("stream-" + std::to_string(++count));
        home.WriteFile("stream-" + std::to_string(count), bytes);
        return path;
    }

    dostest::ScratchHome home;
    int count = 0;
};

TEST_F(IffRead, EveryCorpusFileEndsCleanlyOrWithTheErrorOfItsDamage)
{
    // The damaged files and how they are damaged; every other IFF file of
    // the corpus must parse to its end.
    const std::map<std::string, LONG> damaged = {
        {"ftxt/ftxt-truncated.iff", IFFERR_SEEK},          // CHRS claims more than the file has
        {"ilbm/incorrect-cmap-size.iff", IFFERR_MANGLED},  // the next chunk header is misaligned
        {"ilbm/missing-body-chunk.iff", IFFERR_READ},      // the FORM claims more than the file has
        {"ilbm/truncated-bmhd-chunk.iff", IFFERR_READ},    // the file ends inside a chunk header
    };
    REQUIRE_CORPUS_FILE("ftxt");
    int parsed = 0;
    for (const auto& entry : fs::recursive_directory_iterator(CorpusDirectory())) {
        // Selects by folder or extension: everything in ftxt and iff-other, every catalog, and
        // ilbm without its generator sources and .ppm pictures. Any other kind of file added to
        // those folders has to be excluded here, or it is expected to parse as IFF.
        std::string relative = fs::relative(entry.path(), CorpusDirectory()).string();
        std::string extension = entry.path().extension().string();
        bool iff =
            relative.starts_with("ftxt/") || relative.starts_with("iff-other/") || extension == ".catalog" ||
            (relative.starts_with("ilbm/") && !relative.starts_with("ilbm/generated/src/") && extension != ".ppm");
        if (!entry.is_regular_file() || !iff)
            continue;
        SCOPED_TRACE(relative);
        DosReader reader(entry.path().string());
        ASSERT_EQ(reader.opened, 0);
        Walk walk = StepThrough(reader.iff);
        auto expected = damaged.find(relative);
        EXPECT_EQ(walk.end, expected == damaged.end() ? IFFERR_EOF : expected->second) << walk.events;
        ++parsed;
    }
    // Guards against a test that passes because the filter matched next to nothing.
    EXPECT_GT(parsed, 40);
}

TEST_F(IffRead, StepModeShowsTheTreeOfNestedGroups)
{
    // A data chunk is reported with the type of the group around it, hence XTRA:FTXT. IDs keep
    // their padding: "CAT " with a blank type prints as "+CAT :" and five spaces, four for the
    // type and one as separator.
    struct Case {
        const char* name;
        Bytes stream;
        std::string events;
    } cases[] = {
        {"text with an unknown chunk first", Group("FORM", "FTXT", Chunk("XTRA", "abc") + Chunk("CHRS", "hi")),
         "+FORM:FTXT +XTRA:FTXT -XTRA +CHRS:FTXT -CHRS -FORM "},
        {"a LIST with a PROP and two FORMs",
         Group("LIST", "ILBM",
               Group("PROP", "ILBM", Chunk("CMAP", "rgb")) + Group("FORM", "ILBM", Chunk("BODY", "x")) +
                   Group("FORM", "ILBM", Chunk("BODY", "yz"))),
         "+LIST:ILBM +PROP:ILBM +CMAP:ILBM -CMAP -PROP +FORM:ILBM +BODY:ILBM -BODY -FORM "
         "+FORM:ILBM +BODY:ILBM -BODY -FORM -LIST "},
        {"a CAT of two forms of different types",
         Group("CAT ", "    ", Group("FORM", "FTXT", Chunk("CHRS", "a")) + Group("FORM", "8SVX", "")),
         "+CAT :     +FORM:FTXT +CHRS:FTXT -CHRS -FORM +FORM:8SVX -FORM -CAT  "},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        DosReader reader(Store(test.stream));
        Walk walk = StepThrough(reader.iff);
        EXPECT_EQ(walk.events, test.events);
        EXPECT_EQ(walk.end, IFFERR_EOF);
    }
}

TEST_F(IffRead, DamagedStreamsEndInTheirErrorCode)
{
    // Each level wraps the last in a further 12 bytes with a size that fits, so only the depth of
    // nesting is left to object to.
    Bytes deep = Chunk("CHRS", "x");
    for (int level = 0; level < 1500; ++level)
        deep = Group("FORM", "FTXT", deep);
    Bytes text = Group("FORM", "FTXT", Chunk("CHRS", "hello"));
    // In the case of the chunk larger than its FORM, the size 16 covers the type (4), a chunk
    // header (8) and 4 data bytes, while the chunk claims 9. The cut at 16 bytes in a later case
    // falls between a chunk's ID and its size, as the data of the FORM starts at byte 12.
    struct Case {
        const char* name;
        Bytes stream;
        LONG end;
    } cases[] = {
        {"empty stream", "", IFFERR_EOF},
        {"plain text", "Just some text, no IFF at all.", IFFERR_NOTIFF},
        {"FORM cut inside its header", Id("FORM") + Bytes(2, '\0'), IFFERR_READ},
        {"FORM without its type", Id("FORM") + Long(4), IFFERR_READ},
        {"FORM size below 4", Id("FORM") + Long(2) + "FTXT", IFFERR_MANGLED},
        {"FORM size of 3 GiB", Id("FORM") + Long(0xC0000000) + "FTXT", IFFERR_MANGLED},
        {"lower-case form type", Group("FORM", "ftxt", ""), IFFERR_MANGLED},
        {"FORM type naming a group", Group("FORM", "LIST", ""), IFFERR_MANGLED},
        {"chunk larger than its FORM", Id("FORM") + Long(16) + "FTXT" + Id("CHRS") + Long(9) + "abcd", IFFERR_MANGLED},
        {"chunk size of 2 GiB", Id("FORM") + Long(16) + "FTXT" + Id("CHRS") + Long(0x80000000) + "abcd",
         IFFERR_MANGLED},
        {"identifier with control characters", Group("FORM", "FTXT", Chunk("\x01\x02\x03\x04", "ab")), IFFERR_MANGLED},
        {"identifier with a leading space", Group("FORM", "FTXT", Chunk(" ABC", "ab")), IFFERR_MANGLED},
        {"FORM ending in a partial header", Id("FORM") + Long(10) + "FTXT" + "CHRS\0\0", IFFERR_MANGLED},
        {"data chunk directly in a CAT", Group("CAT ", "    ", Chunk("CHRS", "a")), IFFERR_SYNTAX},
        {"PROP inside a FORM", Group("FORM", "FTXT", Group("PROP", "FTXT", "")), IFFERR_SYNTAX},
        {"group inside a PROP", Group("LIST", "FTXT", Group("PROP", "FTXT", Group("FORM", "FTXT", ""))), IFFERR_SYNTAX},
        {"stream ending inside a chunk header", text.substr(0, 16), IFFERR_READ},
        {"nesting deeper than any real file", deep, IFFERR_MANGLED},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::string path = Store(test.stream);
        DosReader reader(path);
        LONG result = 0;
        // Entering and leaving 1501 nested chunks takes about 3000 steps, so the limit of 5000
        // would not cut off even the deepest stream here.
        for (int step = 0; step < 5000 && (result == 0 || result == IFFERR_EOC); ++step)
            result = ParseIFF(reader.iff, IFFPARSE_RAWSTEP);
        EXPECT_EQ(result, test.end);
        // The second call uses another mode on purpose: the final code has to persist whichever
        // way the caller goes on.
        EXPECT_EQ(ParseIFF(reader.iff, IFFPARSE_SCAN), test.end) << "an ended parse stays ended";
    }
}

TEST_F(IffRead, ReadChunkBytesDeliversDataWithoutPadAndWhatATruncatedStreamHas)
{
    Bytes two = Group("FORM", "FTXT", Chunk("CHRS", "odd") + Chunk("CHRS", "next"));
    // The FORM claims 40 bytes and the chunk 20, but only nine follow.
    Bytes truncated = Id("FORM") + Long(40) + "FTXT" + Id("CHRS") + Long(20) + "only this";
    struct Case {
        const char* name;
        Bytes stream;
        std::vector<std::string> texts;
        LONG lastRead;
        LONG end;
    } cases[] = {
        {"odd chunk, then another", two, {"odd", "next"}, 0, IFFERR_EOF},
        {"chunk cut short by the end of the stream", truncated, {"only this"}, IFFERR_READ, IFFERR_READ},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        DosReader reader(Store(test.stream));
        ASSERT_EQ(StopChunk(reader.iff, MAKE_ID('F', 'T', 'X', 'T'), MAKE_ID('C', 'H', 'R', 'S')), 0);
        std::vector<std::string> texts;
        LONG result, read = 0;
        while ((result = ParseIFF(reader.iff, IFFPARSE_SCAN)) == 0) {
            std::string text;
            // A buffer of three makes "odd" fill it exactly, so the next read must return 0 and
            // not the pad byte. "next" arrives as three bytes and one, and "only this" as three
            // full reads before the fourth reports the error.
            char buffer[3];
            while ((read = ReadChunkBytes(reader.iff, buffer, sizeof buffer)) > 0)
                text.append(buffer, static_cast<size_t>(read));
            texts.push_back(text);
        }
        EXPECT_EQ(texts, test.texts);
        // Holds the result that ended the last inner loop: 0 at the regular end of a chunk,
        // negative when the stream ran out. The text gathered up to then is kept either way.
        EXPECT_EQ(read, test.lastRead);
        EXPECT_EQ(result, test.end);
    }
}

TEST_F(IffRead, PropertiesFollowTheirScopeAndCollectionsKeepEveryInstance)
{
    const LONG ILBM = MAKE_ID('I', 'L', 'B', 'M'), CMAP = MAKE_ID('C', 'M', 'A', 'P'),
               BODY = MAKE_ID('B', 'O', 'D', 'Y'), CRNG = MAKE_ID('C', 'R', 'N', 'G');
    Bytes stream = Group("LIST", "ILBM",
                         Group("PROP", "ILBM", Chunk("CMAP", "shared")) +
                             Group("FORM", "ILBM", Chunk("CRNG", "1") + Chunk("CRNG", "2") + Chunk("BODY", "a")) +
                             Group("FORM", "ILBM", Chunk("CMAP", "own") + Chunk("BODY", "b")));
    DosReader reader(Store(stream));
    // Properties, collections and stops have to be declared before the parse passes the chunks
    // they name.
    PropChunk(reader.iff, ILBM, CMAP);
    CollectionChunk(reader.iff, ILBM, CRNG);
    StopChunk(reader.iff, ILBM, BODY);

    std::vector<std::string> palettes, ranges;
    // Scanning returns 0 only at the declared stop, so the body runs once for each BODY, while the
    // property and collection chunks before it are stored on the way.
    while (ParseIFF(reader.iff, IFFPARSE_SCAN) == 0) {
        StoredProperty* palette = FindProp(reader.iff, ILBM, CMAP);
        ASSERT_NE(palette, nullptr);
        // Stored data has a size and no promised NUL, so the string is built with its length.
        palettes.emplace_back(static_cast<char*>(palette->sp_Data), static_cast<size_t>(palette->sp_Size));
        std::string seen;
        for (CollectionItem* item = FindCollection(reader.iff, ILBM, CRNG); item; item = item->ci_Next)
            seen.append(static_cast<char*>(item->ci_Data), static_cast<size_t>(item->ci_Size));
        ranges.push_back(seen);
    }
    // The first FORM has no CMAP and sees the one from the PROP; the second has its own, which
    // takes precedence.
    EXPECT_EQ(palettes, (std::vector<std::string>{"shared", "own"}));
    // The list starts with the newest item, so "1" then "2" reads as "21". The second FORM sees
    // nothing, because the items of the first went out of scope with it.
    EXPECT_EQ(ranges, (std::vector<std::string>{"21", ""}));
}

TEST_F(IffRead, OddFormSizeThatLeavesOutTheLastPadByteIsAccepted)
{
    // As some picture writers do: the FORM size stops at the odd BODY's end.
    Bytes body = Chunk("BODY", "abc");
    // 4 + 8 + 3 is 15 bytes for the type, the chunk header and "abc"; the pad byte that follows
    // lies outside the FORM. The second FORM gives the stream more data after it, yet the walk has
    // to end with the first top-level group.
    Bytes stream = Id("FORM") + Long(4 + 8 + 3) + "ILBM" + body + Group("FORM", "FTXT", "");
    DosReader reader(Store(stream));
    Walk walk = StepThrough(reader.iff);
    EXPECT_EQ(walk.events, "+FORM:ILBM +BODY:ILBM -BODY -FORM ");
    EXPECT_EQ(walk.end, IFFERR_EOF);
}

TEST_F(IffRead, MutatedCorpusFilesNeverCrashOrHang)
{
    std::vector<Bytes> seeds;
    for (const char* name : {"ftxt/ftxt-fons-multi-chrs.iff", "ftxt/cat-two-ftxt.iff", "ilbm/gradient.iff",
                             "iff-other/pointer_crosshair.prefs", "catalog/amigagpt/AmigaGPT.catalog"}) {
        seeds.push_back(ReadHostFile(CorpusDirectory() / name));
        // An empty seed would also make the modulo operations below divide by zero.
        ASSERT_FALSE(seeds.back().empty()) << name;
    }
    // With a fixed seed and the raw generator output, every run makes the same 300 streams, so the
    // round number in a failure is enough to repeat it.
    std::mt19937 random(1985);
    for (int round = 0; round < 300; ++round) {
        Bytes stream = seeds[round % seeds.size()];
        for (int flip = 0; flip < 1 + round % 8; ++flip) {
            // Changes fall in the first 64 bytes at round 0 and the first 363 at round 299, near
            // the headers that steer the parser; the minimum keeps the index inside shorter
            // streams.
            size_t at = random() % std::min<size_t>(stream.size(), 64 + round);
            stream[at] = static_cast<char>(random());
        }
        // Every third round also cuts the stream, possibly to nothing. As 3 and 5 share no factor,
        // each of the five seeds gets cut in some rounds.
        if (round % 3 == 0)
            stream.resize(random() % stream.size());
        DosReader reader(Store(stream));
        // Declared so that damaged sizes also reach the code that stores properties and
        // collections, and not only the walk over the chunks.
        PropChunk(reader.iff, MAKE_ID('F', 'T', 'X', 'T'), MAKE_ID('F', 'O', 'N', 'S'));
        CollectionChunk(reader.iff, MAKE_ID('I', 'L', 'B', 'M'), MAKE_ID('C', 'M', 'A', 'P'));
        LONG result = 0;
        int steps = 0;
        while ((result = ParseIFF(reader.iff, IFFPARSE_STEP)) == 0 || result == IFFERR_EOC)
            ASSERT_LT(++steps, 100000) << "round " << round;
        // The error codes are negative, with IFFERR_EOF the highest of this range, so the two
        // checks together demand a result between IFFERR_NOHOOK and IFFERR_EOF.
        EXPECT_LE(result, IFFERR_EOF);
        EXPECT_GE(result, IFFERR_NOHOOK);
        // Keeps 300 files from piling up. The reader still has the file open here, which POSIX
        // allows: the name goes now and the data when it is closed.
        std::filesystem::remove(home.Path("stream-" + std::to_string(count)));
    }
}

TEST_F(IffRead, CallsOutOfTurnAreRefused)
{
    IFFHandle* iff = AllocIFF();
    ASSERT_NE(iff, nullptr);
    EXPECT_EQ(OpenIFF(iff, IFFF_READ), IFFERR_NOHOOK) << "no stream yet";
    EXPECT_EQ(ParseIFF(iff, IFFPARSE_SCAN), IFFERR_SYNTAX) << "not open";
    EXPECT_EQ(CurrentChunk(iff), nullptr);
    // OpenIFF failed on this handle, so it is freed without a CloseIFF.
    FreeIFF(iff);
    FreeIFF(nullptr);

    // Opened but not yet parsed, so there is no current chunk for the read below.
    DosReader reader(Store(Group("FORM", "FTXT", "")));
    char buffer[4];
    EXPECT_EQ(ReadChunkBytes(reader.iff, buffer, 4), IFFERR_SYNTAX) << "no chunk entered";
    EXPECT_EQ(PushChunk(reader.iff, 0, MAKE_ID('C', 'H', 'R', 'S'), 1), IFFERR_SYNTAX) << "reading, not writing";
    EXPECT_EQ(ParseIFF(reader.iff, 7), IFFERR_SYNTAX) << "unknown mode";
}

}  // namespace
