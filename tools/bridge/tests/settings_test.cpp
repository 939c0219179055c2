// The bridge's settings in its icon: the defaults of a first start, changes
// checked before anything is written, a history range past unit 255
// refused, an icon that does not read kept aside, and a symbolic link at the
// icon's name never written through.
#include "Settings.h"

#include "dos_environment.h"

#include <platform/icon.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace bridge;

std::string ReadText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

bool Mentions(const std::vector<std::string>& lines, const std::string& text)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

class BridgeSettings : public ::testing::Test {
protected:
    fs::path Icon() const { return home.Path("home/.config/vorbix/vorbix-bridge.info"); }
    fs::path Aside() const { return home.Path("home/.config/vorbix/vorbix-bridge.info.bad"); }

    // The icon's tool types, read back through the icon library.
    std::vector<std::string> ToolTypes() const
    {
        std::vector<std::string> entries;
        if (DiskObject* icon = GetDiskObject("PROGDIR:vorbix-bridge")) {
            for (STRPTR* entry = icon->do_ToolTypes; entry && *entry; ++entry)
                entries.emplace_back(*entry);
            FreeDiskObject(icon);
        }
        return entries;
    }
    void WriteIcon(std::vector<const char*> toolTypes) const
    {
        toolTypes.push_back(nullptr);
        DiskObject* icon = GetDefDiskObject(WBTOOL);
        icon->do_ToolTypes = const_cast<STRPTR*>(toolTypes.data());
        ASSERT_TRUE(PutDiskObject("PROGDIR:vorbix-bridge", icon));
        FreeDiskObject(icon);
    }

    dostest::ScratchHome home;
    std::vector<std::string> warnings;
};

TEST_F(BridgeSettings, TheFirstStartWritesTheDefaultsWithAHistoryOfTwenty)
{
    const Settings settings = LoadSettings(warnings);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(settings.unit, 0u);
    EXPECT_EQ(settings.history, 20u);
    EXPECT_EQ(ToolTypes(), SettingsAsToolTypes(Settings{}));
    EXPECT_FALSE(settings.sync) << "clips leave the machine only when the person turns sync on";
}

TEST_F(BridgeSettings, AnUnsetSyncNameIsTheHostNameAsAFolderName)
{
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    Settings settings;
    EXPECT_TRUE(IsMachineName(MachineName(settings))) << MachineName(settings);
    if (IsMachineName(host)) {
        EXPECT_EQ(MachineName(settings), host);
    }
    settings.syncName = "desk";
    EXPECT_EQ(MachineName(settings), "desk");
}

TEST_F(BridgeSettings, ChangesAreCheckedWholeBeforeTheIconIsWritten)
{
    WriteIcon({"CLIPUNIT=0", "HISTORY=20", "OTHER=kept", "PRIMARY=NO"});
    struct Case {
        std::vector<std::string> changes;
        bool accepted;
        const char* message;  // part of the refusal
    } cases[] = {
        {{"history=10", "Primary=on"}, true, ""},
        {{"MAXSIZE=1048576", "SECRETS=KEEP"}, true, ""},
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
    EXPECT_EQ(ToolTypes(),
              (std::vector<std::string>{"CLIPUNIT=246", "HISTORY=10", "OTHER=kept", "PRIMARY=YES", "MAXSIZE=1M",
                                        "SECRETS=KEEP", "SYNC=YES", "SYNCNAME=desk-1", "SYNCKEEP=50"}));
    EXPECT_TRUE(warnings.empty());
}

TEST_F(BridgeSettings, ValuesThatDoNotReadKeepWhatWasInUseAndNameTheirKey)
{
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
    EXPECT_EQ(ReadSettings(warnings).history, 20u);
    EXPECT_TRUE(Mentions(warnings, "does not read as an icon"));
    EXPECT_EQ(ReadText(Icon()), text) << "reading the settings only never moves the icon";

    warnings.clear();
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

}  // namespace
