// The vorbix-view program as scripts use it: its outputs, exit codes and messages.
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

using namespace fixtures;

namespace {

std::string viewer()
{
    const char* directory = std::getenv("VORBIX_BINARY_DIR");
    return std::string(directory ? directory : ".") + "/tools/view/vorbix-view";
}

struct Outcome {
    int status = -1;
    std::string output;
};

Outcome run(const std::string& arguments)
{
    Outcome result;
    FILE* pipe = popen((viewer() + " " + arguments).c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    std::size_t count;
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
        if (access(viewer().c_str(), X_OK) != 0)
            GTEST_SKIP() << "vorbix-view was not built (no FLTK)";
    }
};

TEST_F(ViewerProgram, WritesPicturesAndTextsToStandardOutput)
{
    const std::string gradient = corpusPath("ilbm/gradient.iff");
    const Outcome picture = run("--to-ppm '" + gradient + "' 2>/dev/null");
    EXPECT_EQ(picture.status, 0);
    const auto stored = readFile(gradient + ".ppm");
    EXPECT_TRUE(picture.output == std::string(stored.begin(), stored.end()));

    const Outcome text = run("--text '" + corpusPath("ftxt/ftxt-latin1.iff") + "'");
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.output.substr(0, 6), "Gr\xC3\xBC\xC3\x9F");
}

TEST_F(ViewerProgram, FailsClearlyWhenItCannotShowTheFile)
{
    struct Case {
        std::string arguments;
        const char* message;
    };
    const Case cases[] = {
        {"--to-ppm /nonexistent/clip", "cannot open '/nonexistent/clip'"},
        {"'" + corpusPath("ilbm/incorrect-uncompressed-size.iff") + "'", "too large"},
        {"--to-ppm '" + corpusPath("ilbm/truncated-bmhd-chunk.iff") + "'", "BMHD"},
        {"--to-ppm '" + corpusPath("ftxt/ftxt-simple.iff") + "'", "not a picture"},
        {"--text '" + corpusPath("ilbm/gradient.iff") + "'", "holds no text"},
        {"--bogus x", "usage:"},
        {"", "usage:"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.arguments);
        const Outcome result = run(test.arguments + " 2>&1 >/dev/null");
        EXPECT_NE(result.status, 0);
        EXPECT_NE(result.output.find(test.message), std::string::npos) << result.output;
    }
}

TEST_F(ViewerProgram, SaysSoWhenNoDisplayIsReachable)
{
    const std::string file = "'" + corpusPath("ftxt/ftxt-simple.iff") + "'";
    for (const char* display : {"", ":4711"}) {
        SCOPED_TRACE(display);
        setenv("DISPLAY", display, 1);
        const Outcome result = run(file + " 2>&1");
        EXPECT_NE(result.status, 0);
        EXPECT_NE(result.output.find("no display reachable"), std::string::npos) << result.output;
    }
}

}  // namespace
