// vorbix-clip as a user runs it: pipelines through the shell, exit statuses
// and messages, and clips that ClipFuncs and the Vorbix window read.
#include "clip/Conversions.h"

#include <ClipFuncs.h>
#include <platform/icon.h>

#include "dos_environment.h"
#include "test_bytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>

namespace {

using testbytes::ReadHostFile;

struct Result {
    int status = -1;
    std::string out;
    std::string errors;
};

class ClipCli : public testing::Test {
protected:
    static std::string Binary(const std::string& relative)
    {
        const char* build = std::getenv("VORBIX_BINARY_DIR");
        return "'" + std::string(build ? build : ".") + "/" + relative + "'";
    }
    std::string Path(const std::string& name) const { return home.Path(name); }

    // Runs a shell command line in which "CLIP" stands for the program,
    // with standard input from the given bytes.
    Result Shell(std::string command, const std::string& input = {})
    {
        for (std::size_t at; (at = command.find("CLIP")) != std::string::npos;)
            command.replace(at, 4, Binary("tools/clip/vorbix-clip"));
        home.WriteFile("stdin", input);
        const std::string line =
            "(" + command + ") < '" + Path("stdin") + "' > '" + Path("stdout") + "' 2> '" + Path("stderr") + "'";
        const int status = std::system(line.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadHostFile(Path("stdout")),
                ReadHostFile(Path("stderr"))};
    }

    dostest::ScratchHome home;
};

TEST_F(ClipCli, TextRoundTripsThroughAPipe)
{
    const std::string cases[] = {
        "x",
        "xy",
        "",
        std::string("zero\0bytes\0", 11),
        "line one\nline two\r\n",
        "\xE2\x82\xAC 5 \xF0\x9F\x98\x80",
        "gr\xC3\xBC\xC3\x9F"
        "e",
    };
    for (const std::string& text : cases) {
        home.WriteFile("text", text);
        const Result result = Shell("cat '" + Path("text") + "' | CLIP copy -u 7 && CLIP paste -u 7");
        EXPECT_EQ(result.status, 0) << result.errors;
        EXPECT_EQ(result.out, text);
        // ClipFuncs reads the tool's clip as the very clip the conversion makes.
        ASSERT_EQ(ClipToFile(7, Path("clip").c_str()), 0);
        const std::vector<std::uint8_t> expected = clip::TextClipFromUtf8(text);
        EXPECT_EQ(ReadHostFile(Path("clip")), std::string(expected.begin(), expected.end()));
    }
}

TEST_F(ClipCli, BytesThatAreNotUtf8ComeBackReadAsLatin1)
{
    const Result result = Shell("printf 'caf\\351' | CLIP copy --unit 2 && CLIP paste --unit 2 --text");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.out, "caf\xC3\xA9");
}

TEST_F(ClipCli, PngFromNetpbmComesBackWithTheSamePixels)
{
    home.WriteFile("in.ppm", "P6\n3 2\n255\n" + std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF"
                                                            "\x10\x20\x30\xFF\xFF\xFF\x00\x00\x00",
                                                            18));
    const Result result = Shell("pnmtopng '" + Path("in.ppm") + "' | CLIP copy -u 5 && CLIP paste -u 5 | pngtopnm > '" +
                                Path("out.ppm") + "'");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(ReadHostFile(Path("out.ppm")), ReadHostFile(Path("in.ppm")));
    EXPECT_EQ(Shell("CLIP paste -u 5 --raw | head -c 12 | tail -c 4").out, "ILBM");
}

TEST_F(ClipCli, DamagedInputLeavesTheUnitAsItWas)
{
    const std::string ftxt = testbytes::TextClip("kept");
    const std::string cases[] = {
        ftxt.substr(0, ftxt.size() - 3),                                        // IFF cut short
        "FORM" + testbytes::Long(40) + "FTXT" + testbytes::Chunk("CHRS", "x"),  // FORM size past the end
        std::string("\x89PNG\r\n\x1A\n", 8) + "not really a PNG",               // PNG that does not decode
    };
    ASSERT_EQ(Shell("CLIP copy -u 9", ftxt).status, 0);
    for (const std::string& input : cases) {
        const Result result = Shell("CLIP copy -u 9", input);
        EXPECT_EQ(result.status, 3);
        EXPECT_NE(result.errors.find("unit 9"), std::string::npos) << result.errors;
        EXPECT_EQ(Shell("CLIP paste -u 9 --raw").out, ftxt);
    }
}

TEST_F(ClipCli, ExitStatusesAndMessagesNameTheUnitOrFile)
{
    struct Case {
        const char* command;
        int status;
        const char* says;  // on standard error, or on standard output for status 0
    };
    const Case cases[] = {
        {"CLIP paste -u 4", 2, "unit 4"},
        {"CLIP info -u 4", 2, "unit 4"},
        {"CLIP copy -u 4 /nonexistent/file", 4, "/nonexistent/file"},
        {"CLIP", 1, "no command"},
        {"CLIP frobnicate", 1, "unknown command"},
        {"CLIP copy -u 256", 1, "256"},
        {"CLIP paste --json", 1, "-j"},
        {"CLIP paste --text --raw", 1, "only one"},
        {"CLIP info", 1, "needs a unit"},
        {"CLIP clear -u all", 1, "--yes"},
        {"CLIP copy a b", 1, "unexpected"},
        {"CLIP --help", 0, "Usage: vorbix-clip"},
        {"CLIP paste -h", 0, "Usage: vorbix-clip"},
        {"CLIP --version", 0, "vorbix-clip 2.0"},
    };
    for (const Case& c : cases) {
        const Result result = Shell(c.command);
        EXPECT_EQ(result.status, c.status) << c.command << ": " << result.errors;
        EXPECT_NE((c.status ? result.errors : result.out).find(c.says), std::string::npos)
            << c.command << ": " << result.errors;
    }
}

TEST_F(ClipCli, ACopyIntoTheBridgesUnitWarnsWhenNoBridgeGivesItToTheDesktop)
{
    struct Case {
        const char* command;
        bool warns;
    } cases[] = {
        {"DISPLAY=:97 WAYLAND_DISPLAY= CLIP copy", true},
        {"DISPLAY= WAYLAND_DISPLAY=wayland-97 CLIP copy -u 0", true},
        {"DISPLAY=:97 CLIP copy -u 3", false},
        {"DISPLAY= WAYLAND_DISPLAY= CLIP copy", false},
        {"vorbix-bridge-unit-3 DISPLAY=:97 CLIP copy -u 3", true},
        {"vorbix-bridge-unit-3 DISPLAY=:97 CLIP copy -u 0", false},
    };
    for (const Case& test : cases) {
        std::string command = test.command;
        if (command.starts_with("vorbix-bridge-unit-3 ")) {
            command.erase(0, command.find(' ') + 1);
            DiskObject* icon = GetDefDiskObject(WBTOOL);
            char unit[] = "CLIPUNIT=3";
            STRPTR toolTypes[] = {unit, nullptr};
            icon->do_ToolTypes = toolTypes;
            ASSERT_TRUE(PutDiskObject("PROGDIR:vorbix-bridge", icon));
            FreeDiskObject(icon);
        }
        const Result result = Shell(command, "copied");
        EXPECT_EQ(result.status, 0) << command;
        EXPECT_EQ(result.errors.find("no vorbix-bridge runs") != std::string::npos, test.warns)
            << command << ": " << result.errors;
    }
}

TEST_F(ClipCli, ListInfoAndClearDescribeTheUnits)
{
    ASSERT_EQ(Shell("printf 'first line\\nsecond' | CLIP copy -u 12").status, 0);
    ASSERT_EQ(Shell("CLIP copy -u 3", testbytes::Group("FORM", "8SVX", testbytes::Chunk("VHDR", "12345"))).status, 0);
    const Result list = Shell("COLUMNS=200 CLIP list");
    ASSERT_EQ(list.status, 0) << list.errors;
    const std::size_t three = list.out.find("  3  iff");
    const std::size_t twelve = list.out.find(" 12  text");
    EXPECT_NE(three, std::string::npos) << list.out;
    EXPECT_LT(three, twelve) << list.out;
    EXPECT_NE(list.out.find("first line\n"), std::string::npos) << list.out;
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 2);
    EXPECT_NE(Shell("COLUMNS=30 CLIP list").out.find("...\n"), std::string::npos);

    const Result json = Shell("CLIP list --json");
    EXPECT_NE(json.out.find("\"unit\": 12, \"type\": \"text\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"firstLine\": \"first line\""), std::string::npos) << json.out;
    EXPECT_NE(Shell("CLIP info -u 12").out.find("first line: first line"), std::string::npos);

    EXPECT_EQ(Shell("CLIP clear -u 12").status, 0);
    EXPECT_EQ(Shell("CLIP paste -u 12").status, 2);
    EXPECT_EQ(Shell("CLIP clear -u all --yes").status, 0);
    EXPECT_EQ(Shell("CLIP list").out, "");
    EXPECT_EQ(Shell("CLIP list -j").out, "[]\n");
}

TEST_F(ClipCli, TheVorbixWindowListsTheToolsClip)
{
    ASSERT_EQ(Shell("printf 'from the shell' | CLIP copy -u 6").status, 0);
    home.WriteFile("script", "dump\ngadget \"Clip List:\" 0\ndump\nmenu Quit\nanswer YES\n");
    const Result run = Shell("VORBIX_DISPLAY=headless VORBIX_SCRIPT='" + Path("script") + "' VORBIX_DUMP='" +
                             Path("dump") + "' LANGUAGE=english " + Binary("vorbix/vorbix"));
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::string dump = ReadHostFile(Path("dump"));
    EXPECT_NE(dump.find("  text \"Clip Type:\": \"FTXT\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("  number \"Clip #:\": 6"), std::string::npos) << dump;
    // The window shows the FORM's size: 12 for FTXT and the CHRS header, and the 14 characters.
    EXPECT_NE(dump.find("  text \"Clip Size (bytes):\": \"26\""), std::string::npos) << dump;
}

TEST_F(ClipCli, WatchPrintsOneLinePerChangeOfItsUnitUntilInterrupted)
{
    // The watcher runs in the background; the copies start once its inotify descriptor is open.
    const Result result =
        Shell("CLIP watch -u 5 > '" + Path("watched") +
              "' & watcher=$!; "
              "for i in $(seq 100); do ls -l /proc/$watcher/fd | grep -q inotify && break; sleep 0.05; "
              "done; "
              "printf 'five' | CLIP copy -u 5; printf 'six' | CLIP copy -u 6; CLIP clear -u 5; "
              "for i in $(seq 100); do [ $(wc -l < '" +
              Path("watched") +
              "') -ge 2 ] && break; sleep 0.05; done; "
              "kill -INT $watcher; wait $watcher");
    EXPECT_EQ(result.status, 0) << result.errors;
    const std::string watched = ReadHostFile(Path("watched"));
    EXPECT_NE(watched.find("  5  text"), std::string::npos) << watched;
    EXPECT_NE(watched.find("five\n  5  cleared\n"), std::string::npos) << watched;
    EXPECT_EQ(watched.find("  6"), std::string::npos) << watched;
}

}  // namespace
