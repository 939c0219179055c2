// The host I/O module: whole-file replacement that never writes through a
// link and leaves nothing behind, reads that never wait on a FIFO, and the
// private directories with their refusals.
#include "platform/hostio.h"

#include "../src/host/files.h"
#include "dos_environment.h"
#include "test_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::host::LinkAtTarget;
using testbytes::ReadHostFile;

// Tries the host file calls on real files in a scratch directory that each test gets anew. Results
// are looked at from outside, by text, permission bits and directory listing, so that a changed
// link target or a leftover temporary file shows up. Refusals are checked by their error number,
// taken from a HostResult or from errno. BytesOf only views its string: a temporary made from a
// literal lasts until the end of the full expression, which covers the call it is passed to but
// not a span kept for later.
std::span<const std::uint8_t> BytesOf(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

unsigned ModeOf(const std::string& path)
{
    // lstat looks at a link itself and not at its target. A link on Linux shows 0777, which tells
    // one left in place from a file put there instead. A path that cannot be examined gives 0.
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// A directory of another user, which only root can make.
bool MakeForeignDirectory(const std::string& path)
{
    // The checks run from left to right, so without root nothing is created.
    return ::geteuid() == 0 && fs::create_directories(path) && ::chown(path.c_str(), 65534, 65534) == 0;
}

class HostFiles : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return scratch.path + "/" + name; }
    void Write(const std::string& name, const std::string& text, unsigned mode) const
    {
        // The stream is a temporary and closes at the end of this statement, so the text is on
        // file before the mode is set. Setting the mode explicitly keeps the umask out of it.
        std::ofstream(Path(name), std::ios::binary) << text;
        ::chmod(Path(name).c_str(), mode);
    }
    std::vector<std::string> Listing() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(scratch.path))
            names.push_back(entry.path().filename().string());
        // Directory entries come in no fixed order, so they are sorted to compare with a plain
        // list.
        std::sort(names.begin(), names.end());
        return names;
    }

    dostest::TemporaryDirectory scratch;
};

TEST_F(HostFiles, ReplaceKeepsPermissionsAndNeverWritesThroughALink)
{
    // With Replace, the link gives way to a new file of mode 0600; the victim's 0644 is not taken
    // over. With Follow, the link stays, hence 0777 for "file", and the victim gets the new text
    // while keeping its 0644. The victim fields count only when linkToVictim is set.
    struct Case {
        const char* name;
        LinkAtTarget links;
        bool linkToVictim;  // "file" is a link to "victim" (0644, "victim's")
        bool fileExists;    // otherwise "file" (0640, "old") when no link
        std::string fileText;
        unsigned fileMode;
        std::string victimText;
        unsigned victimMode;
    } cases[] = {
        {"a new file is private", LinkAtTarget::Replace, false, false, "new", 0600, "", 0},
        {"an old file keeps its bits", LinkAtTarget::Replace, false, true, "new", 0640, "", 0},
        {"a link is replaced, its target kept", LinkAtTarget::Replace, true, false, "new", 0600, "victim's", 0644},
        {"a followed link replaces its target", LinkAtTarget::Follow, true, false, "new", 0777, "new", 0644},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Both names are cleared so that one case's files cannot decide the next. For a link,
        // remove_all takes away the link and not its target.
        fs::remove_all(Path("file"));
        fs::remove_all(Path("victim"));
        if (test.fileExists)
            Write("file", "old", 0640);
        if (test.linkToVictim) {
            Write("victim", "victim's", 0644);
            fs::create_symlink(Path("victim"), Path("file"));
        }
        ASSERT_TRUE(platform::host::ReplaceFile(Path("file"), BytesOf("new"), test.links));
        // Reading goes through a link, so in the followed case this sees the victim's new text.
        EXPECT_EQ(ReadHostFile(Path("file")), test.fileText);
        EXPECT_EQ(ModeOf(Path("file")), test.fileMode);
        if (test.linkToVictim) {
            EXPECT_EQ(ReadHostFile(Path("victim")), test.victimText);
            EXPECT_EQ(ModeOf(Path("victim")), test.victimMode);
        }
        std::vector<std::string> expected = {"file"};
        if (test.linkToVictim)
            expected.push_back("victim");
        EXPECT_EQ(Listing(), expected) << "no temporary file is left";
    }
}

TEST_F(HostFiles, AFailedReplaceLeavesTheOldFileAndNoTemporaryFile)
{
    // A directory holds the target's name, and a file cannot take its place; the listing then
    // shows that nothing was left beside it.
    fs::create_directories(Path("file"));
    platform::host::HostResult result = platform::host::ReplaceFile(Path("file"), BytesOf("x"));
    EXPECT_FALSE(result);
    EXPECT_EQ(result.error, EISDIR);
    EXPECT_EQ(Listing(), std::vector<std::string>{"file"});

    // A missing parent directory is an error here and is not created.
    result = platform::host::ReplaceFile(Path("missing/file"), BytesOf("x"));
    EXPECT_EQ(result.error, ENOENT);
}

TEST_F(HostFiles, ReadingNeverWaitsOnAFifoAndRefusesWhatIsNotAFile)
{
    // This FIFO has no writer, so an ordinary blocking open for reading would hang the test.
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    fs::create_directories(Path("directory"));
    Write("file", "bytes", 0600);
    struct Case {
        const char* name;
        int error;
    } cases[] = {{"fifo", ENXIO}, {"directory", ENXIO}, {"missing", ENOENT}, {"file", 0}};
    for (const Case& test : cases) {
        // Successful calls need not reset errno, so it is cleared to keep an earlier case's value
        // from passing for this one's.
        errno = 0;
        platform::host::FileDescriptor file = platform::host::OpenRegularFile(Path(test.name));
        EXPECT_EQ(static_cast<bool>(file), test.error == 0) << test.name;
        if (!file) {
            EXPECT_EQ(errno, test.error) << test.name;
        }
    }
    // The second argument is the largest size accepted, itself included: the five bytes pass with
    // 5 and are refused with 4.
    EXPECT_EQ(platform::host::ReadFile(Path("file"), 5), (std::vector<std::uint8_t>{'b', 'y', 't', 'e', 's'}));
    EXPECT_FALSE(platform::host::ReadFile(Path("file"), 4)) << "larger than allowed";
    EXPECT_FALSE(platform::host::ReadFile(Path("fifo"), 4));
}

TEST_F(HostFiles, PrivateFilesAreNeverOpenedThroughALink)
{
    Write("victim", "victim's", 0644);
    fs::create_symlink(Path("victim"), Path("state"));
    errno = 0;
    // The link's target exists and could be opened, so ELOOP shows that the link itself was the
    // reason to refuse.
    EXPECT_FALSE(platform::host::OpenPrivateFile(Path("state"), O_RDWR | O_CREAT));
    EXPECT_EQ(errno, ELOOP);
    EXPECT_EQ(ReadHostFile(Path("victim")), "victim's");

    platform::host::FileDescriptor file = platform::host::OpenPrivateFile(Path("new"), O_RDWR | O_CREAT);
    ASSERT_TRUE(file);
    EXPECT_EQ(ModeOf(Path("new")), 0600u);
}

TEST_F(HostFiles, PrivateDirectoriesAreMadeTightenedOrRefused)
{
    // The mode is set in a separate step because the umask would take bits away from a directory
    // just created.
    fs::create_directories(Path("open"));
    ::chmod(Path("open").c_str(), 0777);
    fs::create_directories(Path("target"));
    ::chmod(Path("target").c_str(), 0777);
    fs::create_directory_symlink(Path("target"), Path("link"));
    Write("file", "", 0600);
    // A directory that is too open is tightened, here from 0777 to 0700, while what is refused
    // keeps its mode: the link's target stays at 0777 and the plain file at 0600.
    struct Case {
        const char* name;
        int error;
        unsigned mode;  // afterwards
    } cases[] = {
        {"new/and/nested", 0, 0700},
        {"open", 0, 0700},
        {"link", ELOOP, 0777},
        {"file", ENOTDIR, 0600},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        platform::host::FileDescriptor opened;
        platform::host::HostResult result = platform::host::ClaimPrivateDirectory(Path(test.name), &opened);
        EXPECT_EQ(result.error, test.error);
        EXPECT_EQ(static_cast<bool>(opened), test.error == 0);
        // canonical follows the link, so in that case the mode read is the target's and not the
        // link's own.
        EXPECT_EQ(ModeOf(fs::canonical(Path(test.name))), test.mode);
    }
    EXPECT_EQ(ModeOf(Path("new")), 0700u) << "parents are private too";
    EXPECT_EQ(platform::host::RefusalText("/x/link", platform::host::HostResult::Failure(ELOOP)),
              "/x/link: it is a symbolic link; not used");

    // GTEST_SKIP leaves the test at once, so this stays at the end, where only the check for a
    // foreign owner is lost without root.
    if (!MakeForeignDirectory(Path("foreign")))
        GTEST_SKIP() << "only root can make a directory of another user";
    EXPECT_EQ(platform::host::ClaimPrivateDirectory(Path("foreign")).error, EPERM);
}

}  // namespace
