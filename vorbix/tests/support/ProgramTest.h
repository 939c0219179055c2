// The fixture of the main window, settings and start-up tests: a scratch
// home with its own XDG folders, clip directory (CLIPS:) and temporary
// drawer (T:), the run-time start-up libraries open, the settings and the
// current clip as a fresh start has them, and the headless display.
#pragma once

#include "support/ActionsTest.h"

#include "Vorbix.h"
#include "VorbixStart.h"
#include "VorbixTools.h"

#include <platform/icon.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace programtest {

using actionstest::EnvironmentVariable;
using actionstest::ReadHostFile;
using actionstest::ShownRequesters;
using actionstest::TemporaryDirectory;
using actionstest::WriteHostFile;
namespace fs = std::filesystem;

// The rows of a tool-type array, up to its terminating null.
inline std::vector<std::string> ToolTypesOf(STRPTR* toolTypes)
{
    std::vector<std::string> entries;
    for (int i = 0; toolTypes && toolTypes[i]; ++i)
        entries.emplace_back(toolTypes[i]);
    return entries;
}

class ProgramTest : public ::testing::Test {
protected:
    ProgramTest()
        : display("VORBIX_DISPLAY", "headless"), home("HOME", root.path + "/home"),
          data("XDG_DATA_HOME", root.path + "/home/.local/share"),
          config("XDG_CONFIG_HOME", root.path + "/home/.config"), runtime("XDG_RUNTIME_DIR", root.path + "/run")
    {
        for (const char* folder : {"home/.config/vorbix", "run", "clips", "t", "elsewhere"})
            fs::create_directories(root.path + "/" + folder);
        fs::permissions(root.path + "/run", fs::perms::owner_all);
        Testing_ResetExec();
        Testing_ResetDos();
        Testing_ResetDisplay();
        Testing_SetAssign("CLIPS", HostPath("clips").c_str());
        Testing_SetAssign("T", HostPath("t").c_str());
        Testing_CaptureCommands(0);
        actionstest::ResetProgramState();
        ResetSettingsState();
        baseLibraries = Testing_OpenLibraryCount();
        startupOpen = OpenStartupLibraries();
        // The platform makes some objects of its own on the first use of
        // the display, which last for the whole process.
        if (SetupProgram() == 0)
            ShutdownProgram();
        Testing_ResetDisplay();
        baseAllocations = Testing_OutstandingAllocations();
    }
    ~ProgramTest() override
    {
        ShutdownProgram();
        if (diskobj)
            FreeDiskObject(diskobj);
        diskobj = nullptr;
        if (startupOpen)
            CloseStartupLibraries();
        ResetSettingsState();
        actionstest::ResetProgramState();
        Testing_ResetDisplay();
        Testing_ResetExec();
        Testing_ResetDos();
    }

    std::string HostPath(const std::string& relative) const { return root.path + "/" + relative; }
    std::string ProgramHome() const { return HostPath("home/.config/vorbix"); }
    std::string IconFile() const { return ProgramHome() + "/vorbix.info"; }

    // Writes an icon with these tool types as host path + ".info".
    static void WriteIcon(const std::string& path, std::vector<std::string> entries)
    {
        std::vector<STRPTR> array;
        for (std::string& entry : entries)
            array.push_back(entry.data());
        array.push_back(nullptr);
        fs::create_directories(fs::path(path).parent_path());
        struct DiskObject* icon = GetDefDiskObject(WBTOOL);
        ASSERT_NE(icon, nullptr);
        STRPTR* own = icon->do_ToolTypes;
        icon->do_ToolTypes = array.data();
        ASSERT_TRUE(PutDiskObject(path.c_str(), icon)) << path;
        icon->do_ToolTypes = own;
        FreeDiskObject(icon);
    }
    // The tool types of the icon host path + ".info"; empty when there is none.
    static std::vector<std::string> IconToolTypes(const std::string& path)
    {
        struct DiskObject* icon = GetDiskObject(path.c_str());
        std::vector<std::string> entries = icon ? ToolTypesOf(icon->do_ToolTypes) : std::vector<std::string>();
        FreeDiskObject(icon);
        return entries;
    }

    static void Script(const std::string& lines) { Testing_SetDisplayScript(lines.c_str()); }

    // The text of a tool-type row.
    static std::string ToolRow(int row) { return ToolsLvm->lvm_Names + row * ToolsLvm->lvm_Width; }
    static std::vector<std::string> SettingRows()
    {
        std::vector<std::string> rows;
        for (int row = 0; row < NUM_SETTINGS; ++row)
            rows.push_back(ToolRow(row));
        return rows;
    }
    static std::vector<std::string> SettingValues()
    {
        std::vector<std::string> values;
        for (const VorbixSetting& setting : VorbixSettings)
            values.emplace_back(*setting.value);
        return values;
    }

    // Nothing that set-up opens is open any more.
    void ExpectNothingOpen() const
    {
        EXPECT_EQ(DBCWnd, nullptr);
        EXPECT_EQ(DBCGList, nullptr);
        EXPECT_EQ(DBCMenus, nullptr);
        EXPECT_EQ(VisualInfo, nullptr);
        EXPECT_EQ(DBCScr, nullptr);
        EXPECT_EQ(DBCFont, nullptr);
        EXPECT_EQ(ToolsLvm, nullptr);
        EXPECT_EQ(ClipsLvm, nullptr);
        EXPECT_EQ(catalog, nullptr);
        EXPECT_EQ(GadToolsBase, nullptr);
        EXPECT_EQ(IGadTools, nullptr);
        EXPECT_EQ(Testing_OpenLibraryCount(), baseLibraries + (startupOpen ? 7 : 0));
        EXPECT_EQ(Testing_OutstandingAllocations(), baseAllocations);
    }

    TemporaryDirectory root;
    EnvironmentVariable display, home, data, config, runtime;
    long baseLibraries = 0;
    long baseAllocations = 0;
    bool startupOpen = false;
};

}  // namespace programtest
