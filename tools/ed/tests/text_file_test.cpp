// Loading and saving vorbix-ed's files without a window.
#include "TextFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Gives the tests a scratch directory named after the process id.
class TextFiles : public testing::Test {
protected:
    void SetUp() override
    {
        directory_ = fs::temp_directory_path() / ("vorbix-ed-test-" + std::to_string(getpid()));
        fs::create_directories(directory_);
    }
    void TearDown() override
    {
        // A test may leave the directory without write permission, and then its files could not be
        // removed.
        fs::permissions(directory_, fs::perms::owner_all);
        fs::remove_all(directory_);
    }

    std::string Path(const std::string& name) const { return (directory_ / name).string(); }

    static void Write(const std::string& path, const std::string& bytes)
    {
        // The temporary stream closes at the end of the statement, so the bytes are written before
        // the caller goes on.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream stream(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    }

    fs::path directory_;
};

TEST_F(TextFiles, LoadingKeepsUtf8AndConvertsLatin1AndSavingRestoresIt)
{
    struct Case {
        std::string bytes;
        std::string text;
        bool latin1;
    };
    // Line ends of either kind stay as they are. FC DF is not valid UTF-8, so that file counts as
    // Latin-1 and FC becomes C3 BC. An empty file counts as UTF-8. The literals are split before
    // "e", which would otherwise join the hex escape.
    const Case cases[] = {
        {"plain\r\nascii\n", "plain\r\nascii\n", false},
        {"Gr\xC3\xBC\xC3\x9F"
         "e",
         "Gr\xC3\xBC\xC3\x9F"
         "e",
         false},
        {"Gr\xFC\xDF"
         "e",
         "Gr\xC3\xBC\xC3\x9F"
         "e",
         true},
        {"", "", false},
    };
    for (const Case& test : cases) {
        Write(Path("file"), test.bytes);
        std::string error;
        const auto file = ed::LoadTextFile(Path("file"), error);
        ASSERT_TRUE(file) << error;
        EXPECT_EQ(file->text, test.text);
        EXPECT_EQ(file->latin1, test.latin1);
        ASSERT_TRUE(ed::SaveTextFile(Path("file"), *file, error)) << error;
        // Loading and saving without an edit has to give back the same bytes in either encoding.
        EXPECT_EQ(Read(Path("file")), test.bytes);
    }
}

TEST_F(TextFiles, TextBeyondLatin1IsSavedAsUtf8)
{
    // The euro sign has no Latin-1 form, so the "é" beside it stays UTF-8 too; nothing becomes '?'
    // as it would in a clip's CHRS.
    EXPECT_EQ(ed::EncodedText({"\xC3\xA9 \xE2\x82\xAC", true}), "\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(ed::EncodedText({"\xC3\xA9", true}), "\xE9");
}

TEST_F(TextFiles, SavingKeepsPermissionsAndLeavesNoTemporaryFile)
{
    Write(Path("secret"), "old");
    ::chmod(Path("secret").c_str(), 0600);
    std::string error;
    ASSERT_TRUE(ed::SaveTextFile(Path("secret"), {"new", false}, error)) << error;
    struct stat status;
    ASSERT_EQ(::stat(Path("secret").c_str(), &status), 0);
    // The file is replaced by a new one, which must take over the mode 0600 and not get the
    // default one.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(Read(Path("secret")), "new");
    // The only entry left is the saved file itself.
    EXPECT_EQ(std::distance(fs::directory_iterator(directory_), fs::directory_iterator()), 1);
}

TEST_F(TextFiles, FailuresLeaveTheOldFileAndSaySo)
{
    std::string error;
    EXPECT_FALSE(ed::LoadTextFile(Path("missing"), error));
    EXPECT_NE(error.find("missing"), std::string::npos);

    Write(Path("kept"), "old text");
    // Root may write despite the permission bits, so this part would not fail as expected there.
    if (::geteuid() != 0) {
        // Files can still be found and read, but none can be created or renamed. The old file
        // itself stays writable, so this shows that saving doesn't fall back to overwriting it.
        fs::permissions(directory_, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(ed::SaveTextFile(Path("kept"), {"new", false}, error));
        EXPECT_NE(error.find("cannot save"), std::string::npos);
        fs::permissions(directory_, fs::perms::owner_all);
        EXPECT_EQ(Read(Path("kept")), "old text");
    }
    // Fails for root as well, because the parent directory does not exist.
    EXPECT_FALSE(ed::SaveTextFile(Path("no/such/dir/file"), {"x", false}, error));
}

}  // namespace
