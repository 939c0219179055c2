// Quorvel's tool type access: reading settings as strings, integers and
// truth values, loading a program's icon from its directory, and what is
// left when icon.library cannot be opened.
#include "quorvel/ToolTypes.h"

#include <platform/icon.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Tool types as an icon holds them: pointers to the texts, then null.
struct ToolTypeArray {
    std::vector<std::string> texts;
    // Points into the strings of texts, so texts must not be changed after construction, and a
    // copy of the object would still point at the strings of the original.
    std::vector<char*> pointers = {nullptr};

    explicit ToolTypeArray(std::vector<std::string> entries) : texts(std::move(entries))
    {
        // Puts one slot per text in front of the null already there, which stays last as the end
        // mark: two texts give three pointers.
        pointers.insert(pointers.begin(), texts.size(), nullptr);
        std::transform(texts.begin(), texts.end(), pointers.begin(), [](std::string& text) { return text.data(); });
    }
    STRPTR* get() { return pointers.data(); }
};

// CurrentDir returns the old lock only while setting a new one, so the lock is swapped out for
// ZERO and put straight back.
BPTR CurrentLock()
{
    const BPTR lock = CurrentDir(ZERO);
    CurrentDir(lock);
    return lock;
}

class ToolTypesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/vorbix-tooltypes-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        directory = pattern;
        Testing_SetAssign("PROGDIR", directory.c_str());
    }
    void TearDown() override
    {
        fs::remove_all(directory);
        Testing_ResetDos();
        Testing_ResetExec();
    }

    // Writes Prog.info into the program directory with these tool types.
    void MakeIcon(std::vector<std::string> entries)
    {
        DiskObject* icon = GetDefDiskObject(WBTOOL);
        // The icon borrows these pointers, so the array has to live until the icon has been
        // written and freed.
        ToolTypeArray array(std::move(entries));
        icon->do_ToolTypes = array.get();
        ASSERT_TRUE(PutDiskObject("PROGDIR:Prog", icon));
        FreeDiskObject(icon);
    }

    fs::path directory;
};

ToolTypeArray Sample()
{
    // The returned object is built directly in the caller's variable, so its pointers stay valid.
    // EMPTY must keep index 7, which the string test relies on.
    return ToolTypeArray({"FLAG=TRUE", "LOWER=true", "ONE=1", "ZERO=0", "YES=YES", "OKAY=OKAY", "ON=on",
                          "EMPTY=", "N=42", "NEG=-7", "HEX=0x10", "MIXED=12abc", "WORD=abc", "SPACED=  5", "BARE"});
}

TEST_F(ToolTypesTest, GetToolBooleanAcceptsExactlyTheTrueWords)
{
    ToolTypeArray entries = Sample();
    struct Case {
        const char* key;
        int16 defaultValue;
        int32 expected;
    };
    // For keys that are present the default is the opposite of the expected result, so falling
    // back to it would show. Values match by exact case ("true" and "on" are false), but keys do
    // not: "flag" finds FLAG. An absent key returns the default unchanged, even -1.
    const Case cases[] = {
        {"FLAG", 0, 1}, {"LOWER", 1, 0}, {"ONE", 0, 1},  {"ZERO", 1, 0},     {"YES", 0, 1},    {"OKAY", 0, 1},
        {"ON", 1, 0},   {"EMPTY", 1, 0}, {"BARE", 1, 0}, {"ABSENT", -1, -1}, {"ABSENT", 0, 0}, {"flag", 0, 1},
    };
    for (const Case& lookup : cases)
        EXPECT_EQ(GetToolBoolean(entries.get(), lookup.key, lookup.defaultValue), lookup.expected) << lookup.key;
}

TEST_F(ToolTypesTest, GetToolIntReadsLeadingDecimalDigits)
{
    ToolTypeArray entries = Sample();
    struct Case {
        const char* key;
        int32 expected;
    };
    // Reading stops at the first character that is not a digit, so "0x10" gives 0 and "12abc"
    // gives 12. A present but unreadable value gives 0; the default 99 is for an absent key.
    const Case cases[] = {
        {"N", 42}, {"NEG", -7}, {"HEX", 0}, {"MIXED", 12}, {"WORD", 0}, {"SPACED", 5}, {"EMPTY", 0}, {"ABSENT", 99},
    };
    for (const Case& lookup : cases)
        EXPECT_EQ(GetToolInt(entries.get(), lookup.key, 99), lookup.expected) << lookup.key;
}

TEST_F(ToolTypesTest, GetToolStrGivesTheValueInsideTheArray)
{
    ToolTypeArray entries = Sample();
    char fallback[] = "default";
    STRPTR empty = GetToolStr(entries.get(), "EMPTY", fallback);
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    // Entry 7 is "EMPTY=", six characters long, so the value is the address of its terminator.
    EXPECT_EQ(empty, entries.get()[7] + 6);  // a pointer into the entry itself
    EXPECT_STREQ(GetToolStr(entries.get(), "n", fallback), "42");
    EXPECT_EQ(GetToolStr(entries.get(), "ABSENT", fallback), fallback);
    EXPECT_EQ(GetToolStr(nullptr, "N", fallback), fallback);
}

TEST_F(ToolTypesTest, WithoutIconLibraryTheReadersGiveNothing)
{
    ToolTypeArray entries = Sample();
    Testing_RemoveLibrary("icon.library");
    char fallback[] = "default";
    // The defaults are not used here: the results are null, 0 and 0, although 5 and 1 were passed.
    EXPECT_EQ(GetToolStr(entries.get(), "N", fallback), nullptr);
    EXPECT_EQ(GetToolInt(entries.get(), "N", 5), 0);
    EXPECT_EQ(GetToolBoolean(entries.get(), "FLAG", 1), 0);
    // With the icon in place, the null from FindTools comes from the library and not from an
    // absent file.
    MakeIcon({"N=1"});
    EXPECT_EQ(FindTools(nullptr, "Prog", GetProgramDir()), nullptr);
    EXPECT_EQ(Testing_OpenLibraryCount(), 0);
}

int32 handlerCalls = 0;
std::vector<std::string> handlerSaw;

// Copies the texts, so that the test can compare them after FindIcon has returned without relying
// on the icon still being loaded. The results 7 and 3 tell a real array from a null one.
int32 RememberToolTypes(STRPTR* toolTypes)
{
    ++handlerCalls;
    handlerSaw.clear();
    for (STRPTR* entry = toolTypes; entry && *entry; ++entry)
        handlerSaw.emplace_back(*entry);
    return toolTypes ? 7 : 3;
}

TEST_F(ToolTypesTest, FindIconHandsTheProgramIconsToolTypesToTheHandler)
{
    const BPTR before = CurrentLock();
    handlerCalls = 0;
    // A program without an icon still gets its handler called, with null, and the handler's result
    // is passed on.
    EXPECT_EQ(FindIcon(RememberToolTypes, nullptr, "Prog"), 3);  // no icon yet: null
    EXPECT_EQ(handlerCalls, 1);

    MakeIcon({"CLIPPATH=RAM:", "TEXTEDITOR=Ed"});
    EXPECT_EQ(FindIcon(RememberToolTypes, nullptr, "Prog"), 7);
    EXPECT_EQ(handlerSaw, (std::vector<std::string>{"CLIPPATH=RAM:", "TEXTEDITOR=Ed"}));
    // FindIcon must leave the current directory as it found it.
    EXPECT_EQ(CurrentLock(), before);

    STRPTR* toolTypes = FindTools(nullptr, "Prog", GetProgramDir());
    ASSERT_NE(toolTypes, nullptr);
    EXPECT_STREQ(GetToolStr(toolTypes, "TEXTEDITOR", nullptr), "Ed");
    EXPECT_EQ(FindTools(nullptr, "Missing", GetProgramDir()), nullptr);
    EXPECT_EQ(FindTools(nullptr, "Prog", ZERO), nullptr);
    EXPECT_EQ(Testing_OpenLibraryCount(), 0);
}

TEST_F(ToolTypesTest, FindIconDoesNotCallTheHandlerWithoutAProgramDirectory)
{
    Testing_SetAssign("PROGDIR", "/proc/vorbix-no-such-directory");
    handlerCalls = 0;
    if (GetProgramDir() != ZERO)
        GTEST_SKIP() << "the program directory could be made after all";
    // The handler returns 3 or 7, so 0 can only come from FindIcon itself.
    EXPECT_EQ(FindIcon(RememberToolTypes, nullptr, "Prog"), 0);
    EXPECT_EQ(handlerCalls, 0);
}

}  // namespace
