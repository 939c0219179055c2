// AmigaDOS paths: resolution through assigns, path parts, and the assign
// table's sources (XDG defaults, the user's file, environment overrides).
#include "../src/dos/assigns.h"
#include "../src/dos/host.h"
#include "../src/dos/paths.h"
#include "dos_environment.h"
#include "platform/dos.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

namespace {

using platform::AssignTable;

// Builds the table that the path test resolves against. The flag after each directory list is the
// owned flag. CLIPS has a trailing slash and Work has none, so the cases show that both join with
// exactly one slash. Libs has two directories, which lets the test see the search order.
AssignTable SampleAssigns(const std::string& scratch)
{
    AssignTable table;
    table.set("CLIPS", {{"/data/clips/"}, true});
    table.set("Work", {{"/home/me/work"}, false});
    table.set("Libs", {{scratch + "/first", scratch + "/second"}, false});
    return table;
}

TEST(DosPaths, ResolvesVolumesParentsAndHostPaths)
{
    dostest::TemporaryDirectory scratch;
    // Libs:only-here exists just in the second directory, so resolving it has to look past the
    // first. Libs:new exists in neither and falls to the first directory, where a new file would
    // go. The first directory itself is not created.
    std::filesystem::create_directories(scratch.path + "/second/only-here");
    AssignTable assigns = SampleAssigns(scratch.path);
    // An empty part between slashes means the parent. Work:a//c enters a, goes back up and gives
    // /home/me/work/c. Work:a///c goes up twice and so leaves the assign's own directory, giving
    // /home/me/c. A leading colon starts at the host root, and :/x has no value because it would
    // climb above it. A path that starts with a slash is a host path: there doubled slashes
    // collapse and a colon is part of a name. In a/b:c the colon comes after a slash, so it names
    // no volume and the path is refused.
    struct Case {
        const char* path;
        std::optional<std::string> host;
    } cases[] = {
        {"CLIPS:5", "/data/clips/5"},
        {"clips:5", "/data/clips/5"},
        {"CLIPS:", "/data/clips"},
        {"Work:a/b/c", "/home/me/work/a/b/c"},
        {"Work:a/b/", "/home/me/work/a/b"},
        {"Work:a//c", "/home/me/work/c"},
        {"Work:a///c", "/home/me/c"},
        {"Work:/x", "/home/me/x"},
        {"a/b", "/cwd/here/a/b"},
        {"", "/cwd/here"},
        {"a//b", "/cwd/here/b"},
        {":etc/x", "/etc/x"},
        {":/x", std::nullopt},
        {"/usr//share/x/", "/usr/share/x"},
        {"/tmp/a:b", "/tmp/a:b"},
        {"Nowhere:x", std::nullopt},
        {"a/b:c", std::nullopt},
        {"Libs:only-here", scratch.path + "/second/only-here"},
        {"Libs:new", scratch.path + "/first/new"},
    };
    for (const Case& c : cases) {
        // The current directory is passed with a trailing slash, yet the empty path must give
        // /cwd/here without it.
        auto resolution = platform::ResolveAmigaPath(c.path, "/cwd/here/", assigns);
        // This has to be an ASSERT, because the next check dereferences the resolution whenever a
        // host path is expected.
        ASSERT_EQ(resolution.has_value(), c.host.has_value()) << c.path;
        if (c.host) {
            EXPECT_EQ(resolution->hostPath, *c.host) << c.path;
        }
    }
}

TEST(DosPaths, FilePartAndPathPart)
{
    // The directory part keeps a colon but drops the slash that merely separates it from the file,
    // so xxx:yyy gives "xxx:" and Work:Docs/a.txt gives "Work:Docs". Slashes that carry meaning
    // stay: "a//" still says parent of a, "/" is the root and "Work:/" is the parent of the
    // volume. A path that ends in a slash or colon has an empty file part.
    struct Case {
        const char* path;
        const char* file;
        const char* directory;
    } cases[] = {
        {"xxx:yyy/zzz/qqq", "qqq", "xxx:yyy/zzz"},
        {"xxx:yyy", "yyy", "xxx:"},
        {"yyy", "yyy", ""},
        {"xxx:", "", "xxx:"},
        {"xxx:yyy/", "", "xxx:yyy"},
        {"Work:Docs/a.txt", "a.txt", "Work:Docs"},
        {"/home/me/x", "x", "/home/me"},
        {"/x", "x", "/"},
        {"a//b", "b", "a//"},
        {"Work:/x", "x", "Work:/"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(FilePart(c.path), c.file) << c.path;
        // PathPart returns a pointer into the string it was given, to the place where the
        // directory part ends, so the distance from the start is that part's length.
        EXPECT_EQ(std::string(c.path, static_cast<size_t>(PathPart(c.path) - c.path)), c.directory) << c.path;
    }
}

TEST(DosPaths, AddPartJoinsLikeAmigaDos)
{
    // A name with its own volume replaces the directory, and one that starts with a colon goes
    // back to the volume's root. Each leading slash removes one part: Work:a/b with //c loses b
    // and then a, leaving Work:c. With Work: there is no part left to remove, so the slash stays
    // and the result is Work:/c. A trailing slash on the directory makes no difference.
    struct Case {
        const char* directory;
        const char* name;
        const char* joined;
    } cases[] = {
        {"Work:", "Prog", "Work:Prog"},     {"Work:Prog", "a/b", "Work:Prog/a/b"},
        {"Work:Prog/", "x", "Work:Prog/x"}, {"", "x", "x"},
        {"any", "RAM:x", "RAM:x"},          {"Work:a/b", ":c", "Work:c"},
        {"Work:a/b", "/c", "Work:a/c"},     {"Work:a/b/", "/c", "Work:a/c"},
        {"Work:a/b", "//c", "Work:c"},      {"Work:", "/c", "Work:/c"},
        {"/home/me", "/c", "/home/c"},      {"/home", "/c", "/c"},
        {"CLIPS:", "5", "CLIPS:5"},
    };
    for (const Case& c : cases) {
        char buffer[64];
        // AddPart joins in place, so each case starts from a fresh writable copy of its directory.
        std::strcpy(buffer, c.directory);
        EXPECT_TRUE(AddPart(buffer, c.name, sizeof buffer)) << c.directory << " + " << c.name;
        EXPECT_STREQ(buffer, c.joined) << c.directory << " + " << c.name;
    }
}

TEST(DosPaths, AddPartRefusesWhatDoesNotFitAndLeavesTheBuffer)
{
    // The array really holds 10 bytes, but the first call is told 9. The joined path has 9
    // characters plus the terminating NUL, so it misses by one byte and then fits exactly with 10.
    char buffer[10] = "Work:ab";
    EXPECT_FALSE(AddPart(buffer, "c", 9));  // "Work:ab/c" needs 10 bytes
    // A refusal must leave the old path whole, neither cut short nor with a slash added. The
    // second call relies on that.
    EXPECT_STREQ(buffer, "Work:ab");
    EXPECT_TRUE(AddPart(buffer, "c", 10));
    EXPECT_STREQ(buffer, "Work:ab/c");
}

TEST(DosAssigns, FileLinesOverrideAndReportWhatTheyCannotUse)
{
    AssignTable table;
    // CLIPS is entered as owned before the file is applied, so that the checks below can tell a
    // replaced directory list from a replaced entry.
    table.set("CLIPS", {{"/default/clips"}, true});
    auto problems = platform::ApplyAssignFile(table,
                                              "# my assigns\n"
                                              "Assign CLIPS: /srv/clips\n"
                                              "assign Work: \"/home/me/My Work\" ~/more\n"
                                              "\n"
                                              "; a comment\n"
                                              "Assign Bad: relative/dir\n"
                                              "Mount X: /x\n"
                                              "Assign Open: \"/x\n",
                                              "/home/me");
    EXPECT_EQ(table.find("clips")->directories, std::vector<std::string>{"/srv/clips"});
    EXPECT_TRUE(table.find("CLIPS")->owned) << "an override keeps the name's ownership";
    EXPECT_EQ(table.find("WORK")->directories, (std::vector<std::string>{"/home/me/My Work", "/home/me/more"}));
    EXPECT_FALSE(table.find("Work")->owned);
    EXPECT_EQ(table.find("Bad"), nullptr);
    // Blank lines and both comment styles count towards the line numbers but are not problems. The
    // count is asserted because the checks below index the list.
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_NE(problems[0].find("line 6"), std::string::npos);
    EXPECT_NE(problems[1].find("line 7"), std::string::npos);
    EXPECT_NE(problems[2].find("line 8"), std::string::npos);
}

TEST(DosAssigns, DefaultsFollowTheXdgDirectories)
{
    dostest::ScratchHome home;
    // T: and RAM: share the runtime directory, PROGDIR: is the configuration directory, and
    // Vorbix: is the home directory itself. LOCALE: is compared with the share directory found at
    // run time, since that depends on where the test program lies.
    struct Case {
        const char* path;
        std::string host;
    } cases[] = {
        {"CLIPS:3", home.Path("home/.local/share/vorbix/clips/3")},
        {"SYNC:laptop/1", home.Path("home/.local/share/vorbix/sync/laptop/1")},
        {"T:VorbixTempFile", home.Path("run/vorbix/VorbixTempFile")},
        {"RAM:x", home.Path("run/vorbix/x")},
        {"PROGDIR:vorbix.info", home.Path("home/.config/vorbix/vorbix.info")},
        {"Vorbix:Documents", home.Path("home/Documents")},
        {"LOCALE:Catalogs", platform::ShareDirectories().front() + "/Catalogs"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::HostPathOf(c.path), c.host) << c.path;
}

TEST(DosAssigns, OwnedDirectoriesAreCreatedPrivateOnFirstUse)
{
    dostest::ScratchHome home;
    std::string clips = home.Path("home/.local/share/vorbix/clips");
    std::string sync = home.Path("home/.local/share/vorbix/sync");
    ASSERT_FALSE(std::filesystem::exists(clips));
    // Resolving the path is enough to create the directory behind it; no file is opened here.
    EXPECT_TRUE(platform::HostPathOf("CLIPS:0").has_value());
    EXPECT_TRUE(platform::HostPathOf("SYNC:x").has_value());
    EXPECT_TRUE(platform::HostPathOf("T:x").has_value());
    // The parent share/vorbix is checked too, because creating clips and sync has to make it
    // private as well and not just the last folder.
    for (const std::string& directory : {clips, sync, home.Path("home/.local/share/vorbix"), home.Path("run/vorbix")}) {
        struct stat status;
        ASSERT_EQ(stat(directory.c_str(), &status), 0) << directory;
        EXPECT_EQ(status.st_mode & 0777, 0700u) << directory;
    }
    EXPECT_FALSE(std::filesystem::exists(home.Path("home/Documents")));
    // The result is dropped on purpose: the call is made to see that resolving a volume that is
    // not owned has no side effect on the disk.
    platform::HostPathOf("Vorbix:Documents/x");
    EXPECT_FALSE(std::filesystem::exists(home.Path("home/Documents"))) << "only Vorbix's own directories are made";
}

TEST(DosAssigns, UserFileThenEnvironmentThenTestOverride)
{
    dostest::ScratchHome home;
    home.WriteFile("home/.config/vorbix/assigns", "Assign CLIPS: /from/file\nAssign Extra: /extra\n");
    EXPECT_EQ(platform::HostPathOf("CLIPS:1"), "/from/file/1");
    EXPECT_EQ(platform::HostPathOf("extra:y"), "/extra/y");
    {
        // The inner blocks limit how long a variable lasts. When this one goes out of scope, the
        // file's value for CLIPS must show again, which the check after the block confirms.
        dostest::EnvironmentVariable variable("VORBIX_ASSIGN_CLIPS", "/from/env");
        EXPECT_EQ(platform::HostPathOf("CLIPS:1"), "/from/env/1");
        // The test override outranks the environment as well as the file, and its name is matched
        // without regard to case. Passing nullptr removes it again.
        Testing_SetAssign("clips", "/from/test");
        EXPECT_EQ(platform::HostPathOf("CLIPS:1"), "/from/test/1");
        Testing_SetAssign("clips", nullptr);
    }
    EXPECT_EQ(platform::HostPathOf("CLIPS:1"), "/from/file/1");
    {
        dostest::EnvironmentVariable variable("VORBIX_ASSIGN_SYNC", home.Path("Sync/vorbix"));
        EXPECT_EQ(platform::HostPathOf("SYNC:laptop"), home.Path("Sync/vorbix/laptop"));
    }
    // A variable can also add a volume that has no default and no line in the file. Its mixed-case
    // name still answers to PHOTOS:.
    dostest::EnvironmentVariable newVolume("VORBIX_ASSIGN_Photos", "/pictures");
    EXPECT_EQ(platform::HostPathOf("PHOTOS:a.iff"), "/pictures/a.iff");
}

TEST(DosAssigns, RuntimeDirectoryIsNeverASharedPlace)
{
    dostest::ScratchHome home;
    EXPECT_EQ(platform::RuntimeDirectory(), home.Path("run/vorbix"));

    // A runtime directory others can write to is not used.
    std::filesystem::permissions(home.Path("run"), std::filesystem::perms::all);
    std::string fallback = platform::RuntimeDirectory().value_or("");
    // Searching from position 0 and expecting 0 is a prefix test, so whatever follows "runtime-"
    // is left open.
    EXPECT_EQ(fallback.rfind(home.Path("home/.cache/vorbix/runtime-"), 0), 0u) << fallback;
    struct stat status;
    ASSERT_EQ(stat(fallback.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    // Without the variable the result must be the same fallback as with a directory that is open
    // to others.
    dostest::EnvironmentVariable unset("XDG_RUNTIME_DIR", std::nullopt);
    EXPECT_EQ(platform::RuntimeDirectory(), fallback);
}

}  // namespace
