// End-to-end runs of the real vorbix program on the headless display: each
// test gives it a home of its own (XDG folders, clip directory, T:), an
// icon with its settings, and a script of input, and then checks what it
// showed, what it ran and what it left on disk.
#include <platform/icon.h>

#include "test_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Runs the built program as a child process and judges it from outside. The fixture lays out a
// temporary tree, and a test puts clips and an icon into it. Start then writes the input script,
// forks, executes the program with a controlled environment and collects its exit code, window
// dump and error output in a ProgramRun. Viewers and editors are replaced through the icon by
// shell scripts that log their calls under out. Clips, icon and log stay in the tree between
// starts of one test, so a second start sees what the first one left.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace testbytes;

// Replaces an existing file. The stream is a temporary, so the file is flushed and closed when the
// statement ends and can be executed or read by a child at once.
void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A final line feed adds no empty entry, and empty text gives no lines at all.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// What one finished run left behind. The methods search the dump text, which may hold several
// dumps in script order, so their results depend on where the script asked for one.
struct ProgramRun {
    int exitCode = -1;
    std::string dump;
    std::string errors;

    // The titles of the requesters shown, in order.
    std::vector<std::string> Requesters() const
    {
        std::vector<std::string> titles;
        // The opening text is 11 characters and the closing quote is 1 more. For a title Abc the
        // line has 15 characters, and 15 - 12 leaves the 3 of the title.
        for (const std::string& line : Lines(dump))
            if (line.rfind("requester \"", 0) == 0)
                titles.push_back(line.substr(11, line.size() - 12));
        return titles;
    }
    // The last value a gadget line ("  text \"Status:\": ") showed.
    std::string LastShown(const std::string& prefix) const
    {
        // Later matches overwrite earlier ones, and no match gives an empty string. The rest of
        // the line is returned untouched, so text gadgets keep their quotes while numbers have
        // none, and expected values must be written accordingly.
        std::string value;
        for (const std::string& line : Lines(dump))
            if (line.rfind(prefix, 0) == 0)
                value = line.substr(prefix.size());
        return value;
    }
    // The non-empty rows of a list view in the last dump of the window.
    std::vector<std::string> LastRows(const std::string& listView) const
    {
        // Works as a small state machine: the heading of the wanted list opens it, lines indented
        // by four blanks are its rows, and anything else closes it.
        std::vector<std::string> rows;
        bool inside = false;
        for (const std::string& line : Lines(dump)) {
            if (line.rfind("  list view \"" + listView + "\"", 0) == 0) {
                inside = true;
                // Forgets the rows of an earlier dump, so that the last one wins.
                rows.clear();
            } else if (inside && line.rfind("    ", 0) == 0) {
                // For a row of four blanks and "17" the quote is at 4 and the length is 8, so 8 -
                // 4 - 2 takes the 2 characters between the quotes.
                const std::size_t quote = line.find('"');
                rows.push_back(line.substr(quote + 1, line.size() - quote - 2));
            } else {
                inside = false;
            }
        }
        return rows;
    }
};

// Gives each test a directory tree of its own, made in the constructor and removed in the
// destructor. Clips and icon must be in place before Start, because the program reads them as it
// comes up.
class VorbixEndToEnd : public ::testing::Test {
protected:
    VorbixEndToEnd()
    {
        // mkdtemp overwrites the six X characters in the string's own buffer, so pattern holds the
        // real name afterwards.
        std::string pattern = (fs::temp_directory_path() / "vorbix-e2e-XXXXXX").string();
        root = mkdtemp(pattern.data()) ? pattern : std::string();
        for (const char* folder :
             {"home/.config/vorbix", "home/.local/share/vorbix/clips", "run", "t", "bin", "out", "elsewhere"})
            fs::create_directories(root / folder);
        // The XDG rules ask for a runtime directory that its owner alone can access.
        fs::permissions(root / "run", fs::perms::owner_all);
        for (const char* role : {"textviewer", "texteditor", "imageviewer", "imageeditor", "helpviewer"})
            WriteRecorder(role);
    }
    ~VorbixEndToEnd() override
    {
        // The overload with an error code does not throw, and an exception leaving a destructor
        // would end the whole test program.
        std::error_code error;
        fs::remove_all(root, error);
    }

    fs::path ClipsDir() const { return root / "home/.local/share/vorbix/clips"; }
    fs::path ProgramHome() const { return root / "home/.config/vorbix"; }
    fs::path Out(const std::string& name) const { return root / "out" / name; }

    // A command of the settings that notes its name and arguments in
    // out/runs and keeps a copy of its first argument's file.
    void WriteRecorder(const std::string& role) const
    {
        const fs::path script = root / "bin" / role;
        // The copy is needed because the program deletes its temporary file before the test can
        // look. The explicit exit 0 matters too: if the first argument is no file, the test in
        // brackets fails, and without the exit that failure would become the script's status and
        // look like a tool that could not run.
        WriteFile(script, "#!/bin/sh\necho \"" + role + " $*\" >> '" + Out("runs").string() +
                              "'\n[ -f \"$1\" ] && cp \"$1\" '" + Out(role).string() + "'\nexit 0\n");
        fs::permissions(script, fs::perms::owner_all);
    }
    std::string Recorder(const std::string& role) const { return (root / "bin" / role).string(); }
    // The roles of the commands run, in order.
    std::vector<std::string> CommandsRun() const
    {
        // The log line is the role followed by the arguments, so the part before the first blank
        // is the role. Cases that expect no command rely on an absent log reading as empty.
        std::vector<std::string> roles;
        for (const std::string& line : Lines(ReadHostFile(Out("runs"))))
            roles.push_back(line.substr(0, line.find(' ')));
        return roles;
    }

    // The program's icon with these tool types.
    void WriteProgramIcon(std::vector<std::string> entries) const
    {
        // Tool types are writable C strings in an array ended by a null pointer. The array points
        // into entries, which must therefore stay unchanged until the icon is written.
        std::vector<STRPTR> array;
        for (std::string& entry : entries)
            array.push_back(entry.data());
        array.push_back(nullptr);
        struct DiskObject* icon = GetDefDiskObject(WBTOOL);
        ASSERT_NE(icon, nullptr);
        // The icon borrows the array just for the write. Its own pointer has to be back before
        // FreeDiskObject, which would otherwise be handed memory the icon library did not
        // allocate.
        STRPTR* own = icon->do_ToolTypes;
        icon->do_ToolTypes = array.data();
        ASSERT_TRUE(PutDiskObject((ProgramHome() / "vorbix").c_str(), icon));
        icon->do_ToolTypes = own;
        FreeDiskObject(icon);
    }
    // Settings that run the recorders instead of real viewers and editors.
    void WriteRecordingIcon() const
    {
        WriteProgramIcon({"TEXTVIEWER=" + Recorder("textviewer"), "TEXTEDITOR=" + Recorder("texteditor"),
                          "IMAGEVIEWER=" + Recorder("imageviewer"), "IMAGEEDITOR=" + Recorder("imageeditor"),
                          "HELPVIEWER=" + Recorder("helpviewer"), "HELPFILE=" + (root / "help.guide").string()});
    }
    std::vector<std::string> IconToolTypes() const
    {
        std::vector<std::string> entries;
        struct DiskObject* icon = GetDiskObject((ProgramHome() / "vorbix").c_str());
        // An icon that is missing or has no tool types gives an empty list, so a comparison fails
        // cleanly instead of following a null pointer.
        for (int i = 0; icon && icon->do_ToolTypes && icon->do_ToolTypes[i]; ++i)
            entries.emplace_back(icon->do_ToolTypes[i]);
        FreeDiskObject(icon);
        return entries;
    }

    // Runs vorbix, started by its bare name in directory, with the script;
    // extra holds more NAME=value environment entries.
    ProgramRun Start(const std::string& script, const std::vector<std::string>& extra = {},
                     const fs::path& directory = {}) const
    {
        WriteFile(root / "script", script);
        const fs::path dump = root / "dump";
        const fs::path errors = root / "errors";
        // A run that ends before dumping would otherwise be judged by the dump of the previous
        // run.
        fs::remove(dump);
        std::vector<std::string> environment = Environment(extra);
        // The pointers refer to the strings in environment, which has to outlive the fork.
        // Building the array beforehand also leaves the child little to do before execve.
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        const std::string binary = Binary();
        const std::string cwd = directory.empty() ? root.string() : directory.string();
        const pid_t child = fork();
        if (child == 0) {
            // Errors go to a file for the test to examine, and standard output is dropped so that
            // it does not mix with the test report.
            std::freopen(errors.c_str(), "w", stderr);
            std::freopen("/dev/null", "w", stdout);
            // The codes follow the shell's habit, 126 and 127 for a command that could not be
            // started. _exit is used because a plain exit would run the test program's exit
            // handlers and flush its buffered output a second time.
            if (chdir(cwd.c_str()) != 0)
                _exit(126);
            // The program sees a bare name without a directory, as after a search of PATH, so it
            // cannot derive its home from argv[0]. The real path goes to execve alone.
            char name[] = "vorbix";
            char* argv[] = {name, nullptr};
            execve(binary.c_str(), argv, envp.data());
            _exit(127);
        }
        ProgramRun run;
        int status = 0;
        // A signal can interrupt the wait without the child having ended, so EINTR means try
        // again.
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        // Death by a signal is reported as 128 plus its number, for example 139 for signal 11, so
        // a crash cannot pass for a normal exit with 0.
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        run.dump = ReadHostFile(dump);
        run.errors = ReadHostFile(errors);
        return run;
    }

    // Without VORBIX_BINARY_DIR the build is looked for in the current directory.
    static std::string Binary()
    {
        const char* build = std::getenv("VORBIX_BINARY_DIR");
        return std::string(build ? build : ".") + "/vorbix/vorbix";
    }

    // Builds the child's environment in three layers: the inherited entries minus those that could
    // influence the program, then the fixture's own, then extra.
    std::vector<std::string> Environment(const std::vector<std::string>& extra) const
    {
        const std::vector<std::string> own = {
            "HOME=" + (root / "home").string(),
            "XDG_CONFIG_HOME=" + (root / "home/.config").string(),
            "XDG_DATA_HOME=" + (root / "home/.local/share").string(),
            "XDG_RUNTIME_DIR=" + (root / "run").string(),
            "VORBIX_ASSIGN_T=" + (root / "t").string(),
            "VORBIX_DISPLAY=headless",
            "VORBIX_SCRIPT=" + (root / "script").string(),
            "VORBIX_DUMP=" + (root / "dump").string(),
            "LANGUAGE=english",
        };
        std::vector<std::string> environment;
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            const std::string name = text.substr(0, text.find('='));
            // Removes the caller's display, language and folder settings. A German desktop would
            // otherwise change the menu names the scripts use, and the caller's XDG folders would
            // expose real clips.
            if (name.rfind("VORBIX_", 0) == 0 || name.rfind("XDG_", 0) == 0 || name == "HOME" || name == "LANGUAGE" ||
                name == "LANG" || name == "LC_ALL" || name == "LC_MESSAGES" || name == "DISPLAY")
                continue;
            environment.push_back(text);
        }
        // An extra entry replaces an own one of the same name.
        for (const std::string& entry : own) {
            // The equals sign is kept in the name so that a shorter name cannot match a longer
            // one: LANG= is no prefix of LANGUAGE=english.
            const std::string name = entry.substr(0, entry.find('=') + 1);
            const bool replaced = std::any_of(extra.begin(), extra.end(),
                                              [&](const std::string& other) { return other.rfind(name, 0) == 0; });
            if (!replaced)
                environment.push_back(entry);
        }
        // An entry with an empty value counts as a replacement as well. VORBIX_DISPLAY= thus
        // displaces headless instead of standing beside it.
        environment.insert(environment.end(), extra.begin(), extra.end());
        return environment;
    }

    fs::path root;
};

// Ends a script by quitting and confirming. The confirmation is itself a requester, which is why
// the expected lists of the English runs close with User SANITY CHECK:.
const char QuitYes[] = "menu Quit\nanswer YES\n";

TEST_F(VorbixEndToEnd, AnEmptyClipDirectoryStartsWithTheDefaultsAndAnIcon)
{
    const ProgramRun run = Start(std::string("dump\n") + QuitYes);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // Nobody clicked an empty row, and an empty unit 0 is nothing to report.
    EXPECT_EQ(run.Requesters(), std::vector<std::string>{"User SANITY CHECK:"});
    EXPECT_EQ(run.LastShown("  text \"Status:\": "), "\"Waiting for User input.\"");
    EXPECT_TRUE(run.LastRows("Clip List:").empty());
    // The order is part of the check. Other tests address rows by position, for instance row 2 for
    // TEXTVIEWER.
    const std::vector<std::string> defaults = {
        "CLIPPATH=CLIPS:",       "TEXTEDITOR=C:Ed",     "TEXTVIEWER=MultiView",  "IMAGEEDITOR=PPaint:PPaint",
        "IMAGEVIEWER=MultiView", "PROGRAMPATH=Vorbix:", "HELPFILE=Vorbix.guide", "HELPVIEWER=MultiView"};
    EXPECT_EQ(run.LastRows("Tool Types:"), defaults);
    // The first start gave the program's home its icon, which now holds them.
    EXPECT_EQ(IconToolTypes(), defaults);
}

TEST_F(VorbixEndToEnd, AFilledClipDirectoryListsItsClipsAndARowClickChoosesOne)
{
    WriteFile(ClipsDir() / "3", TextClip("three"));
    WriteFile(ClipsDir() / "17", TextClip("seventeen!"));
    WriteFile(ClipsDir() / "200", TextClip("x"));
    const ProgramRun run = Start(std::string("dump\ngadget \"Clip List:\" 1\ndump\n") + QuitYes);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    std::vector<std::string> rows = run.LastRows("Clip List:");
    ASSERT_EQ(rows.size(), 3u);
    // Whichever clip is in row 1 is taken as the expected one, so this test does not depend on the
    // list's order; sorting the rows as text gives 17, 200, 3 for the same reason.
    const std::string clicked = rows[1];
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"17", "200", "3"}));
    EXPECT_EQ(run.LastShown("  number \"Clip #:\": "), clicked);
    EXPECT_EQ(run.LastShown("  text \"Clip Type:\": "), "\"FTXT\"");
    // The size shown is the FORM's size field, without the 8 bytes of identifier and size before
    // it. For three that is 4 for FTXT, 8 for the chunk header, 5 for the text and 1 pad byte,
    // together 18. The even seventeen! needs no pad and gives 22, and x gives 14.
    const std::string size = clicked == "3" ? "18" : clicked == "17" ? "22" : "14";
    EXPECT_EQ(run.LastShown("  text \"Clip Size (bytes):\": "), "\"" + size + "\"");
    EXPECT_EQ(run.Requesters(), std::vector<std::string>{"User SANITY CHECK:"});
}

TEST_F(VorbixEndToEnd, TheClipListShowsTheUnitsInNumberOrder)
{
    // Written out of order and with different digit counts, so that sorting as text, which puts
    // 100 before 17, would fail.
    for (const char* unit : {"200", "3", "17", "0", "9", "100", "21"})
        WriteFile(ClipsDir() / unit, TextClip(unit));
    const ProgramRun run = Start(std::string("dump\n") + QuitYes);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.LastRows("Clip List:"), (std::vector<std::string>{"0", "3", "9", "17", "21", "100", "200"}));
    // No row was clicked, so unit 0 is the clip shown right after the start.
    EXPECT_EQ(run.LastShown("  number \"Clip #:\": "), "0");
}

// One start of the program. The lists hold what the input itself causes, and the closing quit
// requester is added by the loop.
struct InputCase {
    const char* script;  // input and the answers it needs
    std::vector<std::string> requesters;
    std::vector<std::string> commands;
};

// Every key of the key table, the Help key and every menu item, on a start
// whose current clip is text clip 5.
TEST_F(VorbixEndToEnd, EveryKeyAndMenuItemRunsItsOperation)
{
    // A requester left without its answer would take the wrong line of the script, so each entry
    // carries all the answers it causes. Cases for quitting answer NO, which must keep the program
    // alive for the quit that follows. The key z has no operation and shows that an unknown key
    // does nothing.
    const InputCase cases[] = {
        {"key v", {}, {"textviewer"}},
        {"key V", {}, {"textviewer"}},
        {"key m\ntype \"Clip _Number\" 7\nanswer TEXT", {"Help me, User:"}, {"texteditor"}},
        {"key M\ntype \"Clip _Number\" 7\nanswer IMAGE", {"Help me, User:"}, {"imageeditor"}},
        {"key l\nanswer ABORT", {"Help me, User:"}, {}},
        {"key L\nanswer \"VIEW CLIP\"", {"Help me, User:"}, {"textviewer"}},
        {"key s\ntype \"Clip _Number\" 5\nfile cancel", {}, {}},
        {"key S\ntype \"Clip _Number\" 5\nfile cancel", {}, {}},
        {"key i\nanswer OKAY", {"About the program..."}, {}},
        {"key I\nanswer OKAY", {"About the program..."}, {}},
        {"key h", {}, {"helpviewer"}},
        {"key H", {}, {"helpviewer"}},
        {"rawkey help", {}, {"helpviewer"}},
        {"key q\nanswer NO", {"User SANITY CHECK:"}, {}},
        {"key Q\nanswer NO", {"User SANITY CHECK:"}, {}},
        {"key z", {}, {}},
        {"menu Load...\nanswer \"EDIT CLIP\"", {"Help me, User:"}, {"texteditor"}},
        {"menu Save\ntype \"Clip _Number\" 5\nfile cancel", {}, {}},
        {"menu \"Edit Text...\"\nanswer ABORT", {"Help me, User:"}, {"texteditor"}},
        {"menu \"Edit Image...\"\nanswer ABORT", {"Help me, User:"}, {"imageeditor"}},
        {"menu About..\nanswer OKAY", {"About the program..."}, {}},
        {"menu Help...", {}, {"helpviewer"}},
        {"menu Quit\nanswer NO", {"User SANITY CHECK:"}, {}},
        {"close\nanswer NO", {"User SANITY CHECK:"}, {}},
    };
    // Icon and clip are written once and carry over from case to case. A case that changed unit 5
    // would also change what the later ones start with.
    WriteRecordingIcon();
    WriteFile(ClipsDir() / "5", TextClip("clip five"));
    for (const InputCase& c : cases) {
        // The recorders append, so without this the commands of earlier cases would be counted
        // again.
        fs::remove(Out("runs"));
        const ProgramRun run = Start(std::string(c.script) + "\n" + QuitYes);
        ASSERT_EQ(run.exitCode, 0) << c.script << "\n" << run.errors << run.dump;
        std::vector<std::string> requesters = c.requesters;
        requesters.push_back("User SANITY CHECK:");
        EXPECT_EQ(run.Requesters(), requesters) << c.script;
        EXPECT_EQ(CommandsRun(), c.commands) << c.script;
        EXPECT_TRUE(fs::is_empty(root / "t")) << c.script << ": the temporary file is deleted at the end";
    }
}

// "Load..." of a plain text file converts it into a text clip, which VIEW
// CLIP hands to the viewer in the temporary file.
TEST_F(VorbixEndToEnd, LoadingAPlainTextFileAndViewingTheClip)
{
    WriteRecordingIcon();
    const std::string text = "Plain text,\nloaded the ASCII way.\n";
    // The bytes lack an IFF header, which is what raises the Filing PROBLEM: requester that offers
    // the ASCII method.
    WriteFile(ClipsDir() / "9", text);
    const ProgramRun run =
        Start(std::string("menu Load...\nanswer \"USE ASCII METHOD\"\nanswer \"VIEW CLIP\"\ndump\n") + QuitYes);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.Requesters(), (std::vector<std::string>{"Filing PROBLEM:", "Help me, User:", "User SANITY CHECK:"}));
    EXPECT_EQ(CommandsRun(), std::vector<std::string>{"textviewer"});
    // This is the recorder's copy, taken while the viewer ran. The next check shows that the clip
    // file itself was converted too.
    EXPECT_EQ(ReadHostFile(Out("textviewer")), TextClip(text));
    EXPECT_EQ(ReadHostFile(ClipsDir() / "9"), TextClip(text));
    EXPECT_EQ(run.LastShown("  text \"Status:\": "), "\"Waiting for User input.\"");
    EXPECT_TRUE(fs::is_empty(root / "t"));
}

TEST_F(VorbixEndToEnd, SavingAClipToAFile)
{
    WriteFile(ClipsDir() / "4", TextClip("saved clip"));
    const fs::path target = root / "elsewhere/saved.iff";
    // The dump stands between the save and the quit, so the last status it shows is the one left
    // by the save.
    const ProgramRun run =
        Start("menu Save\ntype \"Clip _Number\" 4\nfile " + target.string() + "\nanswer YES\ndump\n" + QuitYes);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(ReadHostFile(target), TextClip("saved clip"));
    EXPECT_EQ(run.LastShown("  text \"Status:\": "), "\"Clip written to file!\"");
}

TEST_F(VorbixEndToEnd, DeletingAClip)
{
    WriteFile(ClipsDir() / "12", TextClip("twelve"));
    WriteFile(ClipsDir() / "13", TextClip("thirteen"));
    // The script has to name a row by number before the program starts, so a first run finds out
    // where clip 13 is listed.
    const ProgramRun first = Start(std::string("dump\n") + QuitYes);
    const std::vector<std::string> rows = first.LastRows("Clip List:");
    ASSERT_EQ(rows.size(), 2u);
    const int row = rows[0] == "13" ? 0 : 1;

    // Deletion is refused once and then confirmed. Clip 12 must survive, and the dump must name
    // CLIPS:13 in the question, which shows that the click and not the initial selection decided.
    const ProgramRun run =
        Start("gadget \"Clip List:\" " + std::to_string(row) +
              "\ngadget \"Delete Clip\"\nanswer NO\ngadget \"Delete Clip\"\nanswer YES\ndump\n" + QuitYes);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_FALSE(fs::exists(ClipsDir() / "13"));
    EXPECT_TRUE(fs::exists(ClipsDir() / "12"));
    EXPECT_EQ(run.LastRows("Clip List:"), std::vector<std::string>{"12"});
    EXPECT_NE(run.dump.find("Are you sure you want CLIPS:13 DELETED?"), std::string::npos);
}

// An edited tool type is written to the icon at quit and is there on the
// next start, also when that start is by bare name from another directory.
TEST_F(VorbixEndToEnd, AnEditedToolTypeSurvivesTheNextStart)
{
    WriteFile(ClipsDir() / "1", TextClip("one"));
    const ProgramRun edit = Start(std::string("gadget \"Tool Types:\" 2\ntype #6 TEXTVIEWER=Work:Viewer\n") + QuitYes);
    ASSERT_EQ(edit.exitCode, 0) << edit.errors;
    // at throws on a list that is too short, which fails the test instead of reading past the end.
    EXPECT_EQ(IconToolTypes().at(2), "TEXTVIEWER=Work:Viewer");

    // Starting elsewhere shows that the icon is found through the program's home. A lookup
    // relative to the current directory would give the defaults or leave a vorbix.info there.
    const ProgramRun next = Start(std::string("dump\n") + QuitYes, {}, root / "elsewhere");
    ASSERT_EQ(next.exitCode, 0) << next.errors;
    EXPECT_EQ(next.LastRows("Tool Types:").at(2), "TEXTVIEWER=Work:Viewer");
    EXPECT_FALSE(fs::exists(root / "elsewhere/vorbix.info"));
    EXPECT_EQ(next.Requesters(), std::vector<std::string>{"User SANITY CHECK:"});
}

TEST_F(VorbixEndToEnd, QuittingWithNoKeepsRunning)
{
    WriteFile(ClipsDir() / "1", TextClip("one"));
    // Both ways to quit are refused, and the About requester in between proves that input is still
    // handled afterwards.
    const ProgramRun run = Start("menu Quit\nanswer NO\nclose\nanswer NO\nkey i\nanswer OKAY\n" + std::string(QuitYes));
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.Requesters(), (std::vector<std::string>{"User SANITY CHECK:", "User SANITY CHECK:",
                                                          "About the program...", "User SANITY CHECK:"}));
}

// A German catalog: an icon with the German keys and one with the English
// keys both give their settings, and the German keys are written back.
TEST_F(VorbixEndToEnd, TranslatedAndEnglishIconsBothLoad)
{
    // The catalogs are an optional part of the build. Without them the German menu names in the
    // script would not exist.
    const char* build = std::getenv("VORBIX_BINARY_DIR");
    if (!fs::exists(std::string(build ? build : ".") + "/share/vorbix/Catalogs/deutsch/Vorbix.catalog"))
        GTEST_SKIP() << "the catalogs are not built";
    WriteFile(ClipsDir() / "1", TextClip("one"));
    const std::pair<std::string, std::string> icons[] = {{"CLIPPATH=Work:English", "Work:English"},
                                                         {"CLIPPFAD=Work:Deutsch", "Work:Deutsch"}};
    for (const auto& [entry, value] : icons) {
        // Each round replaces the icon with one that has a single entry, so what the previous
        // round wrote back cannot supply the value.
        WriteProgramIcon({entry});
        // QuitYes cannot be used here, since menu titles and answers are matched in the program's
        // language.
        const ProgramRun run = Start("answer 0\ndump\nmenu Beenden\nanswer JA\n", {"LANGUAGE=deutsch"});
        ASSERT_EQ(run.exitCode, 0) << run.errors << run.dump;
        EXPECT_EQ(run.LastRows("Merkmale:").at(0), "CLIPPFAD=" + value) << entry;
        EXPECT_EQ(IconToolTypes().at(0), "CLIPPFAD=" + value) << entry;
    }
}

TEST_F(VorbixEndToEnd, WithoutADisplayItSaysSoAndEndsWithTheScreenCode)
{
    // Environment drops DISPLAY, and the empty entry replaces headless, so no display is left to
    // open.
    const ProgramRun run = Start("", {"VORBIX_DISPLAY="});
    // An exit status keeps its low 8 bits, so the program's 320 arrives as 320 - 256 = 64.
    EXPECT_EQ(run.exitCode, 320 & 0xFF);
    EXPECT_NE(run.errors.find("no display could be reached"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("VORBIX_DISPLAY=headless"), std::string::npos);
    // The run must end before it writes any settings, whereas a normal first start creates the
    // icon.
    EXPECT_FALSE(fs::exists(ProgramHome() / "vorbix.info"));
}

// Every program answers --help and --version on standard output with
// status 0, without a window, the version in one form; a program this build
// did not make is skipped.
TEST_F(VorbixEndToEnd, HelpAndVersionAnswerWithoutAWindow)
{
    const char* build = std::getenv("VORBIX_BINARY_DIR");
    const std::string top = build ? build : ".";
    struct Case {
        std::string program;
        const char* version;
    };
    const Case cases[] = {
        {Binary(), "vorbix 2.0\n"},
        {top + "/tools/view/vorbix-view", "vorbix-view 2.0\n"},
        {top + "/tools/ed/vorbix-ed", "vorbix-ed 2.0\n"},
        {top + "/tools/clip/vorbix-clip", "vorbix-clip 2.0\n"},
        {top + "/tools/bridge/vorbix-bridge", "vorbix-bridge 2.0\n"},
        {top + "/tools/pick/vorbix-pick", "vorbix-pick 2.0\n"},
    };
    for (const Case& c : cases) {
        // A program that is absent or not executable is passed over without failing the test.
        if (access(c.program.c_str(), X_OK) != 0)
            continue;
        for (const char* option : {"--help", "--version"}) {
            SCOPED_TRACE(c.program + " " + option);
            const std::string command =
                c.program + " " + option + " > '" + Out("answer").string() + "' 2> '" + Out("errors").string() + "'";
            // This goes through the shell with the test's own environment and not through
            // Environment, so DISPLAY has to be removed here. A result of 0 means a normal exit
            // with status 0.
            EXPECT_EQ(std::system(("env -u DISPLAY VORBIX_DISPLAY= " + command).c_str()), 0);
            const std::string answer = ReadHostFile(Out("answer"));
            // Leaving out the first letter accepts both Usage: and usage:.
            if (std::string(option) == "--help")
                EXPECT_NE(answer.find("sage: "), std::string::npos) << answer;
            else
                EXPECT_EQ(answer, c.version);
            // Both options must answer on standard output alone, so that a script can capture the
            // text.
            EXPECT_EQ(ReadHostFile(Out("errors")), "");
        }
    }
    // The program's own version string stays in its binary, where the
    // version command of the original system finds it.
    EXPECT_NE(ReadHostFile(fs::path(Binary())).find("$VER: VorbixPPC 2.0 ("), std::string::npos);
}

}  // namespace
