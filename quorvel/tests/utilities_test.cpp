/*
 * Checks the general helpers for files, paths, menus, gadgets, window titles, text, numbers and
 * tag lists. Most tests run a table of cases through one function and compare both the result and
 * what is left in the caller's buffer. The file tests work in a scratch directory on the host,
 * which a guard can also name as an AmigaDOS volume, and destructors undo both. The menu and flag
 * tests share one hand-linked menu strip. The title test resets the display itself before and
 * after, as there is no fixture to do it.
 */
#include "Quorvel.h"

#include <platform/dos.h>
#include <platform/intuition.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A host directory of its own for one test, removed with everything in it.
struct ScratchDirectory {
    ScratchDirectory()
    {
        // A named, writable string, because mkdtemp fills in the X characters in place.
        std::string pattern = (fs::temp_directory_path() / "quorvel-utilities-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~ScratchDirectory()
    {
        std::error_code ignored;
        // Tests take permissions away, and a directory without them can be neither listed nor
        // emptied. In the loop a directory gets its rights back before the iterator steps into it.
        fs::permissions(path, fs::perms::owner_all, ignored);
        for (const auto& entry : fs::recursive_directory_iterator(path, ignored))
            fs::permissions(entry.path(), fs::perms::owner_all, ignored);
        fs::remove_all(path, ignored);
    }
    std::string file(const std::string& name, const std::string& content = "data") const
    {
        // The temporary stream closes at the end of this statement, so the content is on disk
        // before the path is returned. A directory named in the path must already exist.
        std::ofstream(path / name) << content;
        return (path / name).string();
    }
    fs::path path;
};

// Names a host directory as an AmigaDOS volume for one test.
struct AssignGuard {
    AssignGuard(const std::string& name, const std::string& directory) : variable("VORBIX_ASSIGN_" + name)
    {
        // The volume name becomes part of an environment variable. The caller gives it in
        // capitals, while the paths that use it may be written in mixed case.
        setenv(variable.c_str(), directory.c_str(), 1);
    }
    ~AssignGuard() { unsetenv(variable.c_str()); }
    std::string variable;
};

TEST(FileExists, OnlyAMissingObjectCountsAsAbsent)
{
    ScratchDirectory scratch;
    const std::string readable = scratch.file("readable");
    const std::string unreadable = scratch.file("unreadable");
    fs::permissions(unreadable, fs::perms::none);
    fs::create_directory(scratch.path / "closed");
    // The inner file has to be written before the directory is closed in the next statement.
    const std::string closedFile = scratch.file("closed/inside");
    fs::permissions(scratch.path / "closed", fs::perms::none);

    struct Case {
        std::string name;
        BOOL exists;
    };
    // Existence is separate from access: a file without read permission still counts, and so does
    // a directory. An unknown volume and an empty name count as absent.
    std::vector<Case> cases = {
        {readable, TRUE},
        {scratch.path.string(), TRUE},
        {unreadable, TRUE},
        {(scratch.path / "missing").string(), FALSE},
        {(scratch.path / "no/such/file").string(), FALSE},
        {"NoSuchVolumeAnywhere:file", FALSE},
        {"", FALSE},
    };
    // Without search permission the lookup fails as protected: something is
    // there. The superuser is never refused, so the case means nothing then.
    if (geteuid() != 0)
        cases.push_back({closedFile, TRUE});
    for (const auto& c : cases)
        EXPECT_EQ(FileExists(c.name.c_str()), c.exists) << "'" << c.name << "'";
    // Null needs a check of its own, because the table holds std::string, which cannot be built
    // from a null pointer.
    EXPECT_EQ(FileExists(nullptr), FALSE);
}

TEST(OpenFile, OpensTheTrimmedNameAndRefusesEmptyArguments)
{
    ScratchDirectory scratch;
    std::string name = "  " + (scratch.path / "made.txt").string() + " \n";
    FILE* made = OpenFile(name.data(), "w");
    ASSERT_NE(made, nullptr);
    std::fputs("line\n", made);
    std::fclose(made);
    // The trailing blank and line feed were cut in the caller's buffer, while the leading spaces
    // are still there. Comparing through c_str() matters: the string object keeps its old length,
    // with the new terminator inside it.
    EXPECT_EQ(name.c_str(), "  " + (scratch.path / "made.txt").string());

    std::string again = (scratch.path / "made.txt").string();
    FILE* read = OpenFile(again.data(), "r");
    ASSERT_NE(read, nullptr);
    char line[16];
    EXPECT_STREQ(FGetS(line, sizeof line, read), "line");
    std::fclose(read);

    std::string missing = (scratch.path / "no/dir/file").string();
    EXPECT_EQ(OpenFile(missing.data(), "w"), nullptr);
    char empty[] = "";
    EXPECT_EQ(OpenFile(empty, "r"), nullptr);
    EXPECT_EQ(OpenFile(nullptr, "r"), nullptr);
    EXPECT_EQ(OpenFile(again.data(), ""), nullptr);
    EXPECT_EQ(OpenFile(again.data(), nullptr), nullptr);
}

TEST(FileTests, FollowAmigaDosPaths)
{
    ScratchDirectory scratch;
    // Declared after the scratch directory and so destroyed first: the volume name is gone before
    // the directory it stands for.
    AssignGuard assign("QUORVELTEST", scratch.path.string());
    scratch.file("there");
    EXPECT_EQ(FileExists("QuorvelTest:there"), TRUE);
    EXPECT_EQ(FileExists("QuorvelTest:missing"), FALSE);

    char name[] = "QuorvelTest:made";
    FILE* file = OpenFile(name, "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    // Looks on the host side, which proves that the volume path led into the scratch directory.
    EXPECT_TRUE(fs::exists(scratch.path / "made"));
}

TEST(GetPathName, CopiesTheDirectoryPartWithinSize)
{
    struct Case {
        const char* path;
        int32 size;
        const char* directory;
    };
    // The slash before the file name is dropped but the colon of a volume is kept, so "Work:a.txt"
    // gives "Work:". The size counts characters without the terminator: size 4 gives "Work" and
    // needs five bytes, and 79 fits the 80-byte buffers. Size 0 still writes an empty string.
    const Case cases[] = {
        {"Work:Docs/a.txt", 79, "Work:Docs"}, {"a.txt", 79, ""},
        {"Work:a.txt", 79, "Work:"},          {"Work:Docs/Sub/a.txt", 79, "Work:Docs/Sub"},
        {"Work:Docs/a.txt", 4, "Work"},       {"Work:Docs/a.txt", 0, ""},
    };
    for (const auto& c : cases) {
        char destination[80];
        // The filler makes a missing terminator show up, notably for an empty result.
        std::memset(destination, '#', sizeof destination);
        EXPECT_EQ(GetPathName(destination, c.path, c.size), destination);
        EXPECT_STREQ(destination, c.directory) << c.path << " size " << c.size;

        // Cutting a path down to its directory in place.
        char inPlace[80];
        std::snprintf(inPlace, sizeof inPlace, "%s", c.path);
        GetPathName(inPlace, inPlace, c.size);
        EXPECT_STREQ(inPlace, c.directory) << c.path << " in place, size " << c.size;
    }
}

// A small menu strip: Project (Open, Save with sub-items As Text and As
// Picture, an image item) and Edit (Open again, checked).
struct MenuStrip {
    // Items 0 and 1 and the image form the Project list, items 2 and 3 hang below Save, and item 4
    // belongs to Edit. The links point at the object's own members, so a copy would still lead
    // into the original strip.
    MenuStrip()
    {
        texts[0].IText = const_cast<STRPTR>("Open");
        texts[1].IText = const_cast<STRPTR>("Save");
        texts[2].IText = const_cast<STRPTR>("As Text");
        texts[3].IText = const_cast<STRPTR>("As Picture");
        texts[4].IText = const_cast<STRPTR>("Open");
        for (int i = 0; i < 5; ++i) {
            items[i].Flags = ITEMTEXT;
            items[i].ItemFill = &texts[i];
        }
        items[0].NextItem = &items[1];
        items[1].NextItem = &image;
        items[1].SubItem = &items[2];
        items[2].NextItem = &items[3];
        items[4].Flags |= CHECKED;
        image.ItemFill = &imageData;  // not an IntuiText: never read as one
        project.MenuName = "Project";
        project.FirstItem = &items[0];
        project.NextMenu = &edit;
        edit.MenuName = "Edit";
        edit.FirstItem = &items[4];
    }
    struct IntuiText texts[5] = {};
    struct MenuItem items[5] = {};
    struct MenuItem image = {};
    long imageData[8] = {};
    struct Menu project = {};
    struct Menu edit = {};
};

TEST(CFFindMenuPtr, SearchesMenusItemsAndSubItemsInOrder)
{
    MenuStrip strip;
    struct Case {
        const char* name;
        APTR found;
    };
    // "Open" occurs in both menus, and the one in Project wins because it comes first. Names must
    // match in full and by case, so "open" and "As" find nothing.
    const Case cases[] = {
        {"Project", &strip.project},
        {"Edit", &strip.edit},
        {"Open", &strip.items[0]},
        {"Save", &strip.items[1]},
        {"As Text", &strip.items[2]},
        {"As Picture", &strip.items[3]},
        {"open", nullptr},
        {"As", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CFFindMenuPtr(&strip.project, c.name), c.found) << c.name;
    // The search starts at the menu it is given, so beginning at Edit reaches the second "Open".
    EXPECT_EQ(CFFindMenuPtr(&strip.edit, "Open"), &strip.items[4]);
    EXPECT_EQ(CFFindMenuPtr(nullptr, "Open"), nullptr);
    EXPECT_EQ(CFFindMenuPtr(&strip.project, nullptr), nullptr);
}

TEST(StateTests, ReadTheCheckedAndSelectedFlags)
{
    MenuStrip strip;
    EXPECT_EQ(IsMenuChecked(&strip.items[4]), TRUE);
    EXPECT_EQ(IsMenuChecked(&strip.items[0]), FALSE);
    EXPECT_EQ(IsMenuChecked(nullptr), FALSE);

    struct Gadget gadget = {};
    EXPECT_EQ(IsGadgetSelected(&gadget), FALSE);
    gadget.Flags = GFLG_SELECTED;
    EXPECT_EQ(IsGadgetSelected(&gadget), TRUE);
    // Sets every flag except the selected one, to show that no other bit is taken for it.
    gadget.Flags = UWORD(~GFLG_SELECTED);
    EXPECT_EQ(IsGadgetSelected(&gadget), FALSE);
    EXPECT_EQ(IsGadgetSelected(nullptr), FALSE);
}

TEST(DisplayTitle, ShowsAtMost79CharactersFromOneSharedBuffer)
{
    Testing_ResetDisplay();
    struct Window* first = OpenWindowTags(nullptr, WA_Width, 200, WA_Height, 100, WA_Title, "One", TAG_DONE);
    struct Window* second = OpenWindowTags(nullptr, WA_Width, 200, WA_Height, 100, WA_Title, "Two", TAG_DONE);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The count is taken with both windows open and compared at the end, so that DisplayTitle must
    // close whatever it opens.
    const long librariesOpen = Testing_OpenLibraryCount();

    const std::string longTitle(100, 't');
    DisplayTitle(first, longTitle.c_str());
    EXPECT_EQ(std::string(first->Title), std::string(79, 't'));

    // A later title for another window changes what the first one points to.
    DisplayTitle(second, "Clips");
    EXPECT_STREQ(second->Title, "Clips");
    // Compares addresses, not texts: both windows point at the same buffer.
    EXPECT_EQ(first->Title, second->Title);

    // Setting a window's own title again keeps it.
    DisplayTitle(second, second->Title);
    EXPECT_STREQ(second->Title, "Clips");

    // A null title or a null window must leave the shared buffer alone; otherwise the text of the
    // second window would change.
    DisplayTitle(second, nullptr);
    DisplayTitle(nullptr, "ignored");
    EXPECT_STREQ(second->Title, "Clips");
    EXPECT_EQ(Testing_OpenLibraryCount(), librariesOpen);

    CloseWindow(second);
    CloseWindow(first);
    EXPECT_NE(Testing_DisplayDump().find("window \"Clips\""), std::string::npos);
    Testing_ResetDisplay();
}

TEST(TrimSpaces, CutsTrailingBlanksAndSkipsLeadingOnes)
{
    struct Case {
        const char* text;
        const char* result;
        const char* left;  // what stays in the caller's buffer
    };
    // A tab is skipped at the front, but a carriage return at the end is kept. A final full stop
    // goes when a blank stands before it ("ab ." gives "ab") and stays when it follows text ("x. "
    // gives "x."). With blanks alone, one stays in the buffer and the result points at the
    // terminator behind it.
    const Case cases[] = {
        {"  abc \n", "abc", "  abc"},
        {"\tname  ", "name", "\tname"},
        {"x. ", "x.", "x."},
        {"ab .", "ab", "ab"},
        {"a b", "a b", "a b"},
        {"   ", "", " "},
        {"", "", ""},
        {"word_", "word_", "word_"},
        {"ab\r", "ab\r", "ab\r"},
    };
    for (const auto& c : cases) {
        char buffer[32];
        std::strcpy(buffer, c.text);
        char* result = TrimSpaces(buffer);
        EXPECT_STREQ(result, c.result) << "'" << c.text << "'";
        EXPECT_STREQ(buffer, c.left) << "'" << c.text << "'";
        // The result points into the caller's buffer and is not a new string, so it is valid only
        // as long as that buffer.
        EXPECT_TRUE(result >= buffer && result <= buffer + std::strlen(buffer));
    }
    EXPECT_EQ(TrimSpaces(nullptr), nullptr);
}

TEST(FGetS, ReadsLinesWithoutTheirLineFeed)
{
    FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    std::fputs("first\n\nlong line here\nlast", stream);
    std::rewind(stream);

    char buffer[8];
    // Eight bytes hold seven characters, so "long line here" arrives as "long li" and "ne here".
    // Its line feed is still unread and gives the second empty string. The last line has no line
    // feed and is returned all the same.
    const char* expected[] = {"first", "", "long li", "ne here", "", "last"};
    for (const char* line : expected) {
        ASSERT_EQ(FGetS(buffer, sizeof buffer, stream), buffer);
        EXPECT_STREQ(buffer, line);
    }
    EXPECT_EQ(FGetS(buffer, sizeof buffer, stream), nullptr);
    std::fclose(stream);
}

TEST(Itoa, WritesSignedDecimal)
{
    // INT32_MIN is the edge case: its positive counterpart does not fit in int32, so simply
    // negating it would overflow.
    const std::pair<int32, const char*> cases[] = {
        {0, "0"}, {7, "7"}, {-45, "-45"}, {1000, "1000"}, {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"},
    };
    for (const auto& [number, text] : cases) {
        char buffer[ITOA_BUFFER_SIZE];
        std::memset(buffer, '#', sizeof buffer);
        itoa(number, buffer);
        EXPECT_STREQ(buffer, text);
    }
}

TEST(HexFormatting, ByteAndDumpLines)
{
    char byte[3];
    EXPECT_STREQ(Byt2Str(byte, 0x0F), "0F");
    EXPECT_STREQ(Byt2Str(byte, 0xA5), "A5");
    EXPECT_STREQ(Byt2Str(byte, 0x00), "00");

    struct Case {
        std::string data;
        const char* line;
    };
    // A space follows each full group of four bytes, then come the characters, padded with spaces
    // to four output characters per byte. For "12345" that is 11 for the hex part, 5 characters
    // and 4 spaces, 20 in all. Bytes 00, 1F, 7F and 80 show as dots, while a space shows as
    // itself.
    const Case cases[] = {
        {"ABCD", "41424344 ABCD   "},
        {std::string("\x00\x7F", 2), "007F..  "},
        {"12345", "31323334 3512345    "},
        {"12345678", "31323334 35363738 12345678      "},
        {std::string("a\x1f\x80 ", 4), "611F8020 a..    "},
        {"", ""},
    };
    for (const auto& c : cases) {
        const int32 count = int32(c.data.size());
        // Room for the line, its terminator at 4 * count and one filler byte behind it, which must
        // survive to show that nothing was written past the end.
        std::string out(4 * count + 2, '#');
        EXPECT_EQ(MakeHexASCIIStr(out.data(), reinterpret_cast<const UBYTE*>(c.data.data()), count), 4 * count);
        EXPECT_STREQ(out.c_str(), c.line);
        EXPECT_EQ(out[4 * count + 1], '#');
    }
}

TEST(StrClear, ZeroesTheWholeText)
{
    char text[8] = "abc";
    // Lies beyond the terminator at index 3. Clearing covers the text and not the whole array, so
    // this byte must remain.
    text[5] = 'x';
    strClear(text);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(text[i], '\0');
    EXPECT_EQ(text[5], 'x');
    strClear(nullptr);
}

TEST(SetTagItem, ChangesOnlyTheFirstMatchingItemBeforeTheEnd)
{
    struct TagItem tags[] = {
        {TAG_IGNORE, 5}, {TAG_USER + 1, 10}, {TAG_USER + 2, 20}, {TAG_USER + 1, 30}, {TAG_DONE, 0}, {TAG_USER + 3, 40},
    };
    // The same tag occurs again with data 30, which must stay: the search ends at the first match.
    SetTagItem(tags, TAG_USER + 1, 11);
    SetTagItem(tags, TAG_USER + 3, 41);  // after the end mark
    SetTagItem(tags, TAG_USER + 9, 99);  // absent
    SetTagItem(tags, TAG_IGNORE, 6);     // control tags are ordinary items here
    SetTagItem(nullptr, TAG_USER + 1, 1);
    const TAG_DATA expected[] = {6, 11, 20, 30, 0, 40};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(tags[i].ti_Data, expected[i]) << "item " << i;

    // SetTagPair overwrites the item it is given, tag and data, without searching. Here that
    // replaces the end mark, so the array must not be walked as a list afterwards.
    SetTagPair(&tags[4], TAG_USER + 7, 70);
    EXPECT_EQ(tags[4].ti_Tag, TAG_USER + 7);
    EXPECT_EQ(tags[4].ti_Data, 70u);
    SetTagPair(nullptr, TAG_USER, 0);
}

TEST(NextTagList, StepsPastEachTagDoneIncludingEmptyLists)
{
    // One list per gadget, as GadTools tables hold them; the middle one is empty.
    const struct TagItem tags[] = {
        {TAG_USER + 1, 1}, {TAG_IGNORE, 0}, {TAG_DONE, 0},  // first
        {TAG_DONE, 0},                                      // second, empty
        {TAG_USER + 2, 2}, {TAG_DONE, 0},                   // third
    };
    const struct TagItem* second = NextTagList(tags);
    EXPECT_EQ(second, &tags[3]);
    const struct TagItem* third = NextTagList(second);
    EXPECT_EQ(third, &tags[4]);
    // This address is one past the end of the array: it may be compared but not read. A caller has
    // to know how many lists there are, as nothing marks the last one.
    EXPECT_EQ(NextTagList(third), &tags[6]);
}

}  // namespace
