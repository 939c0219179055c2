// The vorbix-view program as scripts use it: its outputs, exit codes and messages.
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

using namespace fixtures;

namespace {

// Runs the built viewer through the shell and checks its exit status and what it prints. Viewer()
// builds the program's path from VORBIX_BINARY_DIR, or from the current directory when that is
// unset, and the fixture skips its tests when no such program can be executed. RunViewer() appends
// the arguments as they are, so each test quotes its own file names and chooses with redirections
// which stream is captured.
std::string Viewer()
{
    const char* directory = std::getenv("VORBIX_BINARY_DIR");
    return std::string(directory ? directory : ".") + "/tools/view/vorbix-view";
}

// Status stays -1 when the pipe cannot be opened or the shell did not exit normally, which no real
// exit code can equal.
struct Outcome {
    int status = -1;
    std::string output;
};

Outcome RunViewer(const std::string& arguments)
{
    Outcome result;
    FILE* pipe = popen((Viewer() + " " + arguments).c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    std::size_t count;
    // Appending by count keeps the zero bytes of a picture. Reading to the end before pclose also
    // keeps a long output from blocking the program on a full pipe.
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, count);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

class ViewerProgram : public testing::Test {
protected:
    void SetUp() override
    {
        if (access(Viewer().c_str(), X_OK) != 0)
            GTEST_SKIP() << "vorbix-view was not built (no FLTK)";
    }
};

TEST_F(ViewerProgram, WritesPicturesAndTextsToStandardOutput)
{
    const std::string gradient = CorpusPath("ilbm/gradient.iff");
    const Outcome picture = RunViewer("--to-ppm '" + gradient + "' 2>/dev/null");
    EXPECT_EQ(picture.status, 0);
    const auto stored = ReadFile(gradient + ".ppm");
    // EXPECT_TRUE instead of EXPECT_EQ, so that a failure does not print two binary pictures.
    EXPECT_TRUE(picture.output == std::string(stored.begin(), stored.end()));

    const Outcome text = RunViewer("--text '" + CorpusPath("ftxt/ftxt-latin1.iff") + "'");
    EXPECT_EQ(text.status, 0);
    // Six bytes are four characters, as each of the last two takes two bytes in UTF-8.
    EXPECT_EQ(text.output.substr(0, 6), "Gr\xC3\xBC\xC3\x9F");
}

// An AmigaGuide document prints as a reader sees it: every node in order,
// links by their labels, no markup.
TEST_F(ViewerProgram, WritesTheTextOfAGuide)
{
    const std::string path = testing::TempDir() + "/cli_test.guide";
    {
        FILE* file = std::fopen(path.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("@database cli_test.guide\n@node Main \"Start\"\n@{b}First page@{ub}\n"
                   "See @{\" Usage \" link Usage} or @{\" List \" system \"ls\"}.\n@endnode\n"
                   "@node Usage \"Usage\"\nSecond page.\n@endnode\n",
                   file);
        std::fclose(file);
    }
    const Outcome text = RunViewer("--text '" + path + "'");
    EXPECT_EQ(text.status, 0);
    // The link's label keeps its own blanks, hence two on each side of Usage. The system command
    // shows only its label, in brackets, and a blank line parts the nodes.
    EXPECT_EQ(text.output, "First page\nSee  Usage  or [ List ].\n\nSecond page.\n");
    std::remove(path.c_str());
}

TEST_F(ViewerProgram, FailsClearlyWhenItCannotShowTheFile)
{
    struct Case {
        std::string arguments;
        const char* message;
    };
    const Case cases[] = {
        {"--to-ppm /nonexistent/clip", "cannot open '/nonexistent/clip'"},
        {"'" + CorpusPath("ilbm/incorrect-uncompressed-size.iff") + "'", "too large"},
        {"--to-ppm '" + CorpusPath("ilbm/truncated-bmhd-chunk.iff") + "'", "BMHD"},
        {"--to-ppm '" + CorpusPath("ftxt/ftxt-simple.iff") + "'", "not a picture"},
        {"--text '" + CorpusPath("ilbm/gradient.iff") + "'", "holds no text"},
        {"--bogus x", "usage:"},
        {"", "usage:"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.arguments);
        // The order matters: standard error goes to the pipe first, then standard output is
        // dropped. The other way round both would be dropped.
        const Outcome result = RunViewer(test.arguments + " 2>&1 >/dev/null");
        EXPECT_NE(result.status, 0);
        EXPECT_NE(result.output.find(test.message), std::string::npos) << result.output;
    }
}

TEST_F(ViewerProgram, SaysSoWhenNoDisplayIsReachable)
{
    const std::string file = "'" + CorpusPath("ftxt/ftxt-simple.iff") + "'";
    for (const char* display : {"", ":4711"}) {
        SCOPED_TRACE(display);
        // The child started by popen inherits this. The last value stays set in the test process,
        // so a later test that needs a display must set its own.
        setenv("DISPLAY", display, 1);
        const Outcome result = RunViewer(file + " 2>&1");
        EXPECT_NE(result.status, 0);
        EXPECT_NE(result.output.find("no display reachable"), std::string::npos) << result.output;
    }
}

}  // namespace
