// The clip list: rows from the clip directory, the current clip made from a
// clicked row, and the size and type read from a unit or a file.
#include "support/ActionsTest.h"

#include "ClipList.h"

#include <algorithm>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace actionstest;

namespace {

// Checks listing, row picking and header reading by running the program's own functions against
// real files in a host directory. A test writes files, builds the rows with MakeClipList,
// ListClipDirectory or the Update action, then compares ListedRows, the gadgets' text and the
// requesters shown. Clicking looks up a row built earlier, so the list has to exist before
// ClipLVClicked can turn a row into CurrentClipNum and CurrentClipName. Those globals, with
// TTClipPath and the recorded display, are shared state that the tests set by hand, and Script
// answers are queued before the action that consumes them.
class ClipListTest : public ClipActionsTest {
protected:
    // The requester record grows over the cases of one test, so callers take its size before
    // acting and pass it here to get only what came later. The min keeps the erase inside the
    // vector when the record is shorter than count.
    static std::vector<ShownRequester> ShownSince(std::size_t count)
    {
        std::vector<ShownRequester> shown = ShownRequesters();
        shown.erase(shown.begin(), shown.begin() + std::ptrdiff_t(std::min(count, shown.size())));
        return shown;
    }
};

// A listening UNIX socket at path, left there when the descriptor closes.
void MakeSocket(const std::string& path)
{
    int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // The zeroed address also supplies the terminator, because std::string::copy below writes
    // none.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, so at least one zero byte stays behind the path. ASSERT in a void helper
    // returns from the helper only; the calling test goes on.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    // bind creates the directory entry, and closing the descriptor does not remove it, which is
    // why the entry is still there when the list is built.
    EXPECT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
    ::close(socket);
}

struct PathCase {
    const char* directory;
    const char* name;
    const char* path;
};

TEST(FormatFilePath, JoinsDirectoryAndName)
{
    // A directory ending in ':' or '/' gets no separator, others get one '/'. A name that itself
    // holds ':' or '/' is already a path and replaces the directory: "Work:Clips" with "a/b" gives
    // "a/b". An empty directory adds no leading slash.
    const PathCase cases[] = {
        {"CLIPS:", "7", "CLIPS:7"},   {"Work:Clips", "5", "Work:Clips/5"}, {"Work:Clips/", "5", "Work:Clips/5"},
        {"CLIPS:", "RAM:x", "RAM:x"}, {"Work:Clips", "a/b", "a/b"},        {"", "5", "5"},
    };
    for (const PathCase& c : cases) {
        char output[ERRMSG_SIZE];
        formatFile_Path(output, sizeof output, c.directory, c.name);
        EXPECT_STREQ(output, c.path) << c.directory << " + " << c.name;
    }
}

TEST(FormatFilePath, CutsToTheOutputBuffer)
{
    // Eight bytes hold seven characters and the terminator, so "Work:Clips/123" ends after
    // "Work:Cl".
    char output[8];
    formatFile_Path(output, sizeof output, "Work:Clips", "123");
    EXPECT_STREQ(output, "Work:Cl");
}

TEST_F(ClipListTest, ListsFilesInTheirListingPositionsAndLeavesOthersBlank)
{
    for (const char* name : {"0", "12", "3"})
        WriteHostFile(ClipsDir() + "/" + name, "x");
    fs::create_directories(ClipsDir() + "/sub");
    // 80 and 79 characters sit on both sides of the row limit: the longer name is left out
    // altogether, not cut.
    WriteHostFile(ClipsDir() + "/" + std::string(80, 'n'), "too long for a row");
    WriteHostFile(ClipsDir() + "/" + std::string(79, 'k'), "fits a row");
    WriteHostFile(ClipsDir() + "/a:b", "not a name a path can give");
    // A FIFO and a socket carry names that look like units 5 and 6, so only their file type can
    // keep them out of the list.
    ASSERT_EQ(mkfifo((ClipsDir() + "/5").c_str(), 0600), 0);
    MakeSocket(ClipsDir() + "/6");

    EXPECT_EQ(MakeClipList(), 0);

    std::vector<std::pair<int, std::string>> rows = ListedRows();
    std::vector<std::string> names;
    for (const auto& [row, name] : rows) {
        // Nine entries were created, four of which are listable. The bound lets a listed name keep
        // a position among all nine, with blanks between; the exact row depends on the host's
        // listing order and is not checked.
        EXPECT_LT(row, 9) << name;
        names.push_back(name);
    }
    // Sorted as strings, so "12" comes before "3".
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"0", "12", "3", std::string(79, 'k')}));
}

TEST_F(ClipListTest, ListsUnitsInNumberOrderAndOtherNamesAfterThem)
{
    // Written out of order, so the expected rows can't come from creation order. Numbers sort by
    // value (7 before 12 before 100), then other names by byte, which puts "Notes" ahead of
    // "note".
    for (const char* name : {"12", "3", "note", "0", "100", "2", "7", "255", "40", "1", "Notes"})
        WriteHostFile(ClipsDir() + "/" + name, "x");

    EXPECT_EQ(MakeClipList(), 0);

    EXPECT_EQ(ListedRows(), (std::vector<std::pair<int, std::string>>{{0, "0"},
                                                                      {1, "1"},
                                                                      {2, "2"},
                                                                      {3, "3"},
                                                                      {4, "7"},
                                                                      {5, "12"},
                                                                      {6, "40"},
                                                                      {7, "100"},
                                                                      {8, "255"},
                                                                      {9, "Notes"},
                                                                      {10, "note"}}));
}

TEST_F(ClipListTest, MoreEntriesThanRowsListTheLowestUnits)
{
    // Created from 299 down to 0: units 0 to 255 must win over the 44 higher ones, so it isn't
    // enough to keep the first 256 entries that the host returns.
    for (int i = 299; i >= 0; --i)
        WriteHostFile(ClipsDir() + "/" + std::to_string(i), "x");

    EXPECT_EQ(MakeClipList(), 0);

    const std::vector<std::pair<int, std::string>> rows = ListedRows();
    // ASSERT, because the loop below indexes 256 rows without checking.
    ASSERT_EQ(rows.size(), 256u);
    for (int row = 0; row < 256; ++row)
        EXPECT_EQ(rows[std::size_t(row)], std::make_pair(row, std::to_string(row)));
}

// A copy made elsewhere (the bridge, vorbix-clip) shows without the Update
// button; the clip the person chose stays chosen.
TEST_F(ClipListTest, TheListFollowsTheClipDirectoryWhileItShowsIt)
{
    WriteClip(3, "x");
    WriteClip(9, "y");
    ASSERT_EQ(ListClipDirectory(), 0);
    // Wait on an empty mask would have no signal to end it, so the test stops here if no watch is
    // running.
    ASSERT_NE(ClipWatchSignals(), 0u);
    // The rows are 3 and 9, so row 1 is unit 9.
    ClipLVClicked(1);
    ASSERT_EQ(CurrentClipNum, 9);

    WriteClip(5, "z");
    // Blocks until the watch has signalled, so ClipsChanged runs after the new file was noticed
    // and not in a race with it.
    Wait(ClipWatchSignals());
    EXPECT_EQ(ClipsChanged(), 1);
    EXPECT_EQ(ListedRows(), (std::vector<std::pair<int, std::string>>{{0, "3"}, {1, "5"}, {2, "9"}}));
    // The selection follows the clip and not the row index: unit 5 slips in between, and unit 9
    // moves from row 1 to row 2.
    ULONG selected = 0;
    GT_GetGadgetAttrs(DBCGadgets[DBC_ClipList], DBCWnd, nullptr, GTLV_Selected, &selected, TAG_DONE);
    EXPECT_EQ(selected, 2u);
    EXPECT_EQ(CurrentClipNum, 9);

    fs::remove(ClipFile(3));
    Wait(ClipWatchSignals());
    ClipsChanged();
    EXPECT_EQ(ListedRows(), (std::vector<std::pair<int, std::string>>{{0, "5"}, {1, "9"}}));

    // Once the watch has ended its mask is 0, so it adds nothing to the signals a caller waits
    // for.
    EndClipWatch();
    EXPECT_EQ(ClipWatchSignals(), 0u);
}

TEST_F(ClipListTest, ConsidersOnlyTheFirst256Entries)
{
    // Only the number of rows is checked here; which units they hold is the concern of the test on
    // the lowest units.
    for (int i = 0; i < 300; ++i)
        WriteHostFile(ClipsDir() + "/" + std::to_string(i), "x");

    EXPECT_EQ(MakeClipList(), 0);

    EXPECT_EQ(ListedRows().size(), 256u);
}

TEST_F(ClipListTest, AMissingClipDirectoryEmptiesTheList)
{
    // The list first gets a row, so its being empty afterwards is the work of the failed call.
    WriteClip(4, "x");
    ASSERT_EQ(MakeClipList(), 0);
    TTClipPath = const_cast<char*>("Work:NoSuchDrawer");

    // The failure comes back as a non-zero code, and the old rows are dropped instead of staying
    // on view for a directory that can't be read.
    EXPECT_EQ(MakeClipList(), 204);

    EXPECT_TRUE(ListedRows().empty());
}

// One file at most and what clicking row 0 makes of it. The unit and the path are separate
// expectations because they can disagree.
struct ClickCase {
    const char* fileName;  // listed in the clip directory; null: the row stays empty
    LONG unit;
    const char* path;
    std::vector<ShownRequester> requesters;
};

TEST_F(ClipListTest, AClickMakesTheRowsUnitAndFileCurrent)
{
    const ShownRequester emptySlot = {"User ERROR:", "You Clicked on an EMPTY slot, using default of 0!", {"OKAY"}};
    // The unit is kept to the range 0 to 255 while the path keeps the file's real name: "300"
    // gives 300 - 256 = 44 but "CLIPS:300". A name that is no number gives unit 0. An empty row
    // gives unit 0 as well, with the requester.
    const ClickCase cases[] = {
        {"7", 7, "CLIPS:7", {}},
        {"300", 44, "CLIPS:300", {}},
        {"notes", 0, "CLIPS:notes", {}},
        {nullptr, 0, "CLIPS:0", {emptySlot}},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.path);
        // Starting from an empty directory leaves at most one file, so row 0 is sure to be the
        // case's own.
        fs::remove_all(ClipsDir());
        fs::create_directories(ClipsDir());
        if (c.fileName)
            WriteHostFile(ClipsDir() + "/" + c.fileName, TextClip("abc"));
        KillClipList();
        MakeClipList();
        // Reset after listing and before the click, so the requesters compared below belong to the
        // click alone.
        Testing_ResetDisplay();
        Script("answer OKAY\n");

        EXPECT_EQ(ClipLVClicked(0), 1);

        EXPECT_EQ(CurrentClipNum, c.unit);
        EXPECT_STREQ(CurrentClipName, c.path);
        EXPECT_EQ(DisplayOf(DBC_ClipName), c.path);
        EXPECT_EQ(ShownNumber(), c.unit);
        EXPECT_EQ(ShownRequesters(), c.requesters);
    }
}

TEST_F(ClipListTest, APathLongerThanARowIsKeptWhole)
{
    // The full path has 5 + 90 + 2 = 97 characters, more than the 79 that fit a row, so the name
    // can't have passed through a row-sized buffer.
    std::string drawer = "Work:" + std::string(90, 'd');
    fs::create_directories(HostPath("work/" + std::string(90, 'd')));
    WriteHostFile(HostPath("work/" + std::string(90, 'd') + "/5"), TextClip("abc"));
    // TTClipPath borrows the string's buffer; drawer must stay alive and unchanged until the click
    // has built its path.
    TTClipPath = drawer.data();
    MakeClipList();

    ClipLVClicked(0);

    EXPECT_EQ(std::string(CurrentClipName), drawer + "/5");
    EXPECT_EQ(CurrentClipNum, 5);
}

struct HeaderCase {
    const char* what;
    std::string clip;
    LONG type;
    const char* typeShown;
    const char* sizeShown;
    const char* status;
};

TEST_F(ClipListTest, TheUnitsHeaderGivesSizeAndType)
{
    // The size shown is the length field of the FORM header, which leaves out the first 8 bytes.
    // For "abc" it is 4 for the form type, 8 for the chunk header, 3 for the text and 1 pad byte:
    // 16. The 8SVX form gives 4 + 8 + 8 = 20. 0xFFFFFFF0 would be negative as a signed 32-bit
    // value, so it proves the unsigned output.
    const HeaderCase cases[] = {
        {"text clip", TextClip("abc"), 0, "FTXT", "16", ""},
        {"8SVX form counts as image", IFFForm("8SVX", "VHDR", "12345678"), 1, "ILBM", "20", ""},
        {"fewer than 16 bytes", "FORM", 0, "FTXT", "0", "Did NOT Read the given Clipboard!"},
        {"not IFF keeps what was shown", "plain text, no IFF header", 1, "before", "before", ""},
        {"size above 2^31 shows unsigned", "FORM" + Long(0xFFFFFFF0) + "FTXTCHRS", 0, "FTXT", "4294967280", ""},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.what);
        WriteClip(9, c.clip);
        // Type 1, size 77 and the text "before" are markers: they show whether a case wrote a
        // value or left it alone, as the clip without an IFF header must.
        CurrentClipType = 1;
        CurrentClipSize = 77;
        GT_SetGadgetAttrs(DBCGadgets[DBC_ClipType], DBCWnd, nullptr, GTTX_Text, "before", TAG_DONE);
        GT_SetGadgetAttrs(DBCGadgets[DBC_ClipSize], DBCWnd, nullptr, GTTX_Text, "before", TAG_DONE);
        SetStatus("");

        EXPECT_EQ(GetClipSizeType(9), 0);

        EXPECT_EQ(CurrentClipType, c.type);
        EXPECT_EQ(DisplayOf(DBC_ClipType), c.typeShown);
        EXPECT_EQ(DisplayOf(DBC_ClipSize), c.sizeShown);
        EXPECT_EQ(DisplayOf(DBC_Status), c.status);
        // The device request is gone again by the time the call returns, also after the short
        // read.
        EXPECT_EQ(CurrentClipIOR, nullptr);
    }
}

TEST_F(ClipListTest, AFilesHeaderGivesSizeAndType)
{
    WriteHostFile(HostPath("work/empty"), "");
    WriteHostFile(HostPath("work/text"), "just text");
    WriteHostFile(HostPath("work/picture"), IFFForm("ILBM", "BMHD", "1234"));
    CurrentClipType = 1;
    CurrentClipSize = 5;

    // The order of these calls matters, as each starts from the globals the one before left. A
    // missing file changes nothing, so type 1 and size 5 survive.
    EXPECT_EQ(GetFileSizeType("Work:missing"), -5);
    EXPECT_EQ(CurrentClipType, 1);
    EXPECT_EQ(CurrentClipSize, 5u);

    // Text without an IFF header counts as success but leaves the earlier type in place, here
    // still picture.
    EXPECT_EQ(GetFileSizeType("Work:text"), 0);
    EXPECT_EQ(CurrentClipType, 1);

    // An empty file is a failure that does write: it sets the type back to text and shows size 0,
    // unlike the missing file above.
    EXPECT_EQ(GetFileSizeType("Work:empty"), -1);
    EXPECT_EQ(CurrentClipType, 0);
    EXPECT_EQ(DisplayOf(DBC_ClipType), "FTXT");
    EXPECT_EQ(DisplayOf(DBC_ClipSize), "0");
    EXPECT_EQ(DisplayOf(DBC_Status), "Did NOT read the Clip info!");

    EXPECT_EQ(GetFileSizeType("Work:picture"), 0);
    EXPECT_EQ(CurrentClipType, 1);
    EXPECT_EQ(CurrentClipSize, 16u);
    EXPECT_EQ(DisplayOf(DBC_ClipType), "ILBM");
}

TEST_F(ClipListTest, UpdateRebuildsTheListAndEndsOnRowZero)
{
    WriteClip(3, TextClip("abc"));
    ClipInMemory = 1;
    // 99 matches no listed clip, so the 8 expected below has to come from choosing row 0.
    CurrentClipNum = 99;
    ASSERT_EQ(MakeClipList(), 0);
    // The directory changes after the list was built, so only a real rebuild can show 8 without 3.
    WriteClip(8, IFFForm("ILBM", "BMHD", "1234"));
    fs::remove(ClipFile(3));

    EXPECT_EQ(UpdateBtClicked(0), 1);

    EXPECT_EQ(ListedRows(), (std::vector<std::pair<int, std::string>>{{0, "8"}}));
    // The clip held in memory was another one, so choosing a new current clip has to clear the
    // flag.
    EXPECT_EQ(ClipInMemory, 0);
    EXPECT_EQ(CurrentClipNum, 8);
    EXPECT_STREQ(CurrentClipName, "CLIPS:8");
    EXPECT_EQ(DisplayOf(DBC_ClipType), "ILBM");
    EXPECT_EQ(DisplayOf(DBC_Status), "Waiting for User input.");
    EXPECT_TRUE(ShownRequesters().empty());
}

// Only a click on an empty row is the user's mistake; the start and the
// Update button choose row 0 whatever it holds and say nothing of it.
TEST_F(ClipListTest, OnlyAClickOnAnEmptyRowShowsTheEmptySlotMessage)
{
    struct Case {
        const char* what;
        std::function<void()> choose;
        std::vector<ShownRequester> shown;
        const char* status;
    };
    const std::vector<ShownRequester> emptySlot = {
        {"User ERROR:", "You Clicked on an EMPTY slot, using default of 0!", {"OKAY"}}};
    // No clip is written in this test, so row 0 is empty for all three ways of choosing it. They
    // agree on unit 0, "CLIPS:0" and size 0, and differ in the requester and the final status.
    const Case cases[] = {
        {"start-up", [] { ChooseFirstClip(); }, {}, "Waiting for User input."},
        {"update", [] { UpdateBtClicked(0); }, {}, "Waiting for User input."},
        {"a click on row 0", [] { ClipLVClicked(0); }, emptySlot, "Did NOT Read the given Clipboard!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Script("answer OKAY\n");
        ASSERT_EQ(MakeClipList(), 0);
        CurrentClipNum = 99;
        const std::size_t before = ShownRequesters().size();

        c.choose();

        EXPECT_EQ(ShownSince(before), c.shown);
        EXPECT_EQ(CurrentClipNum, 0);
        EXPECT_STREQ(CurrentClipName, "CLIPS:0");
        EXPECT_EQ(DisplayOf(DBC_ClipSize), "0");
        EXPECT_EQ(DisplayOf(DBC_Status), c.status);
    }
}

// A clip directory that cannot be listed is named in a message of its own.
TEST_F(ClipListTest, AClipDirectoryThatCannotBeListedIsReported)
{
    // A default ShownRequester, recognised by its empty title, stands for a directory that lists
    // without a message.
    struct Case {
        std::string clipPath;
        ShownRequester shown;
    };
    const Case cases[] = {
        {ClipsDir() + "/missing",
         {"Invalid ToolType??",
          "The clip directory " + ClipsDir() + "/missing does NOT exist!\nCreate it, or set CLIPPATH to another one.",
          {"OKAY"}}},
        {"Nowhere:Clips",
         {"Invalid ToolType??",
          "The clip directory Nowhere:Clips does NOT exist!\nCreate it, or set CLIPPATH to another one.",
          {"OKAY"}}},
        {ClipsDir(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clipPath);
        Script("answer OKAY\n");
        // Points into the cases array, which must outlive the call.
        TTClipPath = const_cast<STRPTR>(c.clipPath.c_str());
        const std::size_t before = ShownRequesters().size();

        const LONG result = ListClipDirectory();

        EXPECT_EQ(result, c.shown.title.empty() ? 0 : 204);
        EXPECT_EQ(ShownSince(before),
                  c.shown.title.empty() ? std::vector<ShownRequester>{} : std::vector<ShownRequester>{c.shown});
    }
    // The cases array ends with this test, so the global must not keep pointing into it.
    TTClipPath = DefClipPath;
}

}  // namespace
