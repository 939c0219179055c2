// icon.library on real Workbench icons: loading every generation of icon,
// rewriting tool types without disturbing any other byte, NewIcons images,
// broken and hostile files, and failed writes.
#include "corpus.h"
#include "platform/dos.h"
#include "platform/icon.h"
#include "platform/testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// ImageLines compares whole entries with this text, so one differing character makes a list count
// as one without an image.
const std::string NewIconsMarker = "*** DON'T EDIT THE FOLLOWING LINES!! ***";

fs::path CorpusIcons() { return CorpusFile("info"); }

// An unreadable file gives an empty vector, because an iterator over a stream that failed to open
// equals the end iterator at once.
Bytes ReadBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), {});
}

// Truncation matters because tests write one name again and again: without it a shorter icon would
// keep the tail of the longer one before it. The stream closes on return, so the bytes are in the
// file before the next GetDiskObject reads it.
void WriteBytes(const fs::path& path, const Bytes& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Copies the texts, so the result outlives the icon. A null object, a null do_ToolTypes and an
// array holding only its terminator all give an empty list; a test that must tell them apart looks
// at do_ToolTypes itself.
std::vector<std::string> ToolTypesOf(const DiskObject* object)
{
    std::vector<std::string> entries;
    if (object && object->do_ToolTypes)
        for (STRPTR* entry = object->do_ToolTypes; *entry; ++entry)
            entries.emplace_back(*entry);
    return entries;
}

// A null-terminated array of the given texts, owned by the test, as a
// program would build one to put into do_ToolTypes.
class ToolTypeArray {
public:
    // The pointers are taken from the member strings after the move, since a short string keeps
    // its characters inside the string object and their address changes when it moves. The texts
    // must not be changed afterwards, and the object must live until the last PutDiskObject call
    // that uses the array.
    explicit ToolTypeArray(std::vector<std::string> entries) : texts(std::move(entries))
    {
        for (std::string& text : texts)
            pointers.push_back(text.data());
        // Readers of do_ToolTypes stop at the null pointer, so even an empty list yields a valid
        // array of one element.
        pointers.push_back(nullptr);
    }
    STRPTR* get() { return pointers.data(); }

private:
    std::vector<std::string> texts;
    std::vector<char*> pointers;
};

// Tests declare their ToolTypeArray after the icon it is put into, so the array is destroyed first
// and FreeDiskObject runs with do_ToolTypes pointing at memory already gone. These tests therefore
// depend on the library freeing its own storage without following that field.
struct IconDeleter {
    void operator()(DiskObject* object) const { FreeDiskObject(object); }
};
using Icon = std::unique_ptr<DiskObject, IconDeleter>;

// Names come without ".info", the form GetDiskObject takes; callers add the suffix when they open
// the host file directly. Directory order is unspecified, so sorting keeps the order of test runs
// and traces the same everywhere.
std::vector<std::string> CorpusIconNames()
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(CorpusIcons()))
        if (entry.path().extension() == ".info")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The number of entries here decides how much of an icon's list SettingsOver covers: entries 0 to
// 7 are replaced, whatever they held.
const std::vector<std::string> VorbixSettings = {
    "CLIPPATH=RAM:Clips",    "TEXTEDITOR=C:Ed",     "TEXTVIEWER=MultiView",  "IMAGEEDITOR=PPaint:PPaint",
    "IMAGEVIEWER=MultiView", "PROGRAMPATH=Vorbix:", "HELPFILE=Vorbix.guide", "HELPVIEWER=MultiView",
};

// What a program like Vorbix does at quit: the eight settings over the first
// eight entries, the rest of the icon's entries after them.
std::vector<std::string> SettingsOver(const std::vector<std::string>& entries)
{
    std::vector<std::string> result = VorbixSettings;
    // Starting at index 8 drops the entries the settings cover. Superfrog's 144 entries stay 144,
    // the last 136 of them its own, while Shell's 3 entries become 8.
    for (std::size_t i = VorbixSettings.size(); i < entries.size(); ++i)
        result.push_back(entries[i]);
    return result;
}

// The NewIcons image lines of a list: the " " before the marker, the marker
// and every line after it.
std::vector<std::string> ImageLines(const std::vector<std::string>& entries)
{
    auto marker = std::find(entries.begin(), entries.end(), NewIconsMarker);
    if (marker == entries.end())
        return {};
    // The test against begin() comes first, as a marker in the first place has no entry before it
    // to look at.
    if (marker != entries.begin() && *(marker - 1) == " ")
        --marker;
    return std::vector<std::string>(marker, entries.end());
}

// Each test gets a fresh host directory behind ICONS: and the corpus behind CORPUS:. Icons are
// read from either but written only to ICONS:, so the corpus stays as it is and tests can check
// results through the library or through the host file.
class IconTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_CORPUS_FILE("info");
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/vorbix-icon-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        directory = pattern;
        Testing_SetAssign("ICONS", directory.c_str());
        Testing_SetAssign("CORPUS", CorpusIcons().c_str());
    }
    void TearDown() override
    {
        fs::remove_all(directory);
        Testing_ResetDos();
    }

    // Lists every entry and not just icons, so a temporary file left behind by a write shows up
    // when two listings are compared.
    std::vector<std::string> FilesInDirectory() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(directory))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path directory;
};

TEST_F(IconTest, CorpusIconsLoadWithTheirStrings)
{
    struct Expected {
        const char* name;
        UBYTE type;
        std::size_t toolTypes;
        const char* firstToolType;
        const char* defaultTool;
    };
    const Expected table[] = {
        {"Shell", WBPROJECT, 3, "WINDOW=CON:0/50//130/AmigaShell/CLOSE", "SYS:System/CLI"},
        {"README", WBPROJECT, 3, "FILETYPE=less", ":less/less"},
        {"iGame", WBTOOL, 3, "(SCREENSHOT=WIDTHxHEIGHT)", nullptr},
        {"sfx_mwb", WBTOOL, 1, "\u00bb\u00bb\u00bb\u00bb Icon by Stefan Kost \u00ab\u00ab\u00ab\u00ab", ""},
        {"Superfrog", WBPROJECT, 144, "SLAVE=Superfrog.Slave", "WHDLoad"},
        {"Drawer", WBDRAWER, 0, nullptr, nullptr},
        {"MX-700-drawer", WBDRAWER, 3, "REXX", nullptr},
        {"AmigaPngIcon", WBPROJECT, 0, nullptr, "Multiview"},
        {"AmigaGPT", WBDRAWER, 1, "(Icon \u00a92007 Ken Lester)", nullptr},
        {"loupe", WBTOOL, 0, nullptr, nullptr},
    };
    for (const Expected& expected : table) {
        SCOPED_TRACE(expected.name);
        Icon icon(GetDiskObject((std::string("CORPUS:") + expected.name).c_str()));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->do_Magic, WB_DISKMAGIC);
        EXPECT_EQ(icon->do_Type, expected.type);
        const auto entries = ToolTypesOf(icon.get());
        // Has to stop the test on a mismatch, because entries[0] is read just below.
        ASSERT_EQ(entries.size(), expected.toolTypes);
        if (expected.firstToolType) {
            EXPECT_EQ(entries[0], expected.firstToolType);
        }
        // EXPECT_STREQ accepts null and treats it as different from "". That is how the table
        // tells iGame, which has no default tool, from sfx_mwb, which has an empty one.
        EXPECT_STREQ(icon->do_DefaultTool, expected.defaultTool);
    }
    // The table checks a selection in detail; here every icon of the corpus has to load at least.
    for (const std::string& name : CorpusIconNames())
        EXPECT_NE(Icon(GetDiskObject(("CORPUS:" + name).c_str())), nullptr) << name;
}

TEST_F(IconTest, WritingTheSameToolTypesKeepsEveryByte)
{
    for (const std::string& name : CorpusIconNames()) {
        SCOPED_TRACE(name);
        Icon icon(GetDiskObject(("CORPUS:" + name).c_str()));
        ASSERT_NE(icon, nullptr);
        // Nothing exists under this name in ICONS: yet, so the bytes a DiskObject has no field for
        // cannot be picked up from an old file at the target.
        ASSERT_TRUE(PutDiskObject(("ICONS:" + name).c_str(), icon.get()));
        // Compared with the raw original and not with WithFreshCrcs: when nothing changed, even a
        // stale checksum has to come through as it was.
        EXPECT_EQ(ReadBytes(directory / (name + ".info")), ReadBytes(CorpusIcons() / (name + ".info")));
    }
}

// A classic tool icon with no images whose tool types are these records,
// each given as the bytes it holds (its NUL included), so that equal texts
// can be stored differently.
Bytes ClassicIconWithRecords(const std::vector<std::string>& records)
{
    // The fixed header takes 78 bytes, and fields left at zero mean the part is absent, such as
    // the default tool at 0x32. The tool-type block can therefore follow the header directly.
    Bytes bytes(78, 0);
    bytes[0] = 0xE3;
    bytes[1] = 0x10;
    bytes[3] = 1;     // version
    bytes[0x30] = 3;  // WBTOOL
    bytes[0x39] = 1;  // tool types present
    // Icon files are big-endian: the shifts 24, 16, 8 and 0 put the highest byte first, and the
    // cast keeps the low eight bits of each.
    auto append32 = [&bytes](std::size_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<unsigned char>(value >> shift));
    };
    // The block begins with the size of a pointer table, four bytes per entry plus four for its
    // terminator: five records give 24 and none gives 4. Each record then follows as a 32-bit
    // length and its bytes, so "A=1" with its NUL is stored as length 4 and four bytes.
    append32((records.size() + 1) * 4);
    for (const std::string& record : records) {
        append32(record.size());
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    return bytes;
}

// Icons as other programs wrote them: reading them and writing the same tool
// types back gives the same bytes.
TEST_F(IconTest, UnchangedToolTypesOfAnyIconKeepEveryByte)
{
    using namespace std::string_literals;
    const std::string image = "IM1=" + std::string(60, 'a');
    struct Case {
        const char* name;
        std::vector<std::string> records;
    };
    // The s suffix keeps the embedded NULs, at which a plain literal would end. Read as C strings,
    // the records "\0", "\0\0" and "\0junk\0" are all the empty text, so a writer going by text
    // alone could not restore them; each stored form has to stay with its place in the list.
    const Case cases[] = {
        {"equal empty entries stored differently", {"A=1\0"s, "\0"s, "\0\0"s, "\0junk\0"s, "\0"s}},
        {"one text in Latin-1 and in UTF-8", {"K=\xE9\0"s, "K=\xC3\xA9\0"s, "K=\xE9\0"s}},
        {"a tool type after the NewIcons image",
         {"A=1\0"s, " \0"s, NewIconsMarker + "\0"s, image + "\0"s, "IM2=b\0"s, "AFTER=1\0"s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes original = ClassicIconWithRecords(c.records);
        WriteBytes(directory / "in.info", original);
        Icon icon(GetDiskObject("ICONS:in"));
        ASSERT_NE(icon, nullptr);
        ASSERT_TRUE(PutDiskObject("ICONS:out", icon.get()));
        EXPECT_EQ(ReadBytes(directory / "out.info"), original);
    }
}

// A changed entry of a NewIcons icon leaves the entries after its image
// where they were.
TEST_F(IconTest, EntriesAfterTheNewIconsImageStayAfterIt)
{
    const std::vector<std::string> before = {"A=1", " ", NewIconsMarker, "IM1=x", "AFTER=1"};
    std::vector<std::string> records;
    for (const std::string& entry : before)
        records.push_back(entry + std::string(1, '\0'));
    WriteBytes(directory / "in.info", ClassicIconWithRecords(records));
    Icon icon(GetDiskObject("ICONS:in"));
    ASSERT_NE(icon, nullptr);
    std::vector<std::string> after = before;
    // Only an entry ahead of the image changes, so the writer has to build a new list while
    // AFTER=1 keeps its place behind IM1=x.
    after[0] = "A=2";
    ToolTypeArray array(after);
    icon->do_ToolTypes = array.get();
    ASSERT_TRUE(PutDiskObject("ICONS:out", icon.get()));
    Icon written(GetDiskObject("ICONS:out"));
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(ToolTypesOf(written.get()), after);
}

// Where the "icOn" chunk of a PNG icon starts (its length field).
std::ptrdiff_t AttributeChunkAt(const Bytes& png)
{
    const std::string type = "icOn";
    return std::search(png.begin(), png.end(), type.begin(), type.end()) - png.begin() - 4;
}

// The CRC-32 that PNG uses, worked bit by bit from the lowest: it starts with all ones, folds in
// the polynomial whenever a one bit is shifted out, and inverts at the end. No data at all gives
// 0.
uint32_t Crc32(const unsigned char* data, std::size_t length)
{
    uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? 0xEDB88320 ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

// A PNG icon with the CRC of its attribute chunk made right: a rewritten
// chunk always gets a correct one, and one corpus icon carries a stale one.
Bytes WithFreshCrcs(Bytes icon)
{
    // 0x89 is the first byte of the PNG signature. Classic icons start with 0xE3, have no chunks
    // and are returned unchanged.
    if (icon[0] != 0x89)
        return icon;
    const auto chunk = static_cast<std::size_t>(AttributeChunkAt(icon));
    const uint32_t length = icon[chunk] << 24 | icon[chunk + 1] << 16 | icon[chunk + 2] << 8 | icon[chunk + 3];
    // The checksum covers the type and the data but not the length field. For a chunk of 10 data
    // bytes it runs over bytes 4 to 17 of the chunk and is stored in bytes 18 to 21.
    const uint32_t crc = Crc32(icon.data() + chunk + 4, length + 4);
    for (int i = 0; i < 4; ++i)
        icon[chunk + 8 + length + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
    return icon;
}

// Settings written over an icon's tool types change the tool types and
// nothing else: writing the original list back gives the original file, and
// the images of newer icons at the end of the file stay in place.
TEST_F(IconTest, OtherToolTypesChangeOnlyTheToolTypes)
{
    for (const std::string& name : CorpusIconNames()) {
        SCOPED_TRACE(name);
        const std::string copy = "ICONS:" + name;
        const Bytes original = ReadBytes(CorpusIcons() / (name + ".info"));
        Icon icon(GetDiskObject(("CORPUS:" + name).c_str()));
        ASSERT_NE(icon, nullptr);
        const auto originalEntries = ToolTypesOf(icon.get());
        // Needed for the way back: ToolTypesOf gives the same empty list for no array and for an
        // empty one, but the two are written differently, and only null restores an icon that had
        // no tool types.
        const bool hadToolTypes = icon->do_ToolTypes != nullptr;
        ToolTypeArray settings(SettingsOver(originalEntries));
        icon->do_ToolTypes = settings.get();
        ASSERT_TRUE(PutDiskObject(copy.c_str(), icon.get()));

        Icon changed(GetDiskObject(copy.c_str()));
        ASSERT_NE(changed, nullptr);
        auto expected = SettingsOver(originalEntries);
        // When the settings covered the marker, the writer is expected to drop stray image lines
        // and append the whole image again. With four own entries, " " and the marker at 4 and 5
        // and ten image lines at 6 to 15, the settings take 0 to 7; the eight leftover lines go,
        // and all twelve are added after the settings, giving 20 entries. If the marker survived,
        // the list is expected exactly as passed in.
        if (const auto image = ImageLines(originalEntries); !image.empty() && ImageLines(expected).empty()) {
            std::erase_if(expected, [](const std::string& entry) {
                return entry.starts_with("IM1=") || entry.starts_with("IM2=");
            });
            expected.insert(expected.end(), image.begin(), image.end());
        }
        EXPECT_EQ(ToolTypesOf(changed.get()), expected);
        EXPECT_EQ(changed->do_Type, icon->do_Type);
        EXPECT_STREQ(changed->do_DefaultTool, icon->do_DefaultTool);

        const Bytes rewritten = ReadBytes(directory / (name + ".info"));
        const std::string form = "FORM";
        // The search starts behind the 78-byte header and applies only to classic icons.
        // Everything from the first "FORM" to the end of the file is compared from the back, since
        // a tool-type block of another size moves its offset but not its distance from the end.
        const auto trailer = std::search(original.begin() + 78, original.end(), form.begin(), form.end());
        if (original[0] == 0xE3 && trailer != original.end()) {
            const std::size_t length = static_cast<std::size_t>(original.end() - trailer);
            EXPECT_TRUE(std::equal(trailer, original.end(), rewritten.end() - static_cast<long>(length)));
        }

        // The original list goes through the icon read from the changed copy, so whatever the
        // first write lost could not reappear here. The attribute chunk of a PNG icon has been
        // rewritten by now, hence the comparison with a fresh CRC.
        ToolTypeArray back(originalEntries);
        changed->do_ToolTypes = hadToolTypes ? back.get() : nullptr;
        ASSERT_TRUE(PutDiskObject(copy.c_str(), changed.get()));
        EXPECT_EQ(ReadBytes(directory / (name + ".info")), WithFreshCrcs(original));
    }
}

TEST_F(IconTest, ToolTypeArraysOfAnyLengthAreWritten)
{
    // Shell has three tool types of its own, so these lists of 0, 1, 8 and 11 entries make the
    // block both shrink and grow.
    const std::vector<std::vector<std::string>> lists = {
        {},
        {"ONE"},
        SettingsOver({}),
        {"A=1", "B", "C=", "D=x=y", "E=\u00e9t\u00e9", "F", "G", "H", "I", "J", "K"},
    };
    for (const auto& list : lists) {
        Icon icon(GetDiskObject("CORPUS:Shell"));
        ASSERT_NE(icon, nullptr);
        ToolTypeArray array(list);
        icon->do_ToolTypes = array.get();
        ASSERT_TRUE(PutDiskObject("ICONS:Shell", icon.get()));
        Icon written(GetDiskObject("ICONS:Shell"));
        ASSERT_NE(written, nullptr);
        // An array with nothing but its terminator must come back as an array; only a null
        // do_ToolTypes, tried after the loop, removes the tool types from the icon.
        ASSERT_NE(written->do_ToolTypes, nullptr);
        EXPECT_EQ(ToolTypesOf(written.get()), list);
        EXPECT_STREQ(written->do_DefaultTool, "SYS:System/CLI");
    }
    Icon icon(GetDiskObject("CORPUS:Shell"));
    icon->do_ToolTypes = nullptr;
    ASSERT_TRUE(PutDiskObject("ICONS:Shell", icon.get()));
    Icon without(GetDiskObject("ICONS:Shell"));
    ASSERT_NE(without, nullptr);
    EXPECT_EQ(without->do_ToolTypes, nullptr);
}

TEST_F(IconTest, ChangedFieldsOfThePngIconAreWrittenIntoItsAttributes)
{
    Icon icon(GetDiskObject("CORPUS:Apple"));
    ASSERT_NE(icon, nullptr);
    ToolTypeArray array({"CLIPPATH=RAM:", "DONOTWAIT"});
    icon->do_ToolTypes = array.get();
    char tool[] = "SYS:Utilities/MultiView";
    // Points the icon at a local array, which has to live until the write and the comparison below
    // are done.
    icon->do_DefaultTool = tool;
    icon->do_StackSize = 65536;
    ASSERT_TRUE(PutDiskObject("ICONS:Apple", icon.get()));
    Icon written(GetDiskObject("ICONS:Apple"));
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(ToolTypesOf(written.get()), (std::vector<std::string>{"CLIPPATH=RAM:", "DONOTWAIT"}));
    EXPECT_STREQ(written->do_DefaultTool, tool);
    EXPECT_EQ(written->do_StackSize, 65536);
    // A field that was not touched, to show that rewriting the attributes keeps the others.
    EXPECT_EQ(written->do_CurrentX, icon->do_CurrentX);
    // The picture itself is untouched: everything before the attribute chunk
    // and the end chunk after it stay as they were.
    const Bytes original = ReadBytes(CorpusIcons() / "Apple.info");
    const Bytes rewritten = ReadBytes(directory / "Apple.info");
    const auto attributes = AttributeChunkAt(original);
    // The new strings make the attribute chunk longer. The comparison from the front therefore
    // stops before its length field, and the end chunk is compared from the back: it has no data,
    // so it is 12 bytes of length, type and CRC.
    ASSERT_GT(rewritten.size(), original.size());
    EXPECT_TRUE(std::equal(original.begin(), original.begin() + attributes, rewritten.begin()));
    EXPECT_TRUE(std::equal(original.end() - 12, original.end(), rewritten.end() - 12));
}

// An icon made from scratch, with a few tool types, and where its tool-type
// block lies.
struct Fixture {
    Bytes bytes;
    std::size_t toolTypesAt;
};

Fixture MakeFixture(const fs::path& directory)
{
    Icon icon(GetDefDiskObject(WBTOOL));
    ToolTypeArray array({"AAAA=1", "BB"});
    icon->do_ToolTypes = array.get();
    EXPECT_TRUE(PutDiskObject("ICONS:fixture", icon.get()));
    Fixture fixture{ReadBytes(directory / "fixture.info"), 0};
    // The start of the block as the file should hold it: 12 is (2 + 1) * 4 for two entries and the
    // terminator, and 7 is "AAAA=1" with its NUL. If it is not found, toolTypesAt equals the file
    // size, which the caller checks before patching.
    const Bytes block = {0, 0, 0, 12, 0, 0, 0, 7, 'A', 'A', 'A', 'A', '=', '1', 0};
    fixture.toolTypesAt = static_cast<std::size_t>(
        std::search(fixture.bytes.begin(), fixture.bytes.end(), block.begin(), block.end()) - fixture.bytes.begin());
    return fixture;
}

// Writes big-endian and needs four bytes from the offset on. A patch aimed at a 16-bit field also
// sets the two bytes after it: 0x7FFF0000 stores 7F FF 00 00.
void Put32(Bytes& bytes, std::size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

// One 32-bit value written over an icon, and what that breaks.
struct Patch {
    const char* what;
    std::size_t offset;
    uint32_t value;
};

void ExpectEachPatchRefused(const Bytes& icon, const std::vector<Patch>& patches, const fs::path& directory)
{
    for (const Patch& patch : patches) {
        // A fresh copy for every patch, so each refusal is due to one damaged value and not to
        // those before it.
        Bytes bytes = icon;
        Put32(bytes, patch.offset, patch.value);
        WriteBytes(directory / "broken.info", bytes);
        EXPECT_EQ(Icon(GetDiskObject("ICONS:broken")), nullptr) << patch.what;
    }
}

TEST_F(IconTest, BrokenAndHostileIconsGiveNoIcon)
{
    const Fixture fixture = MakeFixture(directory);
    ASSERT_LT(fixture.toolTypesAt, fixture.bytes.size());
    const std::size_t at = fixture.toolTypesAt;
    // 0xFFFFFFFC is a multiple of 4, so only its size can rule it out, and 0 is below the 4 bytes
    // that even an empty list needs. The image header follows the 78-byte file header: at 78 + 4,
    // 0xFFF00016 gives a width of -16 and a height of 22, and at 78 + 8 the upper half is the
    // depth. A nonzero value at 0x32 announces a default tool string that the file does not
    // contain.
    ExpectEachPatchRefused(fixture.bytes,
                           {
                               {"bad magic", 0, 0x12345678},
                               {"tool-type count near 4 GiB", at, 0xFFFFFFFC},
                               {"tool-type count not a multiple of 4", at, 13},
                               {"tool-type count of 0", at, 0},
                               {"string length past the end", at + 4, 0xFFFFFFFF},
                               {"image of 32767 planes", 78 + 8, 0x7FFF0000},
                               {"image of negative width", 78 + 4, 0xFFF00016},
                               {"default tool that is not there", 0x32, 1},
                           },
                           directory);
    // Every cut before the end of the tool types loses the icon; nothing
    // half-read is ever handed out.
    for (std::size_t length = 0; length < fixture.bytes.size(); ++length) {
        WriteBytes(directory / "cut.info", Bytes(fixture.bytes.begin(), fixture.bytes.begin() + length));
        Icon icon(GetDiskObject("ICONS:cut"));
        EXPECT_EQ(icon, nullptr) << "cut at " << length;
    }
    EXPECT_EQ(GetDiskObject("ICONS:missing"), nullptr);
    EXPECT_EQ(GetDiskObject(nullptr), nullptr);
    EXPECT_EQ(GetDiskObject("NOSUCHVOLUME:x"), nullptr);
}

TEST_F(IconTest, BrokenPngIconsGiveNoIcon)
{
    const Bytes png = ReadBytes(CorpusIcons() / "AmigaPngIcon.info");
    const auto chunk = static_cast<std::size_t>(AttributeChunkAt(png));
    const uint32_t chunkLength = png[chunk] << 24 | png[chunk + 1] << 16 | png[chunk + 2] << 8 | png[chunk + 3];
    // The first chunk starts at offset 8, behind the PNG signature. The third patch overwrites the
    // last four data bytes with values that include no zero, so the string there never ends inside
    // the chunk; the fourth takes two bytes off the chunk's length. Wrong checksums alone do not
    // explain the refusals, as the corpus icon with a stale CRC has to load.
    ExpectEachPatchRefused(png,
                           {
                               {"first chunk longer than the file", 8, 0x7FFFFFF0},
                               {"attribute chunk longer than the file", chunk, 0xFFFFFF00},
                               {"default tool without its NUL", chunk + 8 + chunkLength - 4, 0x6577FFFF},
                               {"attribute value cut off", chunk, chunkLength - 2},
                           },
                           directory);
    // The icon has to be at least 3000 bytes long for this range to be valid.
    WriteBytes(directory / "cut.info", Bytes(png.begin(), png.begin() + 3000));
    EXPECT_EQ(Icon(GetDiskObject("ICONS:cut")), nullptr);
}

// Lets no file grow beyond a few bytes while it lives, as a full disk would.
class FileSizeLimit {
public:
    FileSizeLimit()
    {
        ::getrlimit(RLIMIT_FSIZE, &saved);
        // A write past the limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored, the write fails with an error instead, as the test needs, so it is
        // ignored before the limit drops and restored only after the limit is back.
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit tight = saved;
        // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the
        // soft one again without special rights.
        tight.rlim_cur = 64;
        ::setrlimit(RLIMIT_FSIZE, &tight);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }

private:
    rlimit saved{};
    void (*previousHandler)(int) = nullptr;
};

TEST_F(IconTest, AFailedWriteLeavesTheOldIconWhole)
{
    Icon icon(GetDiskObject("CORPUS:Shell"));
    ASSERT_TRUE(PutDiskObject("ICONS:Shell", icon.get()));
    const auto before = FilesInDirectory();
    ToolTypeArray array({"CLIPPATH=RAM:"});
    icon->do_ToolTypes = array.get();
    {
        // The limit holds for the whole process, so the block ends right after the write and lets
        // the later checks run without it.
        FileSizeLimit diskFull;
        EXPECT_FALSE(PutDiskObject("ICONS:Shell", icon.get()));
    }
    // The same names as before mean that no partial or temporary file stayed behind. The content
    // is compared with the corpus file because the first write, with nothing changed, made an
    // exact copy of it.
    EXPECT_EQ(FilesInDirectory(), before);
    EXPECT_EQ(ReadBytes(directory / "Shell.info"), ReadBytes(CorpusIcons() / "Shell.info"));
    EXPECT_FALSE(PutDiskObject("NOSUCHVOLUME:Shell", icon.get()));
}

TEST_F(IconTest, AnIconIsNeverWrittenThroughALink)
{
    const std::string victim = "export PATH=$HOME/bin:$PATH\n";
    WriteBytes(directory / "victim", Bytes(victim.begin(), victim.end()));
    struct Case {
        const char* name;
        fs::path target;
    } cases[] = {{"a link to a file", directory / "victim"}, {"a dangling link", directory / "nowhere"}};
    Icon icon(GetDefDiskObject(WBTOOL));
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Removes the link from the round before and not its target; in the first round there is
        // nothing to remove.
        fs::remove(directory / "made.info");
        fs::create_symlink(test.target, directory / "made.info");
        // Clears the code first, so the one checked below must come from this PutDiskObject call.
        SetIoErr(0);
        EXPECT_FALSE(PutDiskObject("ICONS:made", icon.get()));
        EXPECT_EQ(IoErr(), ERROR_TOO_MANY_LEVELS);
        // Three outcomes are ruled out in turn: replacing the link with an icon, creating the
        // missing target, and changing the file the link leads to.
        EXPECT_TRUE(fs::is_symlink(directory / "made.info"));
        EXPECT_FALSE(fs::exists(directory / "nowhere"));
        EXPECT_EQ(ReadBytes(directory / "victim"), Bytes(victim.begin(), victim.end()));
    }
}

TEST_F(IconTest, DefaultIconsCanBeWrittenAndReadBack)
{
    for (LONG type : {WBDISK, WBDRAWER, WBTOOL, WBPROJECT, WBGARBAGE}) {
        Icon icon(GetDefDiskObject(type));
        ASSERT_NE(icon, nullptr);
        ToolTypeArray array({"KEY=value"});
        icon->do_ToolTypes = array.get();
        // Each round writes over the icon of the type before, so the type read back also shows
        // that nothing of the old icon remained in that field.
        ASSERT_TRUE(PutDiskObject("ICONS:made", icon.get()));
        Icon read(GetDiskObject("ICONS:made"));
        ASSERT_NE(read, nullptr) << type;
        EXPECT_EQ(read->do_Type, type);
        EXPECT_EQ(ToolTypesOf(read.get()), std::vector<std::string>{"KEY=value"});
        EXPECT_GT(read->do_Gadget.Width, 0);
    }
    EXPECT_EQ(GetDefDiskObject(0), nullptr);

    fs::create_directory(directory / "Drawer");
    // The directory has no .info file beside it, so the icon has to come from the default for what
    // the name refers to, here a drawer.
    Icon drawer(GetDiskObjectNew("ICONS:Drawer"));
    ASSERT_NE(drawer, nullptr);
    EXPECT_EQ(drawer->do_Type, WBDRAWER);

    // A record the program filled in itself is written with a default image.
    DiskObject own{};
    // This record lives on the stack and did not come from the library, so it is not wrapped in
    // Icon and never passed to FreeDiskObject. Its gadget and all other fields not set here stay
    // zero.
    own.do_Magic = WB_DISKMAGIC;
    own.do_Version = WB_DISKVERSION;
    own.do_Type = WBPROJECT;
    ToolTypeArray array({"OWN=1"});
    own.do_ToolTypes = array.get();
    ASSERT_TRUE(PutDiskObject("ICONS:own", &own));
    Icon read(GetDiskObject("ICONS:own"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(ToolTypesOf(read.get()), std::vector<std::string>{"OWN=1"});
}

TEST(ToolTypeLookup, FindToolTypeMatchesKeysWithoutRegardToCase)
{
    // CLIPPATH stands before CLIP, so a lookup that accepted a mere prefix would return the wrong
    // entry for CLIP. "(OFF=1)" is an entry switched off by its parentheses, and "Flag" has no
    // "=", which makes its value the empty string and not null.
    const char* entries[] = {"(OFF=1)", "CLIPPATH=RAM:", "Flag", "EMPTY=", "HELP=a=b", "CLIP=short", nullptr};
    struct Case {
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"CLIPPATH", "RAM:"}, {"clippath", "RAM:"}, {"CLIP", "short"},    {"FLAG", ""},  {"EMPTY", ""},
        {"HELP", "a=b"},      {"OFF", nullptr},     {"CLIPPAT", nullptr}, {"", nullptr},
    };
    for (const Case& lookup : cases)
        EXPECT_STREQ(FindToolType(entries, lookup.key), lookup.value) << lookup.key;
    // The cast picks the overload for constant entries; a bare nullptr would fit both.
    EXPECT_EQ(FindToolType(static_cast<CONST_STRPTR const*>(nullptr), "X"), nullptr);
    EXPECT_EQ(FindToolType(entries, nullptr), nullptr);

    char value[] = "TEXT=Ed";
    STRPTR mutableEntries[] = {value, nullptr};
    STRPTR found = FindToolType(mutableEntries, "text");
    // "TEXT=" is five characters long. The result must point into the entry itself and not at a
    // copy, so it is compared as an address.
    EXPECT_EQ(found, value + 5);
}

TEST(ToolTypeLookup, MatchToolValueComparesEachChoice)
{
    struct Case {
        const char* choices;
        const char* value;
        BOOL match;
    };
    // Each choice between bars has to match in full, apart from case, so "Pic" and "Text2" fail.
    // The gap in "a||b" counts as an empty choice, and null on either side matches nothing.
    const Case cases[] = {
        {"Text|Picture", "picture", TRUE},
        {"Text|Picture", "Pic", FALSE},
        {"YES", "yes", TRUE},
        {"a||b", "", TRUE},
        {"", "", TRUE},
        {"Text", "Text2", FALSE},
        {nullptr, "x", FALSE},
        {"x", nullptr, FALSE},
    };
    for (const Case& match : cases)
        EXPECT_EQ(MatchToolValue(match.choices, match.value), match.match)
            << (match.choices ? match.choices : "null") << " / " << (match.value ? match.value : "null");
}

}  // namespace
