// Finding the document named on the command line: the current directory
// first, then the HELP: assign, which may stand for several folders.
#include "DocumentPath.h"

#include "platform/testing/dos.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Checks which path view::LocateDocument gives for a name, using real files in a temporary tree.
// SetUp() makes the tree's work folder the current directory and its config folder the
// configuration home; each test then defines HELP:, creates documents with Touch() and asks. The
// current directory and the environment belong to the whole process, so these tests cannot run
// side by side in threads.
class DocumentPath : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps two runs at the same time out of each other's tree.
        root_ = fs::temp_directory_path() / ("vorbix-view-help-" + std::to_string(getpid()));
        for (const char* folder : {"work", "help/sub", "first", "second", "config/vorbix"})
            fs::create_directories(root_ / folder);
        previous_ = fs::current_path();
        fs::current_path(root_ / "work");
        setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        Testing_ResetDos();
    }
    void TearDown() override
    {
        Testing_ResetDos();
        // The current directory lies inside the tree, so it is left before the tree is deleted.
        fs::current_path(previous_);
        fs::remove_all(root_);
    }

    void Touch(const fs::path& path) const { std::ofstream(path) << "@database x\n"; }

    fs::path root_;
    fs::path previous_;
};

TEST_F(DocumentPath, ARelativeNameMissingHereIsTakenFromHelp)
{
    Testing_SetAssign("HELP", (root_ / "help").c_str());
    Touch(root_ / "help/Vorbix.guide");
    Touch(root_ / "help/sub/Other.guide");
    EXPECT_EQ(view::LocateDocument("Vorbix.guide"), (root_ / "help/Vorbix.guide").string());
    EXPECT_EQ(view::LocateDocument("sub/Other.guide"), (root_ / "help/sub/Other.guide").string());

    Touch(root_ / "work/Vorbix.guide");  // one in the current directory wins
    EXPECT_EQ(view::LocateDocument("Vorbix.guide"), "Vorbix.guide");
}

TEST_F(DocumentPath, HelpOfSeveralFoldersIsSearchedInTurn)
{
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the first lookup.
    std::ofstream(root_ / "config/vorbix/assigns")
        << "Assign HELP: " << (root_ / "first").string() << " " << (root_ / "second").string() << "\n";
    Touch(root_ / "second/Vorbix.guide");
    EXPECT_EQ(view::LocateDocument("Vorbix.guide"), (root_ / "second/Vorbix.guide").string());
    Touch(root_ / "first/Vorbix.guide");
    EXPECT_EQ(view::LocateDocument("Vorbix.guide"), (root_ / "first/Vorbix.guide").string());
}

TEST_F(DocumentPath, NamesThatAreNotPlainRelativeNamesStayAsGiven)
{
    // Both documents exist so that simply joining a name to HELP: would find one:
    // "../outside.guide" seen from help/sub is help/outside.guide. Getting the name back unchanged
    // shows that it was not joined.
    Testing_SetAssign("HELP", (root_ / "help/sub").c_str());
    Touch(root_ / "help/outside.guide");
    Touch(root_ / "help/sub/inside.guide");
    const std::string absolute = (root_ / "nowhere/inside.guide").string();
    for (const std::string& name :
         {std::string("missing.guide"), absolute, std::string("../outside.guide"), std::string("./inside.guide"),
          std::string("/inside.guide"), std::string("HELP:inside.guide"), std::string("x//inside.guide"),
          std::string("")}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(view::LocateDocument(name), name);
    }
}

}  // namespace
