// The icon template installed with Vorbix holds the eight settings with the
// program's own defaults, in the order of its tool-type list, and is found
// where the program looks for it.
#include "Vorbix.h"

#include <platform/icon.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::filesystem::path ShareDirectory()
{
    const char* binary = std::getenv("VORBIX_BINARY_DIR");
    return std::filesystem::path(binary ? binary : ".") / "share/vorbix";
}

TEST(IconTemplate, HoldsTheDefaultSettingsInRowOrder)
{
    DiskObject* icon = GetDiskObject((ShareDirectory() / "vorbix").c_str());
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->do_Type, WBTOOL);
    EXPECT_GT(icon->do_Gadget.Width, 0);
    ASSERT_NE(icon->do_ToolTypes, nullptr);
    int row = 0;
    for (STRPTR* entry = icon->do_ToolTypes; *entry; ++entry, ++row) {
        ASSERT_LT(row, NUM_SETTINGS);
        const VorbixSetting& setting = VorbixSettings[row];
        EXPECT_EQ(std::string(*entry), std::string(setting.builtInKey) + "=" + setting.defaultValue);
    }
    EXPECT_EQ(row, NUM_SETTINGS);
    FreeDiskObject(icon);
}

TEST(IconTemplate, IsFoundAmongTheSharedFiles)
{
    char path[512];
    ASSERT_TRUE(FindIconTemplate("vorbix", path, sizeof path));
    EXPECT_TRUE(std::filesystem::equivalent(path, ShareDirectory() / "vorbix.info"));
    EXPECT_FALSE(FindIconTemplate("vorbix", path, 8));
    EXPECT_FALSE(FindIconTemplate("no-such-template", path, sizeof path));
}

}  // namespace
