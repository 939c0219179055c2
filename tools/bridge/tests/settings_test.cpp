// The bridge's settings in its icon: the defaults of a first start, changes
// checked before anything is written, a history range past unit 255
// refused, an icon that does not read kept aside, and a symbolic link at the
// icon's name never written through.
#include "Settings.h"

#include "dos_environment.h"

#include <clip/Units.h>

#include <platform/icon.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace bridge;

// A file that cannot be opened gives an empty string and no error, so comparing the result with a
// text that is not empty also checks that the file is there.
std::string ReadText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Looks for the text as a part of a line, so a test names just the words it cares about; an empty
// list mentions nothing.
bool Mentions(const std::vector<std::string>& lines, const std::string& text)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// The tests reach one icon by two names: the file system path from Icon(), for links, renames and
// raw bytes, and PROGDIR:vorbix-bridge, to which the icon library adds ".info" itself. GoogleTest
// builds a new fixture for each test, so the scratch home and the warnings are not carried from
// one to the next.
class BridgeSettings : public ::testing::Test {
protected:
    fs::path Icon() const { return home.Path("home/.config/vorbix/vorbix-bridge.info"); }
    fs::path Aside() const { return home.Path("home/.config/vorbix/vorbix-bridge.info.bad"); }

    // The icon's tool types, read back through the icon library.
    std::vector<std::string> ToolTypes() const
    {
        std::vector<std::string> entries;
        if (DiskObject* icon = GetDiskObject("PROGDIR:vorbix-bridge")) {
            // The tool types are an array of C strings ended by a null pointer, and the array
            // itself may be null. Each string is copied here because FreeDiskObject releases the
            // originals.
            for (STRPTR* entry = icon->do_ToolTypes; entry && *entry; ++entry)
                entries.emplace_back(*entry);
            FreeDiskObject(icon);
        }
        return entries;
    }
    // Takes the list by value because it adds the closing null pointer to its own copy. The icon
    // then borrows that array, which has to stay alive until PutDiskObject has written it out.
    void WriteIcon(std::vector<const char*> toolTypes) const
    {
        toolTypes.push_back(nullptr);
        DiskObject* icon = GetDefDiskObject(WBTOOL);
        icon->do_ToolTypes = const_cast<STRPTR*>(toolTypes.data());
        ASSERT_TRUE(PutDiskObject("PROGDIR:vorbix-bridge", icon));
        FreeDiskObject(icon);
    }

    // Stores each text as its unit's clip, CLIPUNIT first, so that no store
    // moves the others.
    void Fill(const std::map<int, std::string>& units) const
    {
        // The map runs in ascending order of unit. That is what puts CLIPUNIT first, as long as
        // the test's CLIPUNIT is the lowest unit in the map; the callers use CLIPUNIT=0 and
        // include unit 0.
        for (const auto& [unit, text] : units) {
            std::string error;
            ASSERT_TRUE(clip::WriteUnit(unit, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, error))
                << error;
        }
    }
    // Reads the whole range of units and leaves out those that hold nothing, so comparing the
    // result with an expected map also shows that no clip turned up in a unit the map does not
    // name.
    std::map<int, std::string> Units() const
    {
        std::map<int, std::string> units;
        for (int unit = 0; unit <= clip::HighestUnit; ++unit) {
            std::string error;
            std::optional<clip::UnitClip> clip = clip::ReadUnit(unit, 1 << 20, error);
            if (clip && !clip->bytes.empty())
                units[unit] = std::string(clip->bytes.begin(), clip->bytes.end());
        }
        return units;
    }

    dostest::ScratchHome home;
    // Tests that make several calls clear this between them where they count or compare the lines,
    // so that the check sees the last call's warnings alone.
    std::vector<std::string> warnings;
};

TEST_F(BridgeSettings, TheFirstStartWritesTheDefaultsWithAHistoryOfTwenty)
{
    const Settings settings = LoadSettings(warnings);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(settings.unit, 0u);
    EXPECT_EQ(settings.history, 20u);
    // Read back from the disk, not from the returned settings: the load has to have written an
    // icon where the test put none.
    EXPECT_EQ(ToolTypes(), SettingsAsToolTypes(Settings{}));
    EXPECT_FALSE(settings.sync) << "clips leave the machine only when the person turns sync on";
}

TEST_F(BridgeSettings, AnUnsetSyncNameIsTheHostNameAsAFolderName)
{
    char host[256] = {};
    // One byte less than the buffer is offered, since gethostname need not end a name it cuts
    // short; the zeroed last byte then ends it.
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    Settings settings;
    EXPECT_TRUE(IsMachineName(MachineName(settings))) << MachineName(settings);
    // The machine running the test may have a host name that does not serve as a folder name. Then
    // the check above, that the result is a valid name, is the whole test.
    if (IsMachineName(host)) {
        EXPECT_EQ(MachineName(settings), host);
    }
    settings.syncName = "desk";
    EXPECT_EQ(MachineName(settings), "desk");
}

TEST_F(BridgeSettings, ChangesAreCheckedWholeBeforeTheIconIsWritten)
{
    WriteIcon({"CLIPUNIT=0", "HISTORY=20", "OTHER=kept", "PRIMARY=NO"});
    // The cases run in order on one icon that is not reset, so accepted changes add up and later
    // cases rely on them. HISTORY=10 from the first case is why CLIPUNIT=246 fits (246 + 10 - 1 =
    // 255) and CLIPUNIT=247 does not: units 247 to 255 hold 9. Moving or inserting a case can
    // change what the following ones expect.
    struct Case {
        std::vector<std::string> changes;
        bool accepted;
        const char* message;  // part of the refusal
    } cases[] = {
        {{"history=10", "Primary=on"}, true, ""},
        {{"MAXSIZE=1K"}, true, ""},
        {{"MAXSIZE=1048576", "SECRETS=KEEP"}, true, ""},
        {{"REPEATS=add"}, true, ""},
        {{"REPEATS=sometimes"}, false, "REPEATS takes MOVE or ADD"},
        {{"MAXSIZE=0"}, false, "MAXSIZE takes a size such as 64M, 512K or 1048576, from 1K to "},
        {{"MAXSIZE=1023"}, false, "from 1K to "},
        {{"MAXSIZE=99999G"}, false, "the memory of this machine"},
        {{"CLIPUNIT=246"}, true, ""},
        {{"CLIPUNIT=247"}, false, "at most HISTORY=9 fits"},
        {{"CLIPUNIT=250", "HISTORY=10"}, false, "reaches past unit 255"},
        {{"HISTORY=lots"}, false, "HISTORY takes a number"},
        {{"CLIPUNIT=256"}, false, "CLIPUNIT takes a unit number"},
        {{"COLOUR=red"}, false, "not a setting"},
        {{"HISTORY"}, false, "not a setting"},
        {{"HISTORY=3", "PRIMARY=maybe"}, false, "PRIMARY takes YES or NO"},
        {{"SYNC=yes", "SYNCNAME=desk-1", "SYNCKEEP=50"}, true, ""},
        {{"SYNCNAME=../clips"}, false, "SYNCNAME takes up to 64 letters"},
        {{"SYNCNAME=.stfolder"}, false, "not starting with '.'"},
        {{"SYNCKEEP=0"}, false, "SYNCKEEP takes a number of clips from 1 to 1000"},
        {{"SYNC=perhaps"}, false, "SYNC takes YES or NO"},
        {{"PASTE=no", "PASTEKEYS=Emacs:Ctrl+Y|*:Shift+Insert"}, true, ""},
        {{"PASTEKEYS=kitty"}, false, "PASTEKEYS takes CLASS:KEYS"},
        {{"PASTEKEYS=kitty:Hyper+V"}, false, "PASTEKEYS takes CLASS:KEYS"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.changes.front());
        const std::vector<std::string> before = ToolTypes();
        std::string error;
        EXPECT_EQ(ChangeSettings(test.changes, error, warnings), test.accepted);
        EXPECT_NE(error.find(test.message), std::string::npos) << error;
        if (!test.accepted) {
            EXPECT_EQ(ToolTypes(), before) << "a refused change writes nothing";
        }
    }
    // The sum of the accepted cases. Keys already in the icon keep their places, the unknown OTHER
    // among them, and new keys follow in the order they were first set. Values are written in one
    // form: "on" became YES, and 1048576 became 1M in the place MAXSIZE=1K had taken. HISTORY is
    // still 10 because the case with HISTORY=3 was refused whole for its PRIMARY.
    EXPECT_EQ(ToolTypes(),
              (std::vector<std::string>{"CLIPUNIT=246", "HISTORY=10", "OTHER=kept", "PRIMARY=YES", "MAXSIZE=1M",
                                        "SECRETS=KEEP", "REPEATS=ADD", "SYNC=YES", "SYNCNAME=desk-1", "SYNCKEEP=50",
                                        "PASTE=NO", "PASTEKEYS=Emacs:Ctrl+Y|*:Shift+Insert"}));
    EXPECT_TRUE(warnings.empty());
}

TEST_F(BridgeSettings, ValuesThatDoNotReadKeepWhatWasInUseAndNameTheirKey)
{
    // Values in use that differ from the defaults (unit 0, history 20), so that the cases can tell
    // falling back to these from falling back to the defaults.
    Settings current;
    current.unit = 3;
    current.history = 5;
    struct Case {
        std::vector<const char*> toolTypes;
        ULONG unit, history;
        const char* warning;
    } cases[] = {
        {{"CLIPUNIT=7", "HISTORY=0"}, 7, 0, nullptr},
        {{"CLIPUNIT=7"}, 7, 20, nullptr},  // a key the icon lacks has its default
        {{"CLIPUNIT=seven", "HISTORY=2"}, 3, 2, "CLIPUNIT=seven is not understood"},
        {{"CLIPUNIT=250", "HISTORY=10"}, 3, 5, "CLIPUNIT=250 with HISTORY=10 reaches past unit 255"},
    };
    for (const Case& test : cases) {
        std::vector<const char*> toolTypes = test.toolTypes;
        toolTypes.push_back(nullptr);
        std::vector<std::string> found;
        const Settings settings = SettingsFromToolTypes(toolTypes.data(), found, current);
        EXPECT_EQ(settings.unit, test.unit) << toolTypes.front();
        EXPECT_EQ(settings.history, test.history) << toolTypes.front();
        EXPECT_EQ(found.size(), test.warning ? 1u : 0u) << toolTypes.front();
        if (test.warning) {
            EXPECT_TRUE(Mentions(found, test.warning)) << found.front();
        }
    }
}

TEST_F(BridgeSettings, AnIconThatDoesNotReadIsKeptAsideAndNamed)
{
    std::string text = "CLIPUNIT=0\nHISTORY=10\n";
    home.WriteFile("home/.config/vorbix/vorbix-bridge.info", text);
    // The file holds HISTORY=10 as plain text, yet the default 20 comes back: text outside an icon
    // is not taken as settings.
    EXPECT_EQ(ReadSettings(warnings).history, 20u);
    EXPECT_TRUE(Mentions(warnings, "does not read as an icon"));
    EXPECT_EQ(ReadText(Icon()), text) << "reading the settings only never moves the icon";

    warnings.clear();
    // Unlike ReadSettings above, LoadSettings acts on the damaged file: it moves it aside and
    // writes a default icon in its place.
    EXPECT_EQ(LoadSettings(warnings), Settings{});
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(Mentions(warnings, "not a Workbench icon")) << warnings.front();
    EXPECT_TRUE(Mentions(warnings, "kept as vorbix-bridge.info.bad")) << warnings.front();
    EXPECT_EQ(ReadText(Aside()), text);
    EXPECT_EQ(ToolTypes(), SettingsAsToolTypes(Settings{})) << "a fresh icon";

    // A second damaged icon does not take the place of the first.
    home.WriteFile("home/.config/vorbix/vorbix-bridge.info", "again");
    warnings.clear();
    LoadSettings(warnings);
    EXPECT_TRUE(Mentions(warnings, "kept as vorbix-bridge.info.bad.2"));
    EXPECT_EQ(ReadText(Aside()), text);
}

TEST_F(BridgeSettings, ALinkAtTheIconIsNeverWrittenThrough)
{
    const std::string shellRc = "alias ls='ls --color'\n";
    home.WriteFile("home/.bashrc", shellRc);
    fs::create_directories(Icon().parent_path());
    fs::create_symlink(home.Path("home/.bashrc"), Icon());
    LoadSettings(warnings);
    EXPECT_EQ(ReadText(home.Path("home/.bashrc")), shellRc);
    EXPECT_TRUE(Mentions(warnings, "a symbolic link to a file that is not a Workbench icon"));
    EXPECT_TRUE(fs::is_symlink(Aside())) << "the link itself is moved aside";
    EXPECT_FALSE(fs::is_symlink(Icon()));

    // A link to a sound icon elsewhere is read, but a change is refused.
    WriteIcon({"HISTORY=4"});
    // The icon is first written as a plain file, which the load above left possible by moving the
    // link away, and then renamed, so that the new link leads to a real icon.
    fs::rename(Icon(), home.Path("home/elsewhere.info"));
    fs::create_symlink(home.Path("home/elsewhere.info"), Icon());
    const std::string before = ReadText(home.Path("home/elsewhere.info"));
    warnings.clear();
    EXPECT_EQ(LoadSettings(warnings).history, 4u);
    std::string error;
    EXPECT_FALSE(ChangeSettings({"HISTORY=5"}, error, warnings));
    EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
    EXPECT_EQ(ReadText(home.Path("home/elsewhere.info")), before);
    EXPECT_TRUE(fs::is_symlink(Icon()));
}

TEST_F(BridgeSettings, AGrowingHistoryMovesTheKeptClipsItWouldTakeAboveItAndAShrinkingOneRemovesItsCopies)
{
    WriteIcon({"CLIPUNIT=0", "HISTORY=5"});
    Fill({{0, "h0"}, {1, "h1"}, {2, "h2"}, {3, "h3"}, {4, "h4"}, {5, "kept5"}, {6, "kept6"}, {9, "kept9"}});
    std::string error;
    ASSERT_TRUE(ChangeSettings({"HISTORY=8"}, error, warnings)) << error;
    // The range grows from units 0-4 to 0-7 and takes in units 5 and 6. The clip of 5 goes to 8,
    // the first free unit above; 9 is occupied and stays, so the clip of 6 goes to 10.
    EXPECT_EQ(Units(),
              (std::map<int, std::string>{
                  {0, "h0"}, {1, "h1"}, {2, "h2"}, {3, "h3"}, {4, "h4"}, {8, "kept5"}, {9, "kept9"}, {10, "kept6"}}));
    EXPECT_TRUE(Mentions(warnings, "the kept clip of unit 5 moved to unit 8, above the history (units 0-7)"));
    EXPECT_TRUE(Mentions(warnings, "the kept clip of unit 6 moved to unit 10"));

    warnings.clear();
    ASSERT_TRUE(ChangeSettings({"HISTORY=2"}, error, warnings)) << error;
    // With units 0-1 left, the copies in 2, 3 and 4 go. The kept clips from unit 8 up were never
    // part of the history and stay.
    EXPECT_EQ(Units(), (std::map<int, std::string>{{0, "h0"}, {1, "h1"}, {8, "kept5"}, {9, "kept9"}, {10, "kept6"}}));
    EXPECT_EQ(warnings,
              (std::vector<std::string>{"3 copies of the history removed, outside its new range (units 0-1)"}));

    // Moving CLIPUNIT over kept clips is the same: they leave the new range.
    warnings.clear();
    ASSERT_TRUE(ChangeSettings({"CLIPUNIT=8"}, error, warnings)) << error;
    // The new range is units 8-9, and both hold kept clips. Unit 10 is occupied, so they move to
    // 11 and 12, while h0 and h1 are removed as copies of the old range.
    EXPECT_EQ(Units(), (std::map<int, std::string>{{10, "kept6"}, {11, "kept5"}, {12, "kept9"}}));
    EXPECT_TRUE(Mentions(warnings, "2 copies of the history removed, outside its new range (units 8-9)"));
}

TEST_F(BridgeSettings, AGrowingHistoryWithoutRoomForItsKeptClipsIsRefusedSayingHow)
{
    WriteIcon({"CLIPUNIT=0", "HISTORY=5"});
    // Units 0-254 leave just unit 255 above the history, and it is occupied. The clips of 5 and 6
    // therefore have nowhere to go, which gives the 2 and the 0 in the message.
    const std::map<int, std::string> before{{0, "h0"}, {5, "kept5"}, {6, "kept6"}, {255, "kept255"}};
    Fill(before);
    const std::vector<std::string> toolTypes = ToolTypes();
    std::string error;
    EXPECT_FALSE(ChangeSettings({"HISTORY=255"}, error, warnings));
    EXPECT_NE(error.find("units 0-254 would take in 2 kept clips, and only 0 units are free above unit 254"),
              std::string::npos)
        << error;
    EXPECT_NE(error.find("clear 2 units above the history"), std::string::npos) << error;
    EXPECT_EQ(Units(), before);
    EXPECT_EQ(ToolTypes(), toolTypes);
}

// A change never moves a link at the icon's name aside to write a fresh icon
// in its place, whatever the link leads to: it is refused and nothing moves.
TEST_F(BridgeSettings, AChangeIsRefusedForEveryLinkAtTheIcon)
{
    home.WriteFile("home/not-an-icon.info", "HISTORY=40\n");
    // One link leads to a file that is no icon, the other to nothing at all.
    const char* const targets[] = {"home/not-an-icon.info", "home/missing.info"};
    for (const char* target : targets) {
        fs::create_directories(Icon().parent_path());
        // Removes the link of the previous round, not the file it leads to.
        fs::remove(Icon());
        fs::create_symlink(home.Path(target), Icon());
        std::string error;
        EXPECT_FALSE(ChangeSettings({"PRIMARY=YES"}, error, warnings)) << target;
        EXPECT_NE(error.find("symbolic link"), std::string::npos) << target << ": " << error;
        EXPECT_NE(error.find("nothing was changed"), std::string::npos) << target << ": " << error;
        EXPECT_TRUE(fs::is_symlink(Icon())) << target;
        // symlink_status looks at the link itself. A plain exists would follow it and report false
        // for a dangling link, missing one that had been moved aside.
        EXPECT_FALSE(fs::exists(fs::symlink_status(Aside()))) << target;
    }
    EXPECT_EQ(ReadText(home.Path("home/not-an-icon.info")), "HISTORY=40\n");
}

}  // namespace
