// vorbix-clip as a user runs it: pipelines through the shell, exit statuses
// and messages, and clips that ClipFuncs and the Vorbix window read.
#include "clip/Conversions.h"
#include "clip/Units.h"

#include <ClipFuncs.h>
#include <platform/icon.h>

#include "dos_environment.h"
#include "history_icon.h"
#include "test_bytes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/wait.h>

namespace {

using testbytes::ReadHostFile;

struct Result {
    // Stays -1 in meaning when the shell did not end by exiting, which no expected status equals.
    int status = -1;
    std::string out;
    std::string errors;
};

// Runs the built program through the shell in a scratch home. googletest makes a new fixture for
// each test, so units and settings do not carry over from one to the next. Within a test, each
// command is a process of its own, and clips pass between commands only through the clip
// directory, which the tests also read and write directly through the library.
class ClipCli : public testing::Test {
protected:
    static std::string Binary(const std::string& relative)
    {
        // The build directory comes from the environment, else it is the current one. The quotes
        // keep a path with spaces one word for the shell.
        const char* build = std::getenv("VORBIX_BINARY_DIR");
        return "'" + std::string(build ? build : ".") + "/" + relative + "'";
    }
    std::string Path(const std::string& name) const { return home.Path(name); }
    // A shell loop that waits up to five seconds for the condition to hold.
    static std::string WaitUntil(const std::string& condition)
    {
        // 100 rounds of 0.05 seconds make the five seconds. Running out of time is no failure
        // here; the expectations after it notice what did not happen.
        return "for i in $(seq 100); do " + condition + " && break; sleep 0.05; done; ";
    }
    // Shell commands that start "CLIP watch" with the arguments in the
    // background as $watcher and wait until its inotify descriptor is open.
    static std::string StartWatch(const std::string& arguments)
    {
        // A change made before the watcher listens would give no line, so the commands that follow
        // must wait for the descriptor.
        return "CLIP watch " + arguments + " & watcher=$!; " + WaitUntil("ls -l /proc/$watcher/fd | grep -q inotify");
    }

    // Runs a shell command line in which "CLIP" stands for the program,
    // with standard input from the given bytes.
    Result Shell(std::string command, const std::string& input = {})
    {
        // Replaces the four letters wherever they stand, also inside a longer word, so commands
        // must not spell out names such as CLIPUNIT. Those are set through the environment or an
        // icon instead. The search starts from the front each time, so the program's path must not
        // contain the letters either.
        for (std::size_t at; (at = command.find("CLIP")) != std::string::npos;)
            command.replace(at, 4, Binary("tools/clip/vorbix-clip"));
        // Input goes through a file, so it may hold zero bytes. Standard input is then a regular
        // file; a test that wants a pipe puts "cat |" in front.
        home.WriteFile("stdin", input);
        // The parentheses make the redirections cover the whole line, while a redirection inside
        // the command still wins for its own part.
        const std::string line =
            "(" + command + ") < '" + Path("stdin") + "' > '" + Path("stdout") + "' 2> '" + Path("stderr") + "'";
        const int status = std::system(line.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadHostFile(Path("stdout")),
                ReadHostFile(Path("stderr"))};
    }

    // What the Vorbix window showed on the headless display, run with the script.
    std::string WindowDump(const std::string& script)
    {
        home.WriteFile("script", script);
        // The language is fixed because the expectations look for the English labels in the dump.
        const Result run = Shell("VORBIX_DISPLAY=headless VORBIX_SCRIPT='" + Path("script") + "' VORBIX_DUMP='" +
                                 Path("dump") + "' LANGUAGE=english " + Binary("vorbix/vorbix"));
        // A failed run is noted, but the dump is still returned, so the caller's own expectations
        // show how far the window got.
        EXPECT_EQ(run.status, 0) << run.errors;
        return ReadHostFile(Path("dump"));
    }

    dostest::ScratchHome home;
};

TEST_F(ClipCli, TextRoundTripsThroughAPipeAndAFile)
{
    // Odd and even lengths, no text at all, zero bytes kept by the explicit length of 11, line
    // ends left as they are, and characters inside and outside ISO-8859-1. In the long ones 262143
    // letters come first, so the first byte of the next character is the last of a 262144-byte
    // block and the rest falls into the following one.
    const std::string cases[] = {
        "x",
        "xy",
        "",
        std::string("zero\0bytes\0", 11),
        "line one\nline two\r\n",
        "\xE2\x82\xAC 5 \xF0\x9F\x98\x80",
        "gr\xC3\xBC\xC3\x9F"
        "e",
        // Characters cut at the edge of the 256 KiB blocks the clip is reworked in.
        std::string(256 * 1024 - 1, 'a') + "\xC3\xA9" + std::string(300 * 1024, 'b'),
        std::string(256 * 1024 - 1, 'a') + "\xE2\x82\xAC" + std::string(300 * 1024 + 1, 'b'),
    };
    // A pipe's text is reworked in the clip, a file's read again.
    for (const std::string& text : cases)
        for (const std::string& copy :
             {"cat '" + Path("text") + "' | CLIP copy -u 7", "CLIP copy -u 7 < '" + Path("text") + "'"}) {
            home.WriteFile("text", text);
            // Paste runs only when the copy succeeded, so the one status covers both.
            const Result result = Shell(copy + " && CLIP paste -u 7");
            EXPECT_EQ(result.status, 0) << result.errors;
            // Compared inside EXPECT_TRUE, so that a failure does not print half a megabyte of
            // text; the first 40 bytes are enough to tell the case.
            EXPECT_TRUE(result.out == text) << copy << ": " << text.substr(0, 40);
            // ClipFuncs reads the tool's clip as the very clip the conversion makes.
            ASSERT_EQ(ClipToFile(7, Path("clip").c_str()), 0);
            // The expected bytes come from the conversion called in this process, which ties the
            // program's streaming path to the plain one.
            const std::vector<std::uint8_t> expected = clip::TextClipFromUtf8(text);
            EXPECT_TRUE(ReadHostFile(Path("clip")) == std::string(expected.begin(), expected.end()))
                << copy << ": " << text.substr(0, 40);
        }
}

TEST_F(ClipCli, PipedTextNeedsNoRoomInT)
{
    // The euro sign needs the exact UTF-8 beside CHRS, made once the pipe ended.
    home.WriteFile("not-a-directory", "");
    // The 300 KiB after the euro sign make the text longer than one 256 KiB block.
    const std::string text = "\xE2\x82\xAC " + std::string(300 * 1024, 'x');
    // T: is assigned to a regular file, so nothing can be created below it, and a copy that wanted
    // a temporary file there would fail. cat makes the input a pipe.
    const Result result =
        Shell("cat | VORBIX_ASSIGN_T='" + Path("not-a-directory") + "' CLIP copy -u 2 && CLIP paste -u 2", text);
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_TRUE(result.out == text);
    const auto clips = std::filesystem::directory_iterator(Path("home/.local/share/vorbix/clips"));
    // Unit 2 should be the only regular file; a staging file left beside it would raise the count.
    EXPECT_EQ(std::count_if(begin(clips), end(clips), [](const auto& entry) { return entry.is_regular_file(); }), 1)
        << "nothing is left behind";
}

// Each text is copied from a pipe onto a file system with room for the
// larger of the input and its clip, and a little more: the copy needs no
// second copy of its text beside the clip it makes.
TEST_F(ClipCli, APipedCopyNeedsNoMoreRoomThanItsTextOrItsClip)
{
    // Tries the namespace with a command that does nothing, since many systems do not let an
    // ordinary user create one.
    if (std::system("unshare -rm true 2>/dev/null") != 0)
        GTEST_SKIP() << "needs a private mount namespace (unshare -rm) for a small file system";
    struct Case {
        const char* name;
        std::string text;
        // The expected size of the clip file in bytes, compared with what wc counts.
        std::size_t clip;
    };
    // Each text is 1572864 bytes of UTF-8. The 20 in the sizes is 8 bytes of FORM header, 4 of
    // FTXT and 8 of CHRS header. The ISO-8859-1 text halves, with one byte for each two-byte
    // character. The euro sign becomes one byte in CHRS, leaving count - 2, and the exact text
    // follows in a second chunk with 8 bytes of header: 3145754 in all.
    const std::size_t count = 1536 * 1024;
    const Case cases[] = {
        {"ASCII", std::string(count, 'x'), 20 + count},
        {"ISO-8859-1",
         [&] {
             // Half as many characters as bytes, since é takes two bytes in UTF-8; the text is as
             // long as the others.
             std::string text;
             for (std::size_t i = 0; i < count / 2; ++i)
                 text += "\xC3\xA9";  // é
             return text;
         }(),
         20 + count / 2},
        {"beyond ISO-8859-1", "\xE2\x82\xAC" + std::string(count - 3, 'x'), 20 + (count - 2) + 8 + count},
    };
    std::filesystem::create_directory(Path("small"));
    const dostest::EnvironmentVariable assign("VORBIX_ASSIGN_CLIPS", Path("small"));
    for (const Case& test : cases) {
        // For the ASCII text this is 1572884 + 98304 bytes, mounted as 1632 KiB. A second copy of
        // the text would need about 3 MiB and could not fit.
        const std::size_t room = std::max(test.text.size(), test.clip) + 96 * 1024;
        // The mount exists only inside the namespace, so copy, paste and wc must run in the same
        // inner shell. Mode 0700 is needed because a clip directory that others may write into is
        // refused. wc writes to standard error to stay out of the pasted text.
        const Result result =
            Shell("unshare -rm sh -c \"mount -t tmpfs -o size=" + std::to_string(room / 1024) + "k,mode=0700 vorbix '" +
                      Path("small") + "' && cat | CLIP copy -u 2 && CLIP paste -u 2 && wc -c < '" + Path("small") +
                      "/2' >&2\"",
                  test.text);
        EXPECT_EQ(result.status, 0) << test.name << ": " << result.errors;
        EXPECT_TRUE(result.out == test.text) << test.name;
        // The size must be all that standard error holds, so a warning from the copy would fail
        // the case as well.
        EXPECT_EQ(result.errors, std::to_string(test.clip) + "\n") << test.name;
    }
}

TEST_F(ClipCli, BytesThatAreNotUtf8ComeBackReadAsLatin1)
{
    // From a pipe and from a file, after a start that is UTF-8.
    home.WriteFile("text", "caf\xC3\xA9 caf\xE9");
    for (const std::string& copy :
         {"cat '" + Path("text") + "' | CLIP copy --unit 2", "CLIP copy --unit 2 < '" + Path("text") + "'"}) {
        // --text asks for the text explicitly, and --unit checks the long form of -u.
        const Result result = Shell(copy + " && CLIP paste --unit 2 --text");
        EXPECT_EQ(result.status, 0) << result.errors;
        // The lone E9 at the end makes the whole text ISO-8859-1, including the é that was valid
        // UTF-8 before it. Its bytes C3 and A9 are read as two characters and come back as C3 83
        // and C2 A9, and the E9 as C3 A9.
        EXPECT_EQ(result.out, "caf\xC3\x83\xC2\xA9 caf\xC3\xA9") << copy;
    }
}

TEST_F(ClipCli, PngFromNetpbmComesBackWithTheSamePixels)
{
    // Three by two pixels of three bytes make the 18, given explicitly because the pixels contain
    // zero bytes.
    home.WriteFile("in.ppm", "P6\n3 2\n255\n" + std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF"
                                                            "\x10\x20\x30\xFF\xFF\xFF\x00\x00\x00",
                                                            18));
    const Result result = Shell("pnmtopng '" + Path("in.ppm") + "' | CLIP copy -u 5 && CLIP paste -u 5 | pngtopnm > '" +
                                Path("out.ppm") + "'");
    EXPECT_EQ(result.status, 0) << result.errors;
    // The two PPM files can be compared byte for byte, as the same tool family wrote the PNG and
    // reads the one pasted; only changed pixels or a changed size would differ.
    EXPECT_EQ(ReadHostFile(Path("out.ppm")), ReadHostFile(Path("in.ppm")));
    // Bytes 8 to 11 of an IFF file name the type of the FORM, so this shows that the unit holds a
    // picture and not the PNG itself.
    EXPECT_EQ(Shell("CLIP paste -u 5 --raw | head -c 12 | tail -c 4").out, "ILBM");
}

TEST_F(ClipCli, DamagedInputLeavesTheUnitAsItWas)
{
    const std::string ftxt = testbytes::TextClip("kept");
    // Each input starts like a format that copy knows but is not a whole one. In the second the
    // FORM claims 40 bytes where only the type and a chunk of one character follow.
    const std::string cases[] = {
        ftxt.substr(0, ftxt.size() - 3),                                        // IFF cut short
        "FORM" + testbytes::Long(40) + "FTXT" + testbytes::Chunk("CHRS", "x"),  // FORM size past the end
        std::string("\x89PNG\r\n\x1A\n", 8) + "not really a PNG",               // PNG that does not decode
    };
    // A good clip comes first, so that there is something a failed copy could destroy.
    ASSERT_EQ(Shell("CLIP copy -u 9", ftxt).status, 0);
    for (const std::string& input : cases) {
        const Result result = Shell("CLIP copy -u 9", input);
        EXPECT_EQ(result.status, 3);
        EXPECT_NE(result.errors.find("unit 9"), std::string::npos) << result.errors;
        // Pasted raw and compared whole, so even a single changed byte in the old clip would show.
        EXPECT_EQ(Shell("CLIP paste -u 9 --raw").out, ftxt);
    }
}

TEST_F(ClipCli, AClipThatIsNotAWholeIffFileIsRefusedOnPaste)
{
    const std::string ftxt = testbytes::TextClip("a text that is cut short");
    struct Case {
        const char* name;
        std::string clip;
        const char* options;
        // Without --raw nothing may come out before the refusal. With it the bytes are given as
        // they are, and the status still says that the clip is no whole IFF file.
        std::string out;  // what still reaches standard output
    } cases[] = {
        {"cut text", ftxt.substr(0, ftxt.size() - 5), "", ""},
        {"cut text as text", ftxt.substr(0, ftxt.size() - 5), "--text", ""},
        {"random bytes", "\x13\x37 not an IFF file at all", "", ""},
        {"cut text, raw", ftxt.substr(0, 30), "--raw", ftxt.substr(0, 30)},
        {"random bytes, raw", "\x13\x37 not an IFF file at all", "--raw", "\x13\x37 not an IFF file at all"},
    };
    for (const Case& test : cases) {
        std::string error;
        // Written straight into the unit, because the copy command would refuse the cut clip and
        // turn the random bytes into text.
        ASSERT_TRUE(
            clip::WriteUnit(8, {reinterpret_cast<const std::uint8_t*>(test.clip.data()), test.clip.size()}, error))
            << error;
        const Result result = Shell(std::string("CLIP paste -u 8 ") + test.options);
        EXPECT_EQ(result.status, 3) << test.name;
        EXPECT_EQ(result.out, test.out) << test.name;
        EXPECT_NE(result.errors.find("unit 8"), std::string::npos) << test.name << ": " << result.errors;
    }
}

TEST_F(ClipCli, AWriteOverTheFileSizeLimitFailsWithItsReason)
{
    // 16 blocks (of 512 or 1024 bytes, by the shell) hold the messages, not the clip.
    const Result result = Shell("ulimit -f 16 && CLIP copy -u 3", std::string(64 * 1024, 'a'));
    EXPECT_EQ(result.status, 4) << result.errors;
    EXPECT_NE(result.errors.find("unit 3: cannot "), std::string::npos) << result.errors;
    EXPECT_NE(result.errors.find(std::strerror(EFBIG)), std::string::npos) << result.errors;
    // The unit is still empty: no part of the clip was left under its name.
    EXPECT_EQ(Shell("CLIP paste -u 3").status, 2);
}

TEST_F(ClipCli, ALinkAtAUnitsNameIsNeverFollowed)
{
    // A whole and valid text clip, so that a command which followed the link would show its words.
    home.WriteFile("private", testbytes::TextClip("private words"));
    // The first copy creates the clip directory, which must exist before the link can be placed in
    // it.
    ASSERT_EQ(Shell("CLIP copy -u 1", "a clip").status, 0);
    std::filesystem::create_symlink(Path("private"), Path("home/.local/share/vorbix/clips/4"));
    for (const char* command : {"CLIP paste -u 4", "CLIP paste -u 4 --raw", "CLIP info -u 4", "CLIP list"}) {
        const Result result = Shell(command);
        EXPECT_EQ(result.out.find("private"), std::string::npos) << command << ": " << result.out;
        // List covers the other units too, so only its output is judged; the commands that name
        // unit 4 must fail.
        if (std::string(command) != "CLIP list") {
            EXPECT_NE(result.status, 0) << command;
        }
    }
}

TEST_F(ClipCli, AnAssignedClipDirectoryThatIsNotTheUsersAloneIsRefused)
{
    struct Case {
        const char* directory;
        std::filesystem::perms mode;
        bool foreign;        // owned by another user (needs root to set up)
        const char* assign;  // how it is assigned: the variable or the assigns file
        const char* reason;
    } cases[] = {
        {"shared", std::filesystem::perms::all, false, "variable", "other users may write into it"},
        {"shared", std::filesystem::perms::all, false, "file", "other users may write into it"},
        {"foreign", std::filesystem::perms::owner_all, true, "variable", "belongs to another user"},
    };
    for (const Case& test : cases) {
        const std::string directory = Path(test.directory);
        std::filesystem::create_directories(directory);
        std::filesystem::permissions(directory, test.mode);
        // Giving a directory away needs root, so for anyone else this case is passed over. 65534
        // serves only as a user id that is not the running one.
        if (test.foreign && (geteuid() != 0 || chown(directory.c_str(), 65534, 65534) != 0))
            continue;
        const bool variable = std::string(test.assign) == "variable";
        // The assigns file is emptied when the variable does the assigning, so that each case
        // tries one way alone.
        home.WriteFile("home/.config/vorbix/assigns", variable ? "" : "Assign CLIPS: " + directory + "\n");
        const dostest::EnvironmentVariable assign("VORBIX_ASSIGN_CLIPS",
                                                  variable ? std::optional(directory) : std::nullopt);
        for (const char* command : {"CLIP copy -u 1", "CLIP list", "CLIP info -u 1"}) {
            const Result result = Shell(command, "x");
            // Reading commands must refuse the directory as well as copy, with the status for
            // input and output errors.
            EXPECT_EQ(result.status, 4) << command << ", " << test.directory << " by " << test.assign;
            EXPECT_NE(result.errors.find(directory + ": "), std::string::npos) << command << ": " << result.errors;
            EXPECT_NE(result.errors.find(test.reason), std::string::npos) << command << ": " << result.errors;
        }
        // The refusal has to come before the write: no file for unit 1 may appear.
        EXPECT_FALSE(std::filesystem::exists(directory + "/1")) << test.directory << " by " << test.assign;
    }
}

TEST_F(ClipCli, ExitStatusesAndMessagesNameTheUnitOrFile)
{
    // A row is a command, its exit status and a word its message must hold.
    struct Case {
        const char* command;
        int status;
        const char* says;  // on standard error, or on standard output for status 0
    };
    // paste --json is expected to name -j, the letter by which Apply knows the option. clear -u
    // all ends with 1 without waiting, because standard input is a file here and Confirmed asks
    // only on a terminal.
    const Case cases[] = {
        {"CLIP paste -u 4", 2, "unit 4"},
        {"CLIP info -u 4", 2, "unit 4"},
        {"CLIP copy -u 4 /nonexistent/file", 4, "/nonexistent/file"},
        {"CLIP", 1, "no command"},
        {"CLIP frobnicate", 1, "unknown command"},
        {"CLIP copy -u 256", 1, "256"},
        {"CLIP paste --json", 1, "-j"},
        {"CLIP paste --text --raw", 1, "only one"},
        {"CLIP paste -t text/html --png", 1, "only one"},
        {"CLIP paste -t", 1, "needs a value"},
        {"CLIP paste -t -u 3", 1, "--text"},
        {"CLIP list -t text/html", 1, "-t"},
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
        // Help and version are results and go to standard output; anything that fails speaks on
        // standard error.
        EXPECT_NE((c.status ? result.errors : result.out).find(c.says), std::string::npos)
            << c.command << ": " << result.errors;
    }
}

TEST_F(ClipCli, ACopyIntoTheBridgesUnitWarnsWhenNoBridgeGivesItToTheDesktop)
{
    // The cases share one home and run in this order: select 3 works because the third case stored
    // a clip in unit 3. No display server is started for these names; the tests expect that naming
    // one is enough for the warning.
    struct Case {
        const char* command;
        bool warns;
    } cases[] = {
        {"DISPLAY=:97 WAYLAND_DISPLAY= CLIP copy", true},
        {"DISPLAY= WAYLAND_DISPLAY=wayland-97 CLIP copy -u 0", true},
        {"DISPLAY=:97 CLIP copy -u 3", false},
        {"DISPLAY= WAYLAND_DISPLAY= CLIP copy", false},
        // select makes a clip the bridge's unit's as a copy does.
        {"DISPLAY=:97 WAYLAND_DISPLAY= CLIP select 3", true},
        {"DISPLAY= WAYLAND_DISPLAY= CLIP select 3", false},
        {"vorbix-bridge-unit-3 DISPLAY=:97 CLIP copy -u 3", true},
        {"vorbix-bridge-unit-3 DISPLAY=:97 CLIP copy -u 0", false},
    };
    for (const Case& test : cases) {
        std::string command = test.command;
        // This first word is a mark for the test, not a command. It is cut off, and an icon with
        // CLIPUNIT=3 is saved before the command runs. The icon stays, so these cases must come
        // last.
        if (command.starts_with("vorbix-bridge-unit-3 ")) {
            command.erase(0, command.find(' ') + 1);
            DiskObject* icon = GetDefDiskObject(WBTOOL);
            // Tool types are writable strings ending in a null pointer, hence the array instead of
            // a literal.
            char unit[] = "CLIPUNIT=3";
            STRPTR toolTypes[] = {unit, nullptr};
            icon->do_ToolTypes = toolTypes;
            ASSERT_TRUE(PutDiskObject("PROGDIR:vorbix-bridge", icon));
            FreeDiskObject(icon);
        }
        const Result result = Shell(command, "copied");
        EXPECT_EQ(result.status, 0) << command;
        // Both directions are checked, so a warning in a case that should stay quiet fails too.
        EXPECT_EQ(result.errors.find("no vorbix-bridge runs") != std::string::npos, test.warns)
            << command << ": " << result.errors;
    }
}

TEST_F(ClipCli, ListInfoAndClearDescribeTheUnits)
{
    // Unit 12 is filled before unit 3, so the order expected below comes from the unit numbers and
    // not from the time of copying.
    ASSERT_EQ(Shell("printf 'first line\\nsecond' | CLIP copy -u 12").status, 0);
    // 8SVX is an IFF form that is neither text nor picture, which list shows as "iff".
    ASSERT_EQ(Shell("CLIP copy -u 3", testbytes::Group("FORM", "8SVX", testbytes::Chunk("VHDR", "12345"))).status, 0);
    const Result list = Shell("COLUMNS=200 CLIP list");
    ASSERT_EQ(list.status, 0) << list.errors;
    const std::size_t three = list.out.find("  3  kept     iff");
    const std::size_t twelve = list.out.find(" 12  kept     text");
    EXPECT_NE(three, std::string::npos) << list.out;
    EXPECT_LT(three, twelve) << list.out;
    EXPECT_NE(list.out.find("first line\n"), std::string::npos) << list.out;
    // One line for each clip: the second line of the text must not appear.
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 2);
    // At 30 columns the line no longer fits and ends in the mark for a cut.
    EXPECT_NE(Shell("COLUMNS=30 CLIP list").out.find("...\n"), std::string::npos);

    const Result json = Shell("CLIP list --json");
    EXPECT_NE(json.out.find("\"unit\": 12, \"place\": \"kept\", \"type\": \"text\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"firstLine\": \"first line\""), std::string::npos) << json.out;
    EXPECT_NE(Shell("CLIP info -u 12").out.find("first line: first line"), std::string::npos);

    EXPECT_EQ(Shell("CLIP clear -u 12").status, 0);
    // Clearing leaves an empty unit, and paste tells that apart from an error by status 2.
    EXPECT_EQ(Shell("CLIP paste -u 12").status, 2);
    EXPECT_EQ(Shell("CLIP clear -u all --yes").status, 0);
    // Without clips the plain list prints nothing, but the JSON form still has to give an array.
    EXPECT_EQ(Shell("CLIP list").out, "");
    EXPECT_EQ(Shell("CLIP list -j").out, "[]\n");
}

TEST_F(ClipCli, ListAndInfoShowNoControlCharactersAndOnlyValidUtf8)
{
    using testbytes::Chunk;
    // The first clip holds control bytes above 127 in CHRS; its literal is split because "31"
    // would otherwise count as more digits of the \x escape. The second has bytes that are not
    // UTF-8 and the two-byte form of U+009B in its UTF8 chunk.
    struct Case {
        int unit;
        std::string clip;
    } cases[] = {
        {1, testbytes::TextClip("\x9b"
                                "31mred \x1b]0;title\x07 \x85 next")},  // C1 controls as CHRS holds them
        {2, testbytes::Group("FORM", "FTXT", Chunk("CHRS", "ab??") + Chunk("UTF8", "ab\xff\xfe\xc2\x9b"))},
    };
    for (const Case& test : cases) {
        std::string error;
        ASSERT_TRUE(clip::WriteUnit(test.unit,
                                    {reinterpret_cast<const std::uint8_t*>(test.clip.data()), test.clip.size()}, error))
            << error;
    }
    for (const char* command : {"CLIP list", "CLIP list --json", "CLIP info -u 1", "CLIP info -u 2"}) {
        const Result result = Shell(command);
        ASSERT_EQ(result.status, 0) << command << ": " << result.errors;
        // Searched as single bytes, so a control hidden inside a two-byte character, such as C2
        // 9B, is found too.
        for (const char* control : {"\x1b", "\x07", "\x9b", "\x85"})
            EXPECT_EQ(result.out.find(control), std::string::npos) << command << ": " << result.out;
        // iconv fails on the first invalid sequence, and as the last command of the pipe it sets
        // the status.
        EXPECT_EQ(Shell(std::string(command) + " | iconv -f UTF-8 -t UTF-8").status, 0) << command << ": not UTF-8";
    }
}

// A clip that paste refuses as damaged is listed as damaged, not as what it
// began as; a whole clip beside it is not.
TEST_F(ClipCli, ListAndInfoMarkADamagedClip)
{
    // The cut cases are made from the same clips as the whole ones, so the lost end is the only
    // difference.
    const std::string ftxt = testbytes::TextClip("a text that is cut short");
    const std::string sound = testbytes::Group("FORM", "8SVX", testbytes::Chunk("VHDR", "12345"));
    struct Case {
        const char* name;
        std::string clip;
        bool damaged;
    } cases[] = {
        {"cut text", ftxt.substr(0, ftxt.size() - 5), true},
        {"FORM size past the end", "FORM" + testbytes::Long(40) + "FTXT" + testbytes::Chunk("CHRS", "x"), true},
        {"cut sound", sound.substr(0, sound.size() - 2), true},
        {"whole text", ftxt, false},
        {"whole sound", sound, false},
    };
    for (const Case& test : cases) {
        std::string error;
        ASSERT_TRUE(
            clip::WriteUnit(8, {reinterpret_cast<const std::uint8_t*>(test.clip.data()), test.clip.size()}, error))
            << error;
        // Paste is asked first: the listings below must agree with its verdict on the very same
        // clip.
        EXPECT_EQ(Shell("CLIP paste -u 8 > /dev/null").status, test.damaged ? 3 : 0) << test.name;
        const Result list = Shell("CLIP list");
        EXPECT_EQ(list.status, 0) << test.name << ": " << list.errors;
        // Unit 8 is the only one in use, so its line must be the first of the output.
        EXPECT_EQ(list.out.find("  8  kept     damaged ") == 0, test.damaged) << test.name << ": " << list.out;
        EXPECT_EQ(list.out.find("the clip is damaged: ") != std::string::npos, test.damaged) << list.out;
        EXPECT_EQ(Shell("CLIP info -u 8").out.find("type: damaged\n") != std::string::npos, test.damaged) << test.name;
        EXPECT_EQ(Shell("CLIP list --json").out.find("\"type\": \"damaged\", ") != std::string::npos, test.damaged)
            << test.name;
    }
}

// The marks and overrides of bidirectional text would make what follows them
// (a file name, say) read backwards in the terminal.
TEST_F(ClipCli, ListInfoAndWatchShowNoBidirectionalControls)
{
    const char* const controls[] = {"\u061C", "\u200E", "\u200F", "\u202A", "\u202B", "\u202C",
                                    "\u202D", "\u202E", "\u2066", "\u2067", "\u2068", "\u2069"};
    // Puts an x after each control, so that every one of them stands between visible characters.
    std::string text = "name";
    for (const char* control : controls)
        text += std::string(control) + "x";
    home.WriteFile("text", text + "\nsecond line");
    // Unit 3 is for list and info, and unit 4 is copied while the watcher runs. The watcher is
    // stopped once the name has shown up in its output, and wait passes its exit status on.
    const Result result =
        Shell("CLIP copy -u 3 < '" + Path("text") + "' && " + StartWatch("-u 4 > '" + Path("watched") + "'") +
              "CLIP copy -u 4 < '" + Path("text") + "'; " + WaitUntil("grep -q name '" + Path("watched") + "'") +
              "kill -INT $watcher; wait $watcher");
    ASSERT_EQ(result.status, 0) << result.errors;
    const std::string shown[] = {Shell("CLIP list").out, Shell("CLIP list --json").out, Shell("CLIP info -u 3").out,
                                 ReadHostFile(Path("watched"))};
    for (const std::string& out : shown) {
        // Each control is expected as a blank in the output, so the first two leave "name x x".
        EXPECT_NE(out.find("name x x"), std::string::npos) << out;
        for (const char* control : controls)
            EXPECT_EQ(out.find(control), std::string::npos) << out;
    }
}

// Into a pipe or a file, list gives each first line whole (up to a limit that
// info shares), for a picker or a search; on a terminal it fits the width.
TEST_F(ClipCli, ListCutsLinesToTheTerminalOnly)
{
    // Characters and bytes differ on purpose: a cut that counted bytes would come out at another
    // place.
    const std::string word = "w\u00F6rd ";  // 5 characters, 6 bytes
    // 200 words make 1000 characters, far beyond what list and info show of a line.
    const std::string longer = [&] {
        std::string text;
        for (int count = 0; count < 200; ++count)
            text += word;
        return text;
    }();
    // The first text has 50 words, or 250 characters, and stays whole. In the second, 59 words and
    // two letters are 297 characters, which with the three dots fill the limit of 300.
    struct Case {
        const char* name;
        std::string text;
        std::string shown;  // the first line as list and info give it
    } cases[] = {
        {"a line longer than a terminal", longer.substr(0, 50 * word.size()), longer.substr(0, 50 * word.size())},
        {"a line beyond the limit", longer + "\nsecond",
         longer.substr(0, 59 * word.size()) + "w\u00F6..."},  // 297 characters and the mark
    };
    for (const Case& test : cases) {
        ASSERT_EQ(Shell("CLIP copy -u 3", test.text).status, 0) << test.name;
        // An inherited COLUMNS would cut the line even in a pipe, so it is removed. cat makes the
        // output a pipe.
        const Result piped = Shell("env -u COLUMNS CLIP list | cat");
        // The text ends the line, so the last bytes of the output are compared, one more than the
        // text for the newline.
        EXPECT_EQ(piped.out.substr(piped.out.size() - test.shown.size() - 1), test.shown + "\n") << test.name;
        const std::string info = Shell("CLIP info -u 3").out;
        EXPECT_NE(info.find("first line: " + test.shown + "\n"), std::string::npos) << test.name << ": " << info;
        // 80 columns leave 22 characters for the text after unit, place, type, size and time.
        const Result terminal = Shell("env -u COLUMNS script -qec \"stty cols 80; CLIP list\" /dev/null");
        EXPECT_EQ(terminal.status, 0) << terminal.errors;
        // Four words of 5 characters and the first two letters of the fifth make 22, and the mark
        // follows. script gives the program a terminal, which ends lines with a carriage return
        // and a newline.
        EXPECT_TRUE(terminal.out.ends_with(longer.substr(0, 4 * word.size()) + "w\u00F6...\r\n")) << terminal.out;
    }
}

TEST_F(ClipCli, TheVorbixWindowListsTheToolsClip)
{
    ASSERT_EQ(Shell("printf 'from the shell' | CLIP copy -u 6").status, 0);
    // Dumps the window, picks the first row of the clip list, dumps again and quits, answering the
    // question that follows.
    const std::string dump = WindowDump("dump\ngadget \"Clip List:\" 0\ndump\nmenu Quit\nanswer YES\n");
    EXPECT_NE(dump.find("  text \"Clip Type:\": \"FTXT\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("  number \"Clip #:\": 6"), std::string::npos) << dump;
    // The window shows the FORM's size: 12 for FTXT and the CHRS header, and the 14 characters.
    EXPECT_NE(dump.find("  text \"Clip Size (bytes):\": \"26\""), std::string::npos) << dump;
}

// A desktop copy's formats stored by type: the clip is the FTXT or ILBM
// made from them, info and list name them, paste -t gives each back byte
// for byte, and the window and ClipFuncs read the clip as before.
TEST_F(ClipCli, FormatsOfADesktopCopyAreStoredListedAndPastedByType)
{
    // The picture is read from the source tree, so VORBIX_TEST_SOURCE_DIR must be set for the test
    // to run.
    const std::string jpeg =
        ReadHostFile(std::string(std::getenv("VORBIX_TEST_SOURCE_DIR")) + "/cliplib/tests/fixtures/photo.jpg");
    home.WriteFile("photo.jpg", jpeg);
    // The markup and the script must vanish from the text made of it, while the stored format
    // keeps all 47 bytes.
    home.WriteFile("page.html", "<p>caf\xC3\xA9 <b>au</b> lait</p><script>x()</script>");
    // HTML comes from standard input and the photo from a file operand, which covers both ways
    // into CopyFormat.
    ASSERT_EQ(Shell("CLIP copy -t text/html -u 4 < '" + Path("page.html") + "'").status, 0);
    ASSERT_EQ(Shell("CLIP copy -t image/jpeg -u 5 '" + Path("photo.jpg") + "'").status, 0);
    struct Case {
        const char* command;
        int status;
        std::string out;  // the whole standard output, or for status 2 a part of the message
    };
    // Types that were not stored can be asked for too when they can be made from the clip, as
    // UTF8_STRING from the text and image/png from the picture. Where that is not possible the
    // message names what the unit does keep, and the status is that of an empty unit.
    const Case cases[] = {
        {"CLIP paste -u 4", 0, "caf\xC3\xA9 au lait"},
        {"CLIP paste -u 4 -t text/html", 0, ReadHostFile(Path("page.html"))},
        {"CLIP paste -u 4 --type UTF8_STRING", 0, "caf\xC3\xA9 au lait"},
        {"CLIP paste -u 4 -t image/png", 2, "no format image/png (it keeps text/html)"},
        {"CLIP paste -u 5 -t image/jpeg", 0, jpeg},
        {"CLIP paste -u 5 -t image/png | head -c 4 | tail -c 3", 0, "PNG"},
        {"CLIP paste -u 5 -t text/html", 2, "no format text/html (it keeps image/jpeg)"},
        {"CLIP info -u 4 | grep format:", 0, "format: text/html, 47 bytes\n"},
        {"CLIP info -u 5 | grep -e format: -e type:", 0,
         "type: picture\nformat: image/jpeg, " + std::to_string(jpeg.size()) + " bytes\n"},
        {"CLIP paste -u 9 -t text/html", 2, "empty"},
    };
    for (const Case& c : cases) {
        const Result result = Shell(c.command);
        EXPECT_EQ(result.status, c.status) << c.command << ": " << result.errors;
        // A result must match in full, since stored formats come back byte for byte; a message
        // only has to contain the given part.
        if (c.status == 0)
            EXPECT_TRUE(result.out == c.out) << c.command << ": " << result.out;
        else
            EXPECT_NE(result.errors.find(c.out), std::string::npos) << c.command << ": " << result.errors;
    }
    const Result json = Shell("CLIP list --json");
    EXPECT_NE(json.out.find("\"formats\": [\"text/html\"]"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"formats\": [\"image/jpeg\"]"), std::string::npos) << json.out;

    ASSERT_EQ(FTXTToFile(4, Path("text").c_str()), 0);
    // FTXTToFile gives the characters of the clip in ISO-8859-1, so é is the single byte E9 and
    // the tags are gone.
    EXPECT_EQ(ReadHostFile(Path("text")), "caf\xE9 au lait");
    // The window's Clip Type stays FTXT or ILBM; its status line tells a copy
    // of files and an HTML copy by their summary.
    ASSERT_EQ(
        Shell("printf 'file:///tmp/a%%20b.pdf\\r\\nfile:///tmp/c.png\\r\\n' | CLIP copy -t text/uri-list -u 6").status,
        0);
    // Three clips, in units 4, 5 and 6, fill rows 0 to 2 of the window's list; each is picked in
    // turn and dumped.
    std::string script;
    for (int row = 0; row < 3; ++row)
        script += "gadget \"Clip List:\" " + std::to_string(row) + "\ndump\n";
    const std::string dump = WindowDump(script + "menu Quit\nanswer YES\n");
    EXPECT_NE(dump.find("  number \"Clip #:\": 5\n  button \"_Update Clip List\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("  text \"Clip Type:\": \"ILBM\""), std::string::npos) << dump;
    // printf turns %%20 into %20, and the summary is expected to show it as the blank in "a
    // b.pdf".
    EXPECT_NE(dump.find("  text \"Status:\": \"" + std::string(clip::FileSign) + "  2 files: a b.pdf, c.png\""),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("  text \"Status:\": \"" + std::string(clip::HtmlMark) + "  caf\xC3\xA9 au lait\""),
              std::string::npos)
        << dump;
}

TEST_F(ClipCli, WatchPrintsOneLinePerChangeOfItsUnitUntilInterrupted)
{
    // The watcher runs in the background; the copies start once its inotify descriptor is open.
    const Result result =
        Shell(StartWatch("-u 5 > '" + Path("watched") + "'") +
              "printf 'five' | CLIP copy -u 5; printf 'six' | CLIP copy -u 6; CLIP clear -u 5; " +
              WaitUntil("[ $(wc -l < '" + Path("watched") + "') -ge 2 ]") + "kill -INT $watcher; wait $watcher");
    // This is the watcher's own exit status, handed on by wait: an interrupt is the normal way to
    // end.
    EXPECT_EQ(result.status, 0) << result.errors;
    const std::string watched = ReadHostFile(Path("watched"));
    EXPECT_NE(watched.find("  5  kept     text"), std::string::npos) << watched;
    // The text line and the cleared line must follow each other directly, with nothing for the
    // copy into unit 6 between them.
    EXPECT_NE(watched.find("five\n  5  cleared\n"), std::string::npos) << watched;
    EXPECT_EQ(watched.find("  6"), std::string::npos) << watched;
}

TEST_F(ClipCli, TheHistoryIsListedSelectedAndKept)
{
    // Starts a history of four units from unit 0, so units 0 to 3 move and unit 4 is the first to
    // keep its clip.
    ASSERT_TRUE(historytest::WriteHistory(0, 4));
    // Each copy goes to unit 0 and pushes the earlier ones up, which leaves gamma in 0, beta in 1
    // and alpha in 2.
    for (const char* text : {"alpha", "beta", "gamma"})
        ASSERT_EQ(Shell(std::string("printf ") + text + " | CLIP copy").status, 0);
    const Result list = Shell("COLUMNS=200 CLIP list");
    EXPECT_NE(list.out.find("  2  history  text"), std::string::npos) << list.out;
    EXPECT_NE(Shell("CLIP list --json").out.find("\"unit\": 1, \"place\": \"history\""), std::string::npos);

    // A line of list on standard input, as a picker such as fzf hands it on.
    const Result selected = Shell("CLIP list | grep alpha | CLIP select && CLIP paste");
    EXPECT_EQ(selected.status, 0) << selected.errors;
    EXPECT_EQ(selected.out, "alpha");
    // Selecting alpha took it out of unit 2 and put it in front; gamma and beta each moved up by
    // one, and no text is there twice.
    EXPECT_EQ(Shell("CLIP paste -u 1").out, "gamma");
    EXPECT_EQ(Shell("CLIP paste -u 2").out, "beta");

    const Result kept = Shell("CLIP keep 2");
    EXPECT_EQ(kept.status, 0) << kept.errors;
    // Beta goes from unit 2 to 4, the first free unit above the history, and only that number is
    // printed.
    EXPECT_EQ(kept.out, "4\n");
    EXPECT_NE(Shell("COLUMNS=200 CLIP list").out.find("  4  kept     text"), std::string::npos);

    const Result select = Shell("CLIP select 4 && CLIP paste && CLIP paste -u 4");
    // A kept clip is copied when selected, not moved: unit 0 and unit 4 both give beta.
    EXPECT_EQ(select.out, "betabeta") << select.errors;

    // These rely on the steps above. Unit 4 now holds beta, so the first free unit is 5, and keep
    // 4 is refused because 4 lies outside the history. The copy into unit 2 succeeds in spite of
    // its warning.
    struct Case {
        const char* command;
        int status;
        const char* says;  // on standard error
    } cases[] = {
        {"printf x | CLIP copy -u 2", 0,
         "unit 2 is in the history (units 0-3): the next copies move its clip up "
         "and drop it after unit 3; unit 5 is the first free unit that keeps it"},
        {"CLIP keep 4", 3, "unit 4 is not in the history (units 0-3)"},
        {"CLIP keep 1 -u 3", 3, "unit 3 is in the history"},
        {"CLIP keep", 1, "keep needs the unit"},
        {"CLIP select 9", 2, "unit 9 holds no clip"},
        {"CLIP select -u 1", 1, "does not go with select"},
        {"echo nonsense | CLIP select", 3, "not a line of vorbix-clip list: nonsense"},
        {"CLIP select < /dev/null", 3, "no line"},
    };
    for (const Case& test : cases) {
        const Result result = Shell(test.command);
        EXPECT_EQ(result.status, test.status) << test.command << ": " << result.errors;
        EXPECT_NE(result.errors.find(test.says), std::string::npos) << test.command << ": " << result.errors;
    }
}

TEST_F(ClipCli, ClearingTheHistoryLeavesKeptClipsAndClearingAllCountsThemFirst)
{
    ASSERT_TRUE(historytest::WriteHistory(0, 4));
    // Leaves b and a in units 0 and 1 of the history and two kept clips in 6 and 9. A failed
    // ASSERT leaves only this lambda, so the test would go on after it.
    const auto fill = [&] {
        ASSERT_EQ(Shell("printf a | CLIP copy && printf b | CLIP copy && printf k | CLIP copy -u 6 && "
                        "printf l | CLIP copy -u 9")
                      .status,
                  0);
    };
    fill();
    const Result history = Shell("CLIP clear --history && CLIP paste -u 6 && CLIP paste -u 9");
    EXPECT_EQ(history.status, 0) << history.errors;
    // Both pastes run only if the clearing succeeded, and their texts join to "kl".
    EXPECT_EQ(history.out, "kl");
    EXPECT_NE(history.errors.find("2 copies of the history removed; 2 kept clips stay"), std::string::npos)
        << history.errors;
    EXPECT_EQ(Shell("CLIP paste -u 0").status, 2);

    // Puts the two copies back and writes the kept clips again into the same units, so the counts
    // are two and two once more.
    fill();
    // Standard input is a file, so no question is asked and the command refuses at once.
    const Result refused = Shell("CLIP clear -u all");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.errors.find("clear -u all would remove 2 copies of the history and 2 kept clips; nothing was "
                                  "removed. Add --yes to remove them, or use clear --history"),
              std::string::npos)
        << refused.errors;
    // The refusal has to leave the clips where they were.
    EXPECT_EQ(Shell("CLIP paste -u 9").out, "l");
    const Result all = Shell("CLIP clear -u all --yes");
    EXPECT_EQ(all.status, 0);
    EXPECT_NE(all.errors.find("2 copies of the history and 2 kept clips removed"), std::string::npos) << all.errors;
    EXPECT_EQ(Shell("CLIP list").out, "");
    EXPECT_EQ(Shell("CLIP clear -u 3 --history").status, 1);
}

TEST_F(ClipCli, ADamagedSettingsIconIsSaidWithoutVerbose)
{
    // Plain text under the icon's name, as an editor would leave it, instead of an icon in its own
    // format.
    home.WriteFile("home/.config/vorbix/vorbix-bridge.info", "CLIPUNIT=0\nHISTORY=100\n");
    const Result result = Shell("printf one | CLIP copy && CLIP list");
    // A setting that cannot be read turns the history off but does not keep the copy or the
    // listing from working.
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.errors.find("PROGDIR:vorbix-bridge.info, the settings icon, does not read as an icon: it is "
                                 "damaged, or was edited as text; no history is kept"),
              std::string::npos)
        << result.errors;
}

TEST_F(ClipCli, ARangePastUnit255IsRefusedAndSaid)
{
    // Units 250 to 259 would be needed, four more than there are up to 255.
    ASSERT_TRUE(historytest::WriteHistory(250, 10));
    ASSERT_EQ(Shell("printf one | CLIP copy -u 250").status, 0);
    const Result result = Shell("printf two | CLIP copy -u 250");
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.errors.find("CLIPUNIT=250 with HISTORY=10 reaches past unit 255, so no history is kept"),
              std::string::npos)
        << result.errors;
    // Without a history the second copy replaces the first in unit 250, so nothing has moved up to
    // 251.
    EXPECT_EQ(Shell("CLIP paste -u 251").status, 2);
}

// A copy killed by the file size limit while it is staged moves no clip.
TEST_F(ClipCli, ACopyThatFailsMovesNothing)
{
    ASSERT_TRUE(historytest::WriteHistory(0, 4));
    // Two clips stand in the history, so that a move would be seen: it would put "old" in unit 1
    // and "older" in unit 2.
    ASSERT_EQ(Shell("printf old | CLIP copy && printf older | CLIP copy -u 1").status, 0);
    // A million bytes are far more than 64 blocks allow, and coming through a pipe their length is
    // not known in advance.
    const Result result = Shell("ulimit -f 64; head -c 1000000 /dev/zero | tr '\\0' x | CLIP copy");
    EXPECT_NE(result.status, 0);
    EXPECT_EQ(Shell("CLIP paste").out, "old");
    EXPECT_EQ(Shell("CLIP paste -u 1").out, "older");
    // Unit 2 is still empty, so the history did not make room for a clip that never arrived.
    EXPECT_EQ(Shell("CLIP paste -u 2").status, 2);
}

TEST_F(ClipCli, WatchPrintsOneLinePerCopyNotPerMovedUnit)
{
    ASSERT_TRUE(historytest::WriteHistory(0, 4));
    // Copied before the watcher starts, so this one must not get a line.
    ASSERT_EQ(Shell("printf first | CLIP copy").status, 0);
    // Each copy waits for its line; the last goes to a kept unit, so that its
    // line comes after every event of the copies before it.
    const std::string waitFor = WaitUntil("grep -q $word '" + Path("watched") + "'");
    // The loop waits for the line of each word before the next copy, since copies in quick
    // succession could be seen as one change.
    const Result result = Shell(
        StartWatch("> '" + Path("watched") + "'") + "for word in one two three; do printf $word | CLIP copy; " +
        waitFor + "done; word=end; printf end | CLIP copy -u 9; " + waitFor + "kill -INT $watcher; wait $watcher");
    EXPECT_EQ(result.status, 0) << result.errors;
    const std::string watched = ReadHostFile(Path("watched"));
    // One line each for one, two, three and end. By then three older clips have moved through
    // units 1 to 3, and none of those moves may add a line.
    EXPECT_EQ(std::count(watched.begin(), watched.end(), '\n'), 4) << watched;
    EXPECT_NE(watched.find("  0  history  text"), std::string::npos) << watched;
    EXPECT_NE(watched.find("three\n  9  kept"), std::string::npos) << watched;
}

// A unit read while the history moves its clips is seen before or after the
// move, never empty: watch and list run beside copies that follow each other
// without a pause.
TEST_F(ClipCli, AUnitIsNeverSeenEmptyWhileTheHistoryMovesIt)
{
    ASSERT_TRUE(historytest::WriteHistory(0, 4));
    // Fills all four units, so that any listing with fewer lines has caught a unit while it was
    // empty.
    ASSERT_EQ(Shell("for word in a b c d; do printf $word | CLIP copy; done").status, 0);
    // 60 copies run in the background while list runs again and again until the copier is gone. An
    // empty line from echo closes each listing, and the last copy, "end", tells when the watcher
    // has caught up.
    const Result result =
        Shell(StartWatch("-u 0 > '" + Path("watched") + "'") +
              "for i in $(seq 60); do printf \"copy $i\" | CLIP copy; done & copier=$!; "
              "while kill -0 $copier 2>/dev/null; do (CLIP list; echo) >> '" +
              Path("listed") +
              "'; done; wait $copier; "
              "printf end | CLIP copy; " +
              WaitUntil("grep -q end '" + Path("watched") + "'") + "kill -INT $watcher; wait $watcher");
    EXPECT_EQ(result.status, 0) << result.errors;
    const std::string watched = ReadHostFile(Path("watched"));
    // A unit caught empty in the middle of a move would have been reported as cleared.
    EXPECT_EQ(watched.find("cleared"), std::string::npos) << watched;
    EXPECT_NE(watched.find("end"), std::string::npos) << watched;
    // Each listing (ended by an empty line) shows the four units of the history.
    const std::string listed = ReadHostFile(Path("listed"));
    // Without any output the loop below would find nothing to check and pass.
    EXPECT_FALSE(listed.empty());
    std::size_t lines = 0;
    // A line with content is counted; an empty one has its end at its start and closes the
    // listing, after which the count begins again.
    for (std::size_t start = 0, end; (end = listed.find('\n', start)) != std::string::npos; start = end + 1) {
        if (end > start) {
            ++lines;
            continue;
        }
        // The message shows up to 400 bytes before the failing place, which covers the listing
        // that fell short.
        EXPECT_EQ(lines, 4u) << listed.substr(start > 400 ? start - 400 : 0, 400);
        lines = 0;
    }
}

TEST_F(ClipCli, WatchEndsWithSuccessOnEitherStopSignal)
{
    for (const char* signal : {"INT", "TERM"}) {
        const Result result = Shell(StartWatch("-u 5") + "kill -" + signal + " $watcher; wait $watcher");
        // Watch takes both signals through StopSignals and returns Success. A watcher killed by
        // the signal itself would give wait a status above 128.
        EXPECT_EQ(result.status, 0) << signal << ": " << result.errors;
    }
}

}  // namespace
