// Where a program finds its shared data (catalogs, help document, icon
// templates): the share/vorbix folder nearest above its own place, so that an
// installed program and a built one each read their own.
#include "../src/dos/host.h"
#include "dos_environment.h"
#include "platform/dos.h"
#include "platform/icon.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Order matters: the lists are compared element by element, so the local folder has to come before
// the general one.
const std::vector<std::string> SystemShareDirectories = {"/usr/local/share/vorbix", "/usr/share/vorbix"};

class ShareDirectoryTest : public ::testing::Test {
protected:
    // The executable directory is set for the whole process and outlives a test object, so it is
    // put back here for the tests that follow.
    ~ShareDirectoryTest() override { Testing_SetExecutableDirectory(nullptr); }

    void MakeDirectories(const std::vector<std::string>& relatives) const
    {
        for (const std::string& relative : relatives)
            fs::create_directories(home.Path(relative));
    }
    // Sets the program's place and returns the share folders seen from it. The setting stays in
    // force after the call, and a later test calls this just for that effect.
    std::vector<std::string> SeenFrom(const std::string& programDirectory) const
    {
        Testing_SetExecutableDirectory(home.Path(programDirectory).c_str());
        return platform::ShareDirectories();
    }

    dostest::ScratchHome home;
};

TEST_F(ShareDirectoryTest, TheNearestShareFolderAboveTheProgramCounts)
{
    // The third case has a share folder at two levels above the program, top/share/vorbix and
    // top/stage/usr/share/vorbix. The search climbs from usr/bin and must stop at the nearer one.
    // The last case shows that the program's own directory is looked at first.
    struct Case {
        const char* what;
        std::vector<std::string> folders;
        const char* program;
        const char* expected;
    } cases[] = {
        {"installed", {"usr/bin", "usr/share/vorbix"}, "usr/bin", "usr/share/vorbix"},
        {"build tree", {"build/tools/view", "build/share/vorbix"}, "build/tools/view", "build/share/vorbix"},
        {"installed inside another tree",
         {"top/share/vorbix", "top/stage/usr/bin", "top/stage/usr/share/vorbix"},
         "top/stage/usr/bin",
         "top/stage/usr/share/vorbix"},
        {"beside the program", {"opt/bin/share/vorbix"}, "opt/bin", "opt/bin/share/vorbix"},
    };
    int number = 0;
    for (const Case& c : cases) {
        // Each case in a tree of its own.
        const std::string tree = "case" + std::to_string(++number) + "/";
        for (const std::string& folder : c.folders)
            MakeDirectories({tree + folder});
        // The expected list has exactly one entry, so the system folders must not be appended once
        // a nearer folder is found.
        EXPECT_EQ(SeenFrom(tree + c.program), std::vector<std::string>{home.Path(tree + c.expected)}) << c.what;
    }
}

TEST_F(ShareDirectoryTest, WithoutOneAboveTheSystemFoldersAreUsed)
{
    MakeDirectories({"lonely/bin", "lonely/share"});
    // The name share/vorbix exists but is a plain file, so a mere existence check would pick it
    // wrongly.
    home.WriteFile("lonely/share/vorbix", "a file, not a folder");
    EXPECT_EQ(SeenFrom("lonely/bin"), SystemShareDirectories);
}

TEST_F(ShareDirectoryTest, LocaleHelpAndTheIconTemplateComeFromIt)
{
    MakeDirectories({"prefix/bin", "prefix/share/vorbix/docs"});
    home.WriteFile("prefix/share/vorbix/docs/Vorbix.guide", "@database\n");
    // The template lookup is judged by the path it returns, so any file called vorbix.info will do
    // and its content does not matter.
    fs::copy_file(home.Path("prefix/share/vorbix/docs/Vorbix.guide"), home.Path("prefix/share/vorbix/vorbix.info"));
    // Called for its side effect: the lookups below start from prefix/bin.
    SeenFrom("prefix/bin");

    // Catalogs was not created, so this also shows that the path resolves without its target
    // existing.
    EXPECT_EQ(platform::HostPathOf("LOCALE:Catalogs"), home.Path("prefix/share/vorbix/Catalogs"));
    EXPECT_EQ(platform::HostPathOf("HELP:Vorbix.guide"), home.Path("prefix/share/vorbix/docs/Vorbix.guide"));
    char path[512];
    ASSERT_TRUE(FindIconTemplate("vorbix", path, sizeof path));
    EXPECT_EQ(std::string(path), home.Path("prefix/share/vorbix/vorbix.info"));
}

}  // namespace
