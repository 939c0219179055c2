// The shell runner: AmigaDOS command-line items, command resolution, and real
// runs in which no argument text can make anything else run.
#include "../src/dos/command_line.h"
#include "../src/dos/commands.h"
#include "dos_environment.h"
#include "platform/dos.h"
#include "platform/testing.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::CommandKind;

// Reduces the items to their texts so that a whole line can be compared at once; the quoted flag
// is checked separately.
std::vector<std::string> Texts(const platform::CommandLine& line)
{
    std::vector<std::string> texts;
    for (const auto& item : line.items)
        texts.push_back(item.text);
    return texts;
}

TEST(DosCommandLine, ItemsFollowAmigaDosQuoting)
{
    // Inside quotes a star escapes: *" is a quote, *n a newline, *e or *E the escape character,
    // and before another character it just drops out, so *x gives x. Outside quotes a star is
    // plain text, as is a quote in the middle of an item. A closing quote ends its item even with
    // no space after it. A semicolon starts a comment only where an item would start, so x;y stays
    // whole. The text after \x1b is a separate literal because the e would otherwise be read as a
    // hex digit.
    struct Case {
        const char* line;
        std::vector<std::string> items;
        LONG error;
    } cases[] = {
        {"MultiView \"CLIPS:My Clip\"", {"MultiView", "CLIPS:My Clip"}, 0},
        {"delete T:VorbixTempFile QUIET\n", {"delete", "T:VorbixTempFile", "QUIET"}, 0},
        {"  Ed\t\"a*\"b*nc**d*Ee*x\"  ",
         {"Ed", "a\"b\nc*d\x1b"
                "ex"},
         0},
        {"cmd a\"b c*\"", {"cmd", "a\"b", "c*\""}, 0},
        {"cmd \"a\"b", {"cmd", "a", "b"}, 0},
        {"cmd \"one\ntwo\"", {"cmd", "one\ntwo"}, 0},
        {"cmd x;y ; comment \"", {"cmd", "x;y"}, 0},
        {"cmd $(id) `id` 'q'", {"cmd", "$(id)", "`id`", "'q'"}, 0},
        {"cmd a\n  \n", {"cmd", "a"}, 0},
        {"", {}, 0},
        {"cmd \"open", {"cmd"}, ERROR_UNMATCHED_QUOTES},
        {"cmd \"star at end*\"", {"cmd"}, ERROR_UNMATCHED_QUOTES},
        {"cmd a\nrm -rf x", {"cmd", "a"}, ERROR_TOO_MANY_ARGS},
        {"cmd ; note\nrm x", {"cmd"}, ERROR_TOO_MANY_ARGS},
    };
    for (const Case& c : cases) {
        platform::CommandLine line = platform::SplitCommandLine(c.line);
        EXPECT_EQ(line.error, c.error) << c.line;
        // An unquoted newline ends the command. Blanks may follow it, but further text is an
        // error, so a second command cannot ride along. For a refused line the error code is what
        // counts, and the items are not compared.
        if (!c.error) {
            EXPECT_EQ(Texts(line), c.items) << c.line;
        }
    }
    // The text of both items is the same, so the flag is what lets a command tell a file called
    // QUIET from the keyword.
    EXPECT_TRUE(platform::SplitCommandLine("x \"QUIET\"").items[1].quoted);
    EXPECT_FALSE(platform::SplitCommandLine("x QUIET").items[1].quoted);
}

// A scratch tree with a build folder holding our viewer, a bin folder on the
// search path, and an assign for clips.
class DosCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeProgram("build/tools/view/vorbix-view");
        MakeProgram("bin/hostprog");
        MakeProgram("bin/grafx2");
        MakeProgram("Tools/amigaprog");
        // Written without the chmod that MakeProgram does, so it lies on the search path but must
        // not count as a program.
        home.WriteFile("bin/notexec", "data");
        assigns.set("CLIPS", {{"/data/clips"}, true});
        assigns.set("Tools", {{home.Path("Tools")}, false});
        aliases = platform::DefaultAliases();
        // The context points at the tables rather than holding copies, so a test can change the
        // aliases after this and Resolve sees the change. The search path starts with an entry
        // that is not absolute, and programs must still be found through the second one.
        context = {&assigns, &aliases, "/current", "relative:" + home.Path("bin"), home.Path("build/vorbix")};
    }

    // The execute permission is what makes the file count as a program. These tests resolve
    // commands without running them.
    void MakeProgram(const std::string& relative)
    {
        home.WriteFile(relative, "#!/bin/sh\n");
        chmod(home.Path(relative).c_str(), 0755);
    }

    platform::ResolvedCommand Resolve(const char* line)
    {
        return platform::ResolveCommand(platform::SplitCommandLine(line).items, context);
    }

    dostest::ScratchHome home;
    platform::AssignTable assigns;
    platform::AliasTable aliases;
    platform::CommandContext context;
};

TEST_F(DosCommands, ResolvesBuiltinsAliasesToolsAndPrograms)
{
    std::string view = home.Path("build/tools/view/vorbix-view");
    // Aliases and built-ins are recognised by the last part of the name, so
    // SYS:Utilities/MultiView and C:DELETE work like the bare words. For a program, an argument
    // that starts with a known assign becomes a host path, while Unknown:x, a web address, :root
    // and -o=CLIPS:1 pass through untouched. A built-in gets its arguments as typed, because it
    // resolves them itself. A command that is not found keeps the name its alias led to, as
    // vorbix-ed does.
    struct Case {
        std::string line;
        CommandKind kind;
        std::vector<std::string> arguments;
    } cases[] = {
        {"MultiView CLIPS:5", CommandKind::Program, {view, "/data/clips/5"}},
        {"multiview \"CLIPS:a b\"", CommandKind::Program, {view, "/data/clips/a b"}},
        {"SYS:Utilities/MultiView x", CommandKind::Program, {view, "x"}},
        {"PPaint:PPaint CLIPS:7", CommandKind::Program, {home.Path("bin/grafx2"), "/data/clips/7"}},
        {"C:Ed T:x", CommandKind::Unknown, {"vorbix-ed", "T:x"}},
        {"hostprog Unknown:x http://host/ :root rel/a -o=CLIPS:1",
         CommandKind::Program,
         {home.Path("bin/hostprog"), "Unknown:x", "http://host/", ":root", "rel/a", "-o=CLIPS:1"}},
        {"C:hostprog", CommandKind::Program, {home.Path("bin/hostprog")}},
        {"Tools:amigaprog CLIPS:", CommandKind::Program, {home.Path("Tools/amigaprog"), "/data/clips"}},
        {home.Path("bin/hostprog") + " a", CommandKind::Program, {home.Path("bin/hostprog"), "a"}},
        {"notexec", CommandKind::Unknown, {"notexec"}},
        {"nosuchprogram", CommandKind::Unknown, {"nosuchprogram"}},
        {"Delete CLIPS:3 QUIET", CommandKind::Builtin, {"delete", "CLIPS:3", "QUIET"}},
        {"C:DELETE x", CommandKind::Builtin, {"delete", "x"}},
    };
    for (const Case& c : cases) {
        platform::ResolvedCommand command = Resolve(c.line.c_str());
        EXPECT_EQ(command.kind, c.kind) << c.line;
        EXPECT_EQ(command.arguments, c.arguments) << c.line;
    }
}

TEST_F(DosCommands, UserAliasesAddAndReplace)
{
    // The colon after Paint is accepted. The last line has a name but no command, so it is the one
    // problem reported.
    auto problems = platform::ApplyAliasFile(aliases, "Alias MultiView hostprog --view \"two words\"\n"
                                                      "# comment\n"
                                                      "Alias Paint: /usr/bin/true\n"
                                                      "Alias Lonely\n");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("line 4"), std::string::npos);
    // The alias replaces the default viewer. Its own arguments come before those of the command
    // line, its quoted text stays one argument, and its program is still looked up on the search
    // path.
    EXPECT_EQ(Resolve("MULTIVIEW CLIPS:1").arguments,
              (std::vector<std::string>{home.Path("bin/hostprog"), "--view", "two words", "/data/clips/1"}));
}

// A real child program that writes each of its arguments, NUL-terminated,
// into a file beside itself, and ends with return code 7.
class DosShellRuns : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The script empties its record first, so each run shows just its own arguments. A NUL
        // ends each one because names may contain newlines. Return code 7 cannot be mistaken for a
        // success or for one of the shell's own failures.
        home.WriteFile(
            "bin/record",
            "#!/bin/sh\n: > \"$0.args\"\nfor a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$0.args\"; done\nexit 7\n");
        chmod(home.Path("bin/record").c_str(), 0755);
        Testing_SetAssign("Bin", home.Path("bin").c_str());
        Testing_SetAssign("Scratch", home.Path("work").c_str());
        // The directory must exist before it can be locked, and the lock is what makes it the
        // current directory for relative names and for child programs.
        std::filesystem::create_directories(home.Path("work"));
        workLock = Lock("Scratch:", ACCESS_READ);
        CurrentDir(workLock);
    }
    void TearDown() override
    {
        // The current directory is set back before the lock is released, so it does not go on
        // referring to a lock that is gone.
        CurrentDir(ZERO);
        UnLock(workLock);
    }

    // Reads up to each NUL, which keeps newlines inside an argument and also keeps empty
    // arguments. If the program did not run there is no file, and the list is empty.
    std::vector<std::string> RecordedArguments()
    {
        std::ifstream file(home.Path("bin/record.args"), std::ios::binary);
        std::vector<std::string> arguments;
        std::string argument;
        while (std::getline(file, argument, '\0'))
            arguments.push_back(argument);
        return arguments;
    }

    // Writes a name so that the command-line splitter reads back the same text: a star and a quote
    // get a star in front, and a newline becomes *n. For example a"b turns into "a*"b". Without
    // this a quote in the name would end the item early.
    static std::string Quoted(const std::string& name)
    {
        std::string quoted = "\"";
        for (char c : name) {
            if (c == '*' || c == '"')
                quoted += '*';
            quoted += c == '\n' ? std::string("*n") : std::string(1, c);
        }
        return quoted + "\"";
    }

    dostest::ScratchHome home;
    BPTR workLock = ZERO;
};

TEST_F(DosShellRuns, HostileNamesReachTheProgramAsOneArgumentAndRunNothingElse)
{
    // Each name would do something extra if a host shell read it: run touch, start a pipe or
    // redirect output. The child runs in work, so a file made that way would turn up there as
    // pwned or out.
    const std::string names[] = {
        "my clip",       "it's \"quoted\"", "x; touch pwned",      "$(touch pwned)",
        "`touch pwned`", "a\ntouch pwned",  "star*and|pipe&&>out",
    };
    for (const std::string& name : names) {
        std::string line = "Bin:record " + Quoted(name) + "\n";
        // Return code 7 shows that the recording program itself ran, and the next check shows that
        // the name arrived unsplit and unchanged.
        EXPECT_EQ(SystemTags(line.c_str(), TAG_DONE), 7) << name;
        EXPECT_EQ(RecordedArguments(), std::vector<std::string>{name}) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(home.Path("work/pwned")));
    EXPECT_FALSE(std::filesystem::exists(home.Path("work/out")));
}

TEST_F(DosShellRuns, AssignArgumentsBecomeHostPathsAndTheChildRunsInTheCurrentDirectory)
{
    home.WriteFile("bin/where", "#!/bin/sh\npwd > \"$0.out\"\n");
    chmod(home.Path("bin/where").c_str(), 0755);
    // Scratch:x///y enters work/x and goes up twice, past work itself, so it ends at y in the
    // scratch home. The folder x does not exist and need not.
    EXPECT_EQ(SystemTags("Bin:record \"Scratch:a b\" Scratch:x///y plain"), 7);
    EXPECT_EQ(RecordedArguments(), (std::vector<std::string>{home.Path("work/a b"), home.Path("y"), "plain"}));
    EXPECT_EQ(SystemTags((home.Path("bin/where")).c_str()), 0);
    std::ifstream output(home.Path("bin/where.out"));
    std::string directory;
    std::getline(output, directory);
    // The shell may print the directory with symbolic links resolved, so both sides are made
    // canonical before they are compared.
    EXPECT_EQ(std::filesystem::canonical(directory), std::filesystem::canonical(home.Path("work")));
}

TEST_F(DosShellRuns, ReturnCodesForUnknownAndUnstartableCommands)
{
    EXPECT_EQ(SystemTags("NoSuchCommandAnywhere x"), RETURN_FAIL);
    EXPECT_EQ(IoErr(), ERROR_OBJECT_NOT_FOUND);
    // The file is found and executable, but it starts like an ELF program and is not one, so the
    // system cannot start it. That gives -1, while a command that is not found gives RETURN_FAIL.
    // The literal is split because E would be read as part of the hex number.
    home.WriteFile("bin/garbage", "\x7f"
                                  "ELFnot really");
    chmod(home.Path("bin/garbage").c_str(), 0755);
    EXPECT_EQ(SystemTags("Bin:garbage"), -1);
    EXPECT_EQ(SystemTags("Bin:record \"open"), RETURN_FAIL);
    EXPECT_EQ(IoErr(), ERROR_UNMATCHED_QUOTES);
    // The first command is valid by itself, but the line is checked as a whole before anything
    // starts, so that one does not run either.
    EXPECT_EQ(SystemTags("Bin:record a\nBin:record b"), RETURN_FAIL);
    EXPECT_FALSE(std::filesystem::exists(home.Path("bin/record.args"))) << "a refused line runs nothing";
    // A line with no command in it is not an error.
    EXPECT_EQ(SystemTags("   \n"), RETURN_OK);
}

TEST_F(DosShellRuns, DeleteBuiltin)
{
    for (const char* name : {"a", "b", "QUIET", "keep"})
        home.WriteFile(std::string("work/") + name, "x");
    // One handle serves all four runs, so the report collects everything they print. Synchronous
    // runs leave it open, and it is closed before the file is read.
    BPTR output = Open("Scratch:report", MODE_NEWFILE);
    ASSERT_NE(output, ZERO);
    // Unquoted, QUIET is the keyword: the file is deleted without a line in the report.
    EXPECT_EQ(SystemTags("delete Scratch:a QUIET\n", SYS_Output, output, TAG_DONE), RETURN_OK);
    // In quotes QUIET is a file name, so two files are deleted and both are reported. The names
    // are relative and resolve against the current directory, work.
    EXPECT_EQ(SystemTags("Delete b \"QUIET\"", SYS_Output, output, TAG_DONE), RETURN_OK);
    // QUIET hides the message but not the failure: the return code and IoErr still tell that the
    // file was missing.
    EXPECT_EQ(SystemTags("delete missing QUIET", SYS_Output, output, TAG_DONE), RETURN_ERROR);
    EXPECT_EQ(IoErr(), ERROR_OBJECT_NOT_FOUND);
    EXPECT_EQ(SystemTags("delete", SYS_Output, output, TAG_DONE), RETURN_FAIL);
    Close(output);
    for (const char* name : {"a", "b", "QUIET"})
        EXPECT_FALSE(std::filesystem::exists(home.Path("work/") + name)) << name;
    EXPECT_TRUE(std::filesystem::exists(home.Path("work/keep")));
    std::ifstream report(home.Path("work/report"));
    std::string text((std::istreambuf_iterator<char>(report)), {});
    // Just the second run may have written anything, so the quiet runs and the call without names
    // must leave no text here.
    EXPECT_EQ(text, "b  Deleted\nQUIET  Deleted\n");
}

TEST_F(DosShellRuns, OutputHandleAndAsynchronousRun)
{
    BPTR output = Open("Scratch:echo", MODE_NEWFILE);
    ASSERT_NE(output, ZERO);
    EXPECT_EQ(SystemTags("/bin/echo \"hello world\"", SYS_Output, output, TAG_DONE), 0);
    EXPECT_TRUE(Close(output)) << "a synchronous run leaves the handle to the caller";
    std::ifstream echoed(home.Path("work/echo"));
    std::string line;
    std::getline(echoed, line);
    EXPECT_EQ(line, "hello world");

    // Asynchronous: the reader blocks until the child writes, and sees the end
    // once the child and our closed handle are both gone.
    std::string fifo = home.Path("work/fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a fifo for reading normally waits for a writer, and here the writer is opened later
    // by this same thread. The non-blocking flag avoids that deadlock and is cleared straight
    // after, so that the reads do wait for the child.
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    fcntl(reader, F_SETFL, 0);
    // The fifo already exists, so it is opened as an old file; a reader is present by now, so the
    // open does not wait.
    output = Open("Scratch:fifo", MODE_OLDFILE);
    ASSERT_NE(output, ZERO);
    EXPECT_EQ(SystemTags("/bin/echo later", SYS_Output, output, SYS_Asynch, TRUE, TAG_DONE), 0);
    EXPECT_FALSE(Close(output)) << "an asynchronous run closes the handle itself";
    std::string received;
    char buffer[64];
    // A read returns 0 once no writer is left. If the run had kept its copy of the handle open,
    // this loop would not end.
    for (ssize_t count; (count = read(reader, buffer, sizeof buffer)) > 0;)
        received.append(buffer, static_cast<size_t>(count));
    close(reader);
    EXPECT_EQ(received, "later\n");
}

TEST_F(DosShellRuns, CaptureRecordsInsteadOfRunning)
{
    // With the executable directory and the search path both pointing at a folder that does not
    // exist, MultiView has to come out as not found.
    Testing_SetExecutableDirectory(home.Path("nowhere").c_str());
    // Whether or not our viewer is installed on this machine, MultiView finds no program here.
    dostest::EnvironmentVariable searchPath("PATH", home.Path("nowhere"));
    home.WriteFile("work/temp", "x");
    // From here on external commands are recorded and answer 5 instead of being started. That
    // holds for a command that was not found too, so found in the record is what tells them apart.
    Testing_CaptureCommands(5);
    EXPECT_EQ(SystemTags("Bin:record \"Scratch:a b\""), 5);
    EXPECT_EQ(SystemTags("MultiView CLIPS:3"), 5);
    EXPECT_EQ(SystemTags("delete Scratch:temp QUIET"), RETURN_OK);
    EXPECT_FALSE(std::filesystem::exists(home.Path("bin/record.args"))) << "nothing ran";
    EXPECT_FALSE(std::filesystem::exists(home.Path("work/temp"))) << "built-ins still run";

    // The built-in is recorded along with the two programs, in the order of the calls. Program
    // arguments are stored after assigns were turned into host paths, while the built-in's stay as
    // typed.
    std::vector<Testing_CommandRun> runs = Testing_CapturedCommands();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].arguments, (std::vector<std::string>{home.Path("bin/record"), home.Path("work/a b")}));
    EXPECT_EQ(runs[0].directory, home.Path("work"));
    EXPECT_TRUE(runs[0].found);
    EXPECT_EQ(runs[1].arguments,
              (std::vector<std::string>{"vorbix-view", home.Path("home/.local/share/vorbix/clips/3")}));
    EXPECT_FALSE(runs[1].found);
    EXPECT_EQ(runs[2].arguments, (std::vector<std::string>{"delete", "Scratch:temp", "QUIET"}));

    // Resetting also empties the record, so captured commands do not leak into a later test.
    Testing_ResetDos();
    EXPECT_TRUE(Testing_CapturedCommands().empty());
}

}  // namespace
