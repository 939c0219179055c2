// The ILBM decoder against netpbm's ilbmtoppm (stored results and, where
// installed, ilbmtoppm and ppmtoilbm run now), against hand-made pictures
// with known colours, and against damaged files.
//
// Where netpbm does not show what an Amiga shows, the expectations follow
// the Amiga: colour maps written with 4-bit guns are shown at full range
// (netpbm leaves 0xF0 as 0xF0, the display shows 0xFF); HAM rows start from
// colour register 0 (netpbm starts from black); extra-halfbrite colours are
// always halves of the first 32 registers (netpbm uses stored entries 32..63
// when the map has them). Masks and transparency become alpha, which a PPM
// cannot hold, so they are checked by hand-made pictures only.
#include "Ilbm.h"
#include "corpus.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace fixtures;
using view::Picture;
using view::Rgba;

namespace {

// Keeps the upper four bits and repeats them in the lower four, so 0xF0 becomes 0xFF, 0x80 becomes
// 0x88 and 0x10 becomes 0x11. The low bits of the input are dropped: 0x78 gives 0x77.
std::uint8_t Widen(std::uint8_t value) { return std::uint8_t((value & 0xF0) | (value >> 4)); }

// What is known beforehand about a picture, and so which differences from netpbm are to be
// accepted. With both fields at their defaults the colours must match exactly.
struct Oracle {
    bool fourBitMap = false;  // colour map written with 4-bit guns
    int ham = 0;              // 6 or 8 for HAM pictures
};

// Takes the first CMAP that holds at least one whole colour and returns it as the display shows
// it, widened if the map is 4-bit. The file must already be known to parse, since the result of
// ReadIff is used unchecked; CheckAgainst calls this after DecodeFile has succeeded on the same
// bytes.
Rgba RegisterZero(const std::vector<std::uint8_t>& file, bool fourBitMap)
{
    const auto iff = view::ReadIff(file);
    for (const view::IffForm& form : iff->forms)
        if (const view::IffChunk* map = form.Find(view::MakeId("CMAP")); map && map->data.size() >= 3) {
            const Rgba colour{map->data[0], map->data[1], map->data[2], 255};
            return fourBitMap ? Rgba{Widen(colour.red), Widen(colour.green), Widen(colour.blue), 255} : colour;
        }
    // A picture without a map ends here. The value then does no harm, because the comparison looks
    // at register 0 only in HAM rows.
    return {};
}

// Compares our picture with netpbm's, allowing exactly the differences the
// Amiga rules above explain.
void ExpectSameAsNetpbm(const Picture& ours, Picture netpbm, const Oracle& oracle, Rgba zero)
{
    // The loops below index both pictures with our coordinates, so the sizes have to agree first.
    // A failed ASSERT leaves just this function, and the caller goes on with its next picture.
    ASSERT_EQ(ours.width, netpbm.width);
    ASSERT_EQ(ours.height, netpbm.height);
    // The PPM holds the stored guns unwidened, so its pixels are widened before comparing. This
    // changes the function's own copy, which is why the picture is passed by value.
    if (oracle.fourBitMap)
        for (Rgba& pixel : netpbm.pixels)
            pixel = {Widen(pixel.red), Widen(pixel.green), Widen(pixel.blue), 255};
    // Counts reported pixels. Both loops stop at five, so a picture that is wrong all over does
    // not flood the log.
    int wrong = 0;
    for (int y = 0; y < ours.height && wrong < 5; ++y) {
        // In a HAM row the two differ until both hold the same colour; from
        // then on they must agree. Before that, a gun netpbm has not yet set
        // is 0 in netpbm and register 0's gun here, and a modified gun keeps
        // the low bits it started with.
        bool startOfRow = oracle.ham != 0;
        // The bits that a HAM modify leaves alone: the lower two in HAM8, where six bits are
        // replaced, and the lower four in HAM6, where four are.
        const std::uint8_t low = oracle.ham == 8 ? 0x03 : 0x0F;
        for (int x = 0; x < ours.width && wrong < 5; ++x) {
            Rgba mine = ours.At(x, y);
            // A PPM has no alpha and ParsePpm fills in 255, so our alpha is levelled before the
            // pixels are compared.
            mine.alpha = 255;
            const Rgba theirs = netpbm.At(x, y);
            if (mine == theirs) {
                // Both decoders now hold the same colour, so what follows in this row must be
                // identical. The flag is set again at the next row, where both start afresh.
                startOfRow = false;
                continue;
            }
            // Decides for one gun whether our value a and netpbm's b can differ just by the start
            // of the row, z being register 0's gun. In HAM6 with z = 10, a modify to 15 gives 0xFA
            // here and may be 0xF0 there: 0xF0 | (10 & 0x0F) is 0xFA, so it is accepted.
            const auto fromZero = [low](std::uint8_t a, std::uint8_t b, std::uint8_t z) {
                return a == b || (b == 0 && a == z) || a == (b | (z & low));
            };
            // All three guns must be explained this way. The flag stays set, because the colours
            // still differ and the next pixel may inherit the difference.
            if (startOfRow && fromZero(mine.red, theirs.red, zero.red) &&
                fromZero(mine.green, theirs.green, zero.green) && fromZero(mine.blue, theirs.blue, zero.blue))
                continue;
            ++wrong;
            // The guns are cast to int because a stream would print an 8-bit value as a character.
            ADD_FAILURE() << "pixel " << x << "," << y << ": ours " << int(mine.red) << "," << int(mine.green) << ","
                          << int(mine.blue) << " netpbm " << int(theirs.red) << "," << int(theirs.green) << ","
                          << int(theirs.blue);
        }
    }
}

// One corpus file with what the comparison must know about it. In the table, {true, 6} means a
// 4-bit map in a HAM6 picture and {} means neither.
struct CorpusPicture {
    const char* file;
    Oracle oracle;
    // Whether an ilbmtoppm result lies beside the picture. Where it is false, the picture is
    // compared only in the test that runs ilbmtoppm.
    bool storedPpm;
};

// The 4-bit maps are those for which ilbmtoppm warns "probably shifted 4-bit colormap".
const CorpusPicture corpusPictures[] = {
    {"ilbm/AmigaGPTIcon45x45.iff", {}, true},
    {"ilbm/backlogo2.brush", {}, true},
    {"ilbm/brush-transparent-color.iff", {}, true},
    {"ilbm/clipper.iff", {}, false},
    {"ilbm/emacs.pic", {true, 0}, true},
    {"ilbm/fashion.iff", {true, 6}, true},
    {"ilbm/fx_intsel.ilbm", {}, true},
    {"ilbm/gradient-uncompressed.iff", {}, true},
    {"ilbm/gradient.iff", {}, true},
    {"ilbm/ham6.iff", {false, 6}, true},
    {"ilbm/ideas.ron_saake.Marker.iff", {}, false},
    {"ilbm/ilbm8lores.iff", {true, 0}, true},
    {"ilbm/onlinehelp.iff", {}, false},
    {"ilbm/porsche930.iff", {false, 6}, false},
    {"ilbm/prefs_vmem.iff", {}, true},
    {"ilbm/ref.iff", {}, true},
    {"ilbm/rt32.iff", {true, 0}, true},
    {"ilbm/serenity.lbm", {}, false},
    {"ilbm/sfx-colors.palette", {}, true},
    {"ilbm/sfx_standart.1.brush", {}, true},
    {"ilbm/small-24bit.iff", {}, true},
    {"ilbm/spock.iff", {true, 0}, false},
    {"ilbm/starflight.iff", {true, 0}, true},
    {"ilbm/tb_winmode.ilbm", {}, true},
    {"ilbm/test-stencil.iff", {}, true},
    {"ilbm/tng.iff", {false, 8}, true},
    {"ilbm/worldmap.iff", {}, true},
    {"ilbm/generated/gen-gingham-3planes.iff", {}, true},
    {"ilbm/generated/gen-gingham-5planes-nocompress.iff", {}, true},
    {"ilbm/generated/gen-gingham-cmaponly.iff", {}, true},
    {"ilbm/generated/gen-graypattern-1plane.iff", {}, true},
    {"ilbm/generated/gen-poles-aga-8planes.iff", {}, true},
    {"ilbm/generated/gen-poles-ecs-24if.iff", {}, true},
    {"ilbm/generated/gen-poles-map-gingham.iff", {}, true},
    {"ilbm/generated/gen-rainbow2d-24bit-nocompress.iff", {}, true},
    {"ilbm/generated/gen-rainbow2d-24bit.iff", {}, true},
    {"ilbm/generated/gen-rainbow2d-ham6.iff", {false, 6}, true},
    {"ilbm/generated/gen-rainbow2d-ham8-nocompress.iff", {false, 8}, true},
    {"ilbm/generated/gen-rainbow2d-q32-ecs-5planes.iff", {}, true},
    {"ilbm/generated/gen-ramp-8planes.iff", {}, true},
};

// The common path of the netpbm tests: decodes the file, parses the reference PPM and compares the
// two. Its ASSERTs end this call but not the calling test, so one bad picture does not hide the
// others.
void CheckAgainst(const std::vector<std::uint8_t>& file, const std::vector<std::uint8_t>& ppm, const Oracle& oracle)
{
    std::string error;
    const auto ours = DecodeFile(file, error);
    ASSERT_TRUE(ours) << error;
    const auto netpbm = ParsePpm(ppm);
    ASSERT_TRUE(netpbm);
    // Register 0 is read from the same file bytes with the same 4-bit flag, so it is in the
    // widened form that both pictures have by the time their pixels are compared.
    ExpectSameAsNetpbm(*ours, *netpbm, oracle, RegisterZero(file, oracle.fourBitMap));
}

TEST(IlbmCorpus, MatchesStoredIlbmtoppmResults)
{
    REQUIRE_CORPUS_FILE("ilbm");
    for (const CorpusPicture& picture : corpusPictures) {
        if (!picture.storedPpm)
            continue;
        // The checks sit in shared helpers and fail at the same source lines for all pictures, so
        // the trace is what tells which picture it was.
        SCOPED_TRACE(picture.file);
        // The stored result has ".ppm" added to the full name, as in ham6.iff.ppm; the old
        // extension is not replaced.
        CheckAgainst(ReadFile(CorpusPath(picture.file)), ReadFile(CorpusPath(std::string(picture.file) + ".ppm")),
                     picture.oracle);
    }
}

TEST(IlbmCorpus, MatchesIlbmtoppmRunNow)
{
    REQUIRE_CORPUS_FILE("ilbm");
    if (!HasProgram("ilbmtoppm"))
        GTEST_SKIP() << "ilbmtoppm (netpbm) is not installed";
    for (const CorpusPicture& picture : corpusPictures) {
        SCOPED_TRACE(picture.file);
        const std::string path = CorpusPath(picture.file);
        // The quotes keep a path with spaces in one argument. Error output is dropped because
        // ilbmtoppm warns about some of these maps, and those warnings would mix with the test
        // log.
        const auto ppm = RunCommand("ilbmtoppm '" + path + "' 2>/dev/null");
        // Empty when the command exits with an error. Unlike a failure inside CheckAgainst, this
        // ends the whole test.
        ASSERT_TRUE(ppm);
        CheckAgainst(ReadFile(path), *ppm, picture.oracle);
    }
}

// rt64.iff stores 64 colours although extra-halfbrite has only 32 registers;
// with its map cut to those 32, netpbm halves them as the Amiga does.
TEST(IlbmCorpus, ExtraHalfbriteUsesHalvesOfTheFirst32Registers)
{
    REQUIRE_CORPUS_FILE("ilbm/rt64.iff");
    if (!HasProgram("ilbmtoppm"))
        GTEST_SKIP() << "ilbmtoppm (netpbm) is not installed";
    const auto original = ReadFile(CorpusPath("ilbm/rt64.iff"));
    // The file is rebuilt chunk by chunk in its old order, with the map alone changed, so that the
    // writer works out new chunk and FORM sizes for the shorter map.
    IffWriter writer;
    const auto iff = view::ReadIff(original);
    for (const view::IffChunk& chunk : iff->forms[0].chunks) {
        std::vector<std::uint8_t> data(chunk.data.begin(), chunk.data.end());
        // Three bytes per colour: 64 colours take 192 bytes, and 96 remain.
        if (chunk.id == view::MakeId("CMAP"))
            data.resize(32 * 3);
        writer.Chunk(view::IdText(chunk.id), data);
    }
    const std::string path = TemporaryPath("rt32regs.iff");
    WriteFile(path, writer.Form("ILBM"));
    const auto ppm = RunCommand("ilbmtoppm '" + path + "' 2>/dev/null");
    ASSERT_TRUE(ppm);
    // Reads back the cut file, so both decoders see the same bytes. The map is 4-bit, and halving
    // before or after widening agrees: netpbm's half of 0xF0 is 0x78, which Widen turns into 0x77,
    // and half of the 4-bit gun 15 is 7, shown as 0x77.
    CheckAgainst(ReadFile(path), *ppm, {true, 0});
    std::remove(path.c_str());
}

// One ppmtoilbm run. The options go to the command line unchanged, and ham must say which HAM mode
// they ask for, or the start of each row would be judged by the wrong rule.
struct Generated {
    const char* source;
    const char* options;
    int ham;
};

TEST(IlbmGenerated, PpmtoilbmPicturesDecodeLikeIlbmtoppm)
{
    REQUIRE_CORPUS_FILE("ilbm/generated/src");
    if (!HasProgram("ppmtoilbm") || !HasProgram("ilbmtoppm"))
        GTEST_SKIP() << "ppmtoilbm/ilbmtoppm (netpbm) are not installed";
    // Covers 1 and 3 to 8 planes, both HAM modes and 24-bit, with packed and unpacked bodies, so
    // that a fault can be narrowed to the plane count, the colour mode or the unpacking.
    const Generated cases[] = {
        {"gray.pbm", "-fixplanes 1", 0},
        {"gingham.ppm", "-fixplanes 3", 0},
        {"gingham.ppm", "-fixplanes 4 -nocompress", 0},
        {"rainbow2d-q32.ppm", "-fixplanes 5", 0},
        {"rainbow2d-q32.ppm", "-fixplanes 6 -nocompress", 0},
        {"rainbow2d-q32.ppm", "-fixplanes 7", 0},
        {"poles.ppm", "-fixplanes 8", 0},
        {"ramp.pgm", "-fixplanes 8 -nocompress", 0},
        {"rainbow2d.ppm", "-ham6", 6},
        {"poles.ppm", "-ham6 -nocompress", 6},
        {"rainbow2d.ppm", "-ham8", 8},
        {"poles.ppm", "-ham8 -nocompress", 8},
        {"rainbow2d.ppm", "-24force", 0},
        {"poles.ppm", "-24force -nocompress", 0},
    };
    // One path serves all cases. WriteFile truncates, so a short picture cannot keep the tail of a
    // longer one before it.
    const std::string path = TemporaryPath("generated.iff");
    for (const Generated& generated : cases) {
        SCOPED_TRACE(std::string(generated.source) + " " + generated.options);
        const std::string source = CorpusPath(std::string("ilbm/generated/src/") + generated.source);
        const auto ilbm = RunCommand("ppmtoilbm " + std::string(generated.options) + " '" + source + "' 2>/dev/null");
        ASSERT_TRUE(ilbm);
        // ilbmtoppm reads the picture from this file, while our decoder gets the same bytes from
        // memory.
        WriteFile(path, *ilbm);
        const auto ppm = RunCommand("ilbmtoppm '" + path + "' 2>/dev/null");
        ASSERT_TRUE(ppm);
        CheckAgainst(*ilbm, *ppm, {false, generated.ham});
    }
    std::remove(path.c_str());
}

// A picture built in memory with its known colours. The length of the expected row also states the
// width the decoder must report.
struct HandMade {
    const char* name;
    std::vector<std::uint8_t> file;
    std::vector<Rgba> expected;  // the first row
};

// Builds an ILBM of one row. An empty map leaves out the CMAP and an unset mode the CAMG, whereas
// a mode of 0 does write one. The body is not packed, so the header must say compression 0 and
// height 1, and masking 1 if a mask is given. The row needs one value for each pixel of the width.
std::vector<std::uint8_t> IlbmFile(const BitmapHeader& header, const std::vector<std::uint8_t>& map,
                                   std::optional<std::uint32_t> mode, const std::vector<std::uint32_t>& row,
                                   const std::vector<bool>& mask = {})
{
    IffWriter writer;
    writer.Chunk("BMHD", Bmhd(header));
    if (!map.empty())
        writer.Chunk("CMAP", map);
    if (mode)
        writer.Chunk("CAMG", BigEndian32(*mode));
    writer.Chunk("BODY",
                 PlanarBody(header.width, header.planes, {row},
                            mask.empty() ? std::vector<std::vector<bool>>{} : std::vector<std::vector<bool>>{mask}));
    return writer.Form("ILBM");
}

// A full map of 32 registers with the first two set and the rest black. Pixel value 33 is then the
// half of register 1, since 33 - 32 = 1.
std::vector<std::uint8_t> HalfbriteMap(Rgba first, Rgba second)
{
    std::vector<std::uint8_t> map(32 * 3, 0);
    map[0] = first.red, map[1] = first.green, map[2] = first.blue;
    map[3] = second.red, map[4] = second.green, map[5] = second.blue;
    return map;
}

TEST(IlbmColours, HandMadePicturesShowTheAmigaColours)
{
    // In a HAM6 value the upper two bits choose what happens: 0x1F is 01 1111, so blue becomes
    // 0xF0 plus its old low bits 0x0A, giving 0xFA; 0x2A is 10 1010, so red 200 (0xC8) becomes
    // 0xA8; 0x01 loads register 1. In HAM8, 0x7F sets blue to 0xFC | 0x03 = 0xFF, and 0xC0 clears
    // the upper six bits of green, leaving 0x02. Without a map, two planes give value 1 of 3,
    // which is 85 of 255.
    const HandMade cases[] = {
        {"HAM6 row starts from register 0, modify keeps the low bits",
         IlbmFile({3, 1, 6}, {200, 10, 10, 0, 0, 0}, 0x800, {0x1F, 0x2A, 0x01}),
         {{200, 10, 0xFA, 255}, {0xA8, 10, 0xFA, 255}, {0, 0, 0, 255}}},
        {"HAM8 modify replaces the upper six bits",
         IlbmFile({2, 1, 8}, {0x81, 0x42, 0x23}, 0x800, {0x7F, 0xC0}),
         {{0x81, 0x42, 0xFF, 255}, {0x81, 0x02, 0xFF, 255}}},
        {"extra-halfbrite halves the 8-bit gun",
         IlbmFile({2, 1, 6}, HalfbriteMap({0, 0, 0, 255}, {255, 129, 64, 255}), 0x80, {1, 33}),
         {{255, 129, 64, 255}, {127, 64, 32, 255}}},
        {"extra-halfbrite with a 4-bit map halves the 4-bit gun",
         IlbmFile({2, 1, 6}, HalfbriteMap({0, 0, 0, 255}, {0xF0, 0x10, 0x30, 255}), 0x80, {1, 33}),
         {{0xFF, 0x11, 0x33, 255}, {0x77, 0x00, 0x11, 255}}},
        {"a 4-bit map is shown at full range",
         IlbmFile({2, 1, 1}, {0x00, 0x00, 0x00, 0xF0, 0x80, 0x10}, std::nullopt, {0, 1}),
         {{0, 0, 0, 255}, {0xFF, 0x88, 0x11, 255}}},
        {"a map marked as full 8-bit is taken as it is",
         IlbmFile({2, 1, 1, 0, 0, 0x80}, {0x00, 0x00, 0x00, 0xF0, 0x80, 0x10}, std::nullopt, {0, 1}),
         {{0, 0, 0, 255}, {0xF0, 0x80, 0x10, 255}}},
        {"no colour map gives grey levels",
         IlbmFile({3, 1, 2}, {}, std::nullopt, {0, 1, 3}),
         {{0, 0, 0, 255}, {85, 85, 85, 255}, {255, 255, 255, 255}}},
        {"the mask plane makes cleared pixels transparent",
         IlbmFile({2, 1, 1, 1}, {1, 2, 3, 4, 5, 6}, std::nullopt, {1, 1}, {true, 0}),
         {{4, 5, 6, 255}, {4, 5, 6, 0}}},
        {"the transparent colour is transparent",
         IlbmFile({2, 1, 1, 2, 0, 0, 1}, {1, 2, 3, 4, 5, 6}, std::nullopt, {0, 1}),
         {{1, 2, 3, 255}, {4, 5, 6, 0}}},
        {"32-bit deep pictures carry alpha in planes 24 to 31",
         IlbmFile({1, 1, 32}, {}, std::nullopt, {0x80302010}),
         {{0x10, 0x20, 0x30, 0x80}}},
        {"24-bit deep pictures: planes 0-7 red, 8-15 green, 16-23 blue",
         IlbmFile({1, 1, 24}, {}, std::nullopt, {0x302010}),
         {{0x10, 0x20, 0x30, 255}}},
    };
    for (const HandMade& test : cases) {
        SCOPED_TRACE(test.name);
        std::string error;
        const auto decoded = DecodeFile(test.file, error);
        ASSERT_TRUE(decoded) << error;
        // Has to hold before the loop, which takes its x range from the expected colours and not
        // from the decoded picture.
        ASSERT_EQ(decoded->width, int(test.expected.size()));
        for (std::size_t x = 0; x < test.expected.size(); ++x) {
            const Rgba& got = decoded->At(int(x), 0);
            EXPECT_EQ(got, test.expected[x]) << "pixel " << x << ": " << int(got.red) << "," << int(got.green) << ","
                                             << int(got.blue) << "," << int(got.alpha);
        }
    }
}

// The BMHD's aspect gives the pixel shape when it is set; the display mode
// of a CAMG only when it is not; a clip with neither has square pixels.
TEST(IlbmShape, PageAspectOrDisplayModeGivesThePixelShape)
{
    // The aspect bytes and mode to write, and the pixel shape expected as a small ratio. An unset
    // mode means that no CAMG is written.
    struct Case {
        std::optional<std::uint32_t> mode;
        unsigned xAspect, yAspect;
        int pixelWidth, pixelHeight;
    };
    // Aspects come out as small whole ratios: 10:11 is near enough to 1:1, 5:22 gives 1:4, and
    // 1:200 stops at 1:4 too. For the modes, 0x8000 doubles the height and 4 the width, so
    // 0x19004, which has both, is square. The last mode has bit 4 set but must not be stretched.
    const Case cases[] = {
        {std::nullopt, 1, 1, 1, 1},    // square, as a PNG copied in says
        {std::nullopt, 10, 11, 1, 1},  // PAL lores
        {std::nullopt, 10, 22, 1, 2},  // a clear 1:2 page aspect
        {std::nullopt, 20, 11, 2, 1},  // lores interlaced
        {std::nullopt, 5, 22, 1, 4},   // superhires
        {std::nullopt, 1, 200, 1, 4},  // an absurd aspect stretches no further
        {std::nullopt, 0, 0, 1, 1},    // nothing said: square
        {0x00008000, 5, 11, 1, 2},     // hires, aspect and mode agree
        {0x00008000, 1, 1, 1, 1},      // the page's aspect wins over the mode
        {0x00000000, 0, 0, 1, 1},      // lores
        {0x00008000, 0, 0, 1, 2},      // hires: pixels twice as tall as wide
        {0x00000004, 0, 0, 2, 1},      // lores interlaced
        {0x00019004, 0, 0, 1, 1},      // PAL hires interlaced
        {0x00008020, 0, 0, 1, 4},      // superhires
        {0x00029000, 0, 0, 1, 2},      // NTSC hires
        {0x50141004, 0, 0, 1, 1},      // graphics card mode: square whatever the bits
    };
    for (const Case& test : cases) {
        // The mode appears in decimal, with 4294967295 standing for no mode; none of the cases
        // uses that value.
        SCOPED_TRACE(std::to_string(test.mode ? *test.mode : 0xFFFFFFFF) + " " + std::to_string(test.xAspect) + ":" +
                     std::to_string(test.yAspect));
        // One pixel in one plane is enough, since only the shape is checked. The aspects are set
        // by name so that the fields before them keep their defaults.
        BitmapHeader header{1, 1, 1};
        header.xAspect = test.xAspect;
        header.yAspect = test.yAspect;
        std::string error;
        const auto decoded = DecodeFile(IlbmFile(header, {0, 0, 0, 9, 9, 9}, test.mode, {1}), error);
        ASSERT_TRUE(decoded) << error;
        EXPECT_EQ(decoded->pixelWidth, test.pixelWidth);
        EXPECT_EQ(decoded->pixelHeight, test.pixelHeight);
    }
}

// The first length bytes, or all of them if there are fewer. The limit also covers a length
// computed from a file that could not be read: 0 - 7930 wraps to a huge number, and the result is
// simply empty.
std::vector<std::uint8_t> Cut(const std::vector<std::uint8_t>& bytes, std::size_t length)
{
    return {bytes.begin(), bytes.begin() + std::ptrdiff_t(std::min(length, bytes.size()))};
}

TEST(IlbmDamage, DamagedPicturesGiveAClearErrorWithoutHugeAllocations)
{
    REQUIRE_CORPUS_FILE("ilbm/gradient.iff");
    const auto gradient = ReadFile(CorpusPath("ilbm/gradient.iff"));
    const auto uncompressed = ReadFile(CorpusPath("ilbm/gradient-uncompressed.iff"));
    // Claims over four thousand million pixels but brings 4000 bytes. Read as packed data, each
    // pair 0x81 0x81 is a run of 128 bytes, so the body unpacks to 256,000 bytes at most, far
    // below the claim. The size must therefore be refused either way.
    const auto huge = [](unsigned compression) {
        IffWriter writer;
        writer.Chunk("BMHD", Bmhd({65535, 65535, 8, 0, compression}));
        writer.Chunk("BODY", std::vector<std::uint8_t>(4000, 0x81));
        return writer.Form("ILBM");
    };
    // Everything but the header is ordinary: 16 colours and 64 zero bytes, enough for 4 rows of 8
    // planes at 2 bytes each. With 12 planes 96 bytes would be needed, yet the expected complaint
    // is about the plane count and not the length.
    const auto withHeader = [](const BitmapHeader& header) {
        IffWriter writer;
        writer.Chunk("BMHD", Bmhd(header));
        writer.Chunk("CMAP", std::vector<std::uint8_t>(48, 0x10));
        writer.Chunk("BODY", std::vector<std::uint8_t>(64, 0));
        return writer.Form("ILBM");
    };
    // The reason is a part of the expected message, so its other words may change. It makes sure
    // that a file is refused for its own damage and not for something else.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        const char* reason;
    };
    const Case cases[] = {
        {"CMAP size wrong", ReadFile(CorpusPath("ilbm/incorrect-cmap-size.iff")), "BODY"},
        {"65535x65535 claimed", ReadFile(CorpusPath("ilbm/incorrect-uncompressed-size.iff")), "65535x65535"},
        {"no BODY", ReadFile(CorpusPath("ilbm/missing-body-chunk.iff")), "BODY"},
        {"BMHD cut", ReadFile(CorpusPath("ilbm/truncated-bmhd-chunk.iff")), "BMHD"},
        {"cut in the BODY", Cut(gradient, 4000), "ends early"},
        {"cut just after the BODY header", Cut(gradient, gradient.size() - 7930), "too short"},
        {"uncompressed cut", Cut(uncompressed, 20000), "too short"},
        {"huge packed", huge(1), "65535x65535"},
        {"huge unpacked", huge(0), "65535x65535"},
        {"unknown compression", withHeader({4, 4, 1, 0, 7}), "compression"},
        {"no bitplanes and no colour map",
         IffWriter().Chunk("BMHD", Bmhd({4, 4, 0})).Chunk("BODY", {0, 0}).Form("ILBM"), "empty"},
        {"zero width", withHeader({0, 4, 2}), "empty"},
        {"12 planes with a colour map", withHeader({4, 4, 12}), "not supported"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Fresh for each case, so that the message of an earlier one cannot satisfy the search
        // below.
        std::string error;
        EXPECT_FALSE(DecodeFile(test.file, error));
        EXPECT_NE(error.find(test.reason), std::string::npos) << error;
    }
}

TEST(ByteRun1, UnpacksRunsAndLiteralsAndCutsOvershoot)
{
    // One row to unpack. The row and consumed count are expectations only where complete is true.
    struct Case {
        std::vector<std::uint8_t> packed;
        std::size_t rowLength;
        bool complete;
        std::vector<std::uint8_t> row;
        std::size_t consumed;
    };
    // A count byte n up to 127 copies the next n + 1 bytes; from 129 on it repeats the next byte
    // 257 - n times. So 0xFC gives 5 copies, and 0xF9 gives 8, of which a row of 3 keeps 3. The
    // consumed counts matter because the next row starts there: a cut literal of 5 bytes still
    // takes 6 with its count byte.
    const Case cases[] = {
        {{0x02, 1, 2, 3}, 3, true, {1, 2, 3}, 4},
        {{0xFC, 0xAA}, 5, true, {0xAA, 0xAA, 0xAA, 0xAA, 0xAA}, 2},
        {{0x00, 0x7F}, 1, true, {0x7F}, 2},
        {{0x80, 0x00, 0x05}, 1, true, {5}, 3},  // -128 does nothing
        {{0xFD, 0x11, 0x01, 2, 3}, 6, true, {0x11, 0x11, 0x11, 0x11, 2, 3}, 5},
        {{0xF9, 0x22}, 3, true, {0x22, 0x22, 0x22}, 2},  // a run past the row is cut
        {{0x04, 1, 2, 3, 4, 5}, 2, true, {1, 2}, 6},     // so is a literal, consumed whole
        {{0x03, 1, 2}, 4, false, {}, 0},                 // literal cut by the end of data
        {{0xFE}, 3, false, {}, 0},                       // run without its byte
        {{}, 1, false, {}, 0},
    };
    for (const Case& test : cases) {
        // Filled with a value that occurs in none of the cases, so a byte left unwritten shows up
        // as a difference.
        std::vector<std::uint8_t> row(test.rowLength, 0xEE);
        // Passed in as the place to start and moved past what was read, which is how a caller
        // unpacks one row after another.
        std::size_t position = 0;
        EXPECT_EQ(view::UnpackByteRun1(test.packed, position, row), test.complete);
        // After a failure the row and position are not compared, so the test leaves their contents
        // open.
        if (test.complete) {
            EXPECT_EQ(row, test.row);
            EXPECT_EQ(position, test.consumed);
        }
    }
}

}  // namespace
