// The headless display backend, for tests and scripted runs: each time the
// GUI task waits for its windows, one line of the script becomes input;
// requesters take their answers from the script; the dump shows what
// happened. A script that runs out, or a requester without its answer,
// ends the run with exit code 70 rather than letting it hang.
#include "display/headless/commands.h"
#include "display/headless/dump.h"
#include "display/headless/headless.h"
#include "exec/internal.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <poll.h>
#include <sstream>

namespace platform::display::headless {

namespace {

// Runs a program's windows and requesters from one shared queue of script lines. waitForInput
// turns a line into input through PerformInput, while the requester methods take theirs through
// TakeAnswer. Whichever asks next gets the next line, so the script's order must match the order
// in which the program waits and asks. scriptLock guards the script and its loaded flag, and is
// released before a line is performed. Mismatches and read errors end in EndRun, which does not
// return.
constexpr int ExitScriptFailed = 70;

// Not recursive: code that holds it must not call NextLine, Origin or SetScript, which lock it
// themselves.
std::mutex scriptLock;

// Callers must hold scriptLock for as long as they use the reference.
Script& TheScript()
{
    static Script script;
    return script;
}

// Takes the line out of the script under the lock; nullopt means that the script has ended.
std::optional<ScriptLine> NextLine()
{
    std::lock_guard guard(scriptLock);
    return TheScript().next();
}

std::string Origin()
{
    std::lock_guard guard(scriptLock);
    return TheScript().origin();
}

void DumpOpenWindows()
{
    for (const Window* window : OpenWindows())
        DumpWrite(DescribeWindow(window));
}

// Records the reason and the state of the open windows in the dump before the message goes to
// stderr.
[[noreturn]] void EndRun(const std::string& message)
{
    DumpWrite("-- the run ends: " + message + "\n");
    DumpOpenWindows();
    std::fprintf(stderr, "headless display: %s\n", message.c_str());
    // _Exit runs no destructors or atexit handlers and need not flush stdio, so both streams are
    // flushed by hand first.
    std::fflush(stderr);
    std::fflush(stdout);
    std::_Exit(ExitScriptFailed);
}

[[noreturn]] void Fail(const ScriptLine& line, const std::string& message)
{
    EndRun("script line " + std::to_string(line.number) + " (" + line.text + "): " + message);
}

// ---- Finding what a line names -------------------------------------------------------------

Window* TargetWindow(Task* task)
{
    // The active window wins if its port signals this task; failing that, the last such window in
    // the list is taken. A window without a UserPort, or whose port signals another task, is
    // passed over.
    std::vector<Window*> windows = OpenWindows();
    Window* active = ActiveWindow();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (*it == active && (*it)->UserPort && (*it)->UserPort->mp_SigTask == task)
            return *it;
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if ((*it)->UserPort && (*it)->UserPort->mp_SigTask == task)
            return *it;
    return nullptr;
}

// ---- Answers -------------------------------------------------------------------------------

ScriptLine TakeAnswer(const std::string& verb, const std::string& what)
{
    // "dump" lines may stand before an answer and are carried out on the way. Any other verb ends
    // the run, so an input line is not silently swallowed when a requester comes up where the
    // script did not expect one.
    for (;;) {
        std::optional<ScriptLine> line = NextLine();
        if (!line)
            EndRun("no scripted answer for " + what + ": the script (" + Origin() + ") has ended");
        if (line->verb() == "dump") {
            DumpOpenWindows();
            continue;
        }
        if (line->verb() != verb)
            Fail(*line, "expected \"" + verb + " ...\" to answer " + what);
        // Callers rely on this check when they read words[1].
        if (line->words.size() < 2)
            Fail(*line, "gives no answer");
        return *line;
    }
}

// Shows an ASL requester in the dump and takes its answer; nullopt for
// "<verb> cancel".
std::optional<ScriptLine> TakeAslAnswer(const std::string& verb, const std::string& shownAs)
{
    DumpWrite(shownAs + "\n");
    ScriptLine line = TakeAnswer(verb, "the " + shownAs);
    // Only the bare word cancels; "file cancel now" still counts as an answer.
    if (line.isKeyword(1, "cancel") && line.words.size() == 2) {
        DumpWrite("  answer: cancel\n");
        return std::nullopt;
    }
    return line;
}

// ---- Fonts ---------------------------------------------------------------------------------

std::optional<FontMetrics> KnownFont(const FontSpec& font)
{
    // topaz.font exists in three heights, each 8 wide; height 8 gives 8, 8 and 6. Other heights
    // are refused rather than scaled.
    if (font.name == "topaz.font")
        return font.height == 8 || font.height == 9 || font.height == 11
                   ? std::optional<FontMetrics>(FontMetrics{8, font.height, font.height - 2, false})
                   : std::nullopt;
    static const char* const scalable[] = {"Helvetica.font", "helvetica.font",  "times.font",
                                           "courier.font",   "DejaVuSans.font", "DejaVuSansMono.font"};
    if (font.height < 4 || font.height > 128)
        return std::nullopt;
    for (const char* name : scalable)
        if (font.name == name) {
            bool fixed = font.name.find("ourier") != std::string::npos || font.name.find("Mono") != std::string::npos;
            // The width is six tenths of the height, rounded to nearest, and the third value four
            // fifths, rounded down: height 13 gives 8, 13 and 10. The last value is true for fonts
            // that are not fixed-width.
            return FontMetrics{(font.height * 6 + 5) / 10, font.height, font.height * 4 / 5, !fixed};
        }
    return std::nullopt;
}

// ---- The backend ---------------------------------------------------------------------------

class HeadlessBackend final : public Backend {
public:
    ScreenInfo screenInfo() override { return {}; }

    std::optional<FontMetrics> fontMetrics(const FontSpec& font) override { return KnownFont(font); }

    bool openWindow(Window* window) override
    {
        const WindowModel& model = ModelOf(window);
        DumpWrite("open window \"" + model.title + "\" at " + std::to_string(model.left) + "," +
                  std::to_string(model.top) + ", size " + std::to_string(window->Width) + "x" +
                  std::to_string(window->Height) + "\n");
        return true;
    }

    void closeWindow(Window* window) override
    {
        // The contents are written before the closing line, so the dump keeps the window's final
        // state.
        DumpWrite(DescribeWindow(window));
        DumpWrite("close window \"" + ModelOf(window).title + "\"\n");
    }

    std::optional<int> easyRequest(Window*, const EasyRequestModel& request) override
    {
        DumpWrite(DescribeRequest(request));
        ScriptLine line = TakeAnswer("answer", "the requester \"" + request.title + "\"");
        Answer<int> answer = ButtonAnswer(line, request.buttons);
        if (!answer.value)
            Fail(line, answer.problem);
        int index = *answer.value;
        int count = static_cast<int>(request.buttons.size());
        // Turns the index back into the script's numbering, the reverse of ButtonAnswer: with
        // three buttons, index 2 is shown as 0 and index 0 as 1.
        int number = index == count - 1 ? 0 : index + 1;
        DumpWrite("  answer: " + std::to_string(number) + " [" + request.buttons[static_cast<std::size_t>(index)] +
                  "]\n");
        return index;
    }

    std::optional<FileChoice> fileRequest(const FileRequestModel& request) override
    {
        std::optional<ScriptLine> line =
            TakeAslAnswer("file", "file requester \"" + request.title + "\" in \"" + request.initialDrawer + "\"" +
                                      (request.saveMode ? " to save" : ""));
        if (!line)
            return std::nullopt;
        // The path is shown whole, before it is split. FileAnswer accepts whatever path it gets,
        // so there is no problem to check for here.
        DumpWrite("  answer: \"" + line->rest(1) + "\"\n");
        return FileAnswer(*line);
    }

    std::optional<FontChoice> fontRequest(const FontRequestModel& request) override
    {
        std::optional<ScriptLine> line = TakeAslAnswer("font", "font requester \"" + request.title + "\"");
        if (!line)
            return std::nullopt;
        Answer<FontChoice> answer = FontAnswer(*line);
        if (!answer.value)
            Fail(*line, answer.problem);
        DumpWrite("  answer: \"" + line->words[1] + "\"\n");
        return answer.value;
    }

    std::optional<ScreenMode> screenModeRequest(const ScreenModeRequestModel& request) override
    {
        std::optional<ScriptLine> line = TakeAslAnswer("mode", "screen mode requester \"" + request.title + "\"");
        if (!line)
            return std::nullopt;
        Answer<ScreenMode> answer = ModeAnswer(*line, request.modes);
        if (!answer.value)
            Fail(*line, answer.problem);
        DumpWrite("  answer: \"" + answer.value->name + "\"\n");
        return answer.value;
    }

    // Performs one input line per call and then returns, which lets the program handle that input
    // before the next line is read. "dump" lines do not count as input.
    void waitForInput(Task* task, ULONG signals) override
    {
        // One window port signal in the set is enough to use the script, even if the task waits
        // for other signals as well.
        if (!(signals & WindowPortSignals(task))) {
            SleepUntilSignalled(task, signals);
            return;
        }
        for (;;) {
            std::optional<ScriptLine> line = NextLine();
            if (!line)
                EndRun("the script (" + Origin() + ") has ended while the program waits for input");
            if (line->verb() == "dump") {
                DumpOpenWindows();
                continue;
            }
            // Looked up anew for each line, since windows may have opened, closed or changed
            // activation since the last one.
            Window* window = TargetWindow(task);
            if (!window)
                Fail(*line, "no window of the waiting task is open");
            if (std::string problem = PerformInput(window, *line); !problem.empty())
                Fail(*line, problem);
            return;
        }
    }

private:
    // Waits that are not for a window's port take no script lines.
    static void SleepUntilSignalled(Task* task, ULONG signals)
    {
        int fd = TaskWakeFd(task);
        // Sleeps only if none of the signals is pending yet, as poll has no timeout here. The
        // descriptor is drained in both cases, so that an old wake-up does not cut the next sleep
        // short.
        if (!(PendingSignals(task) & signals)) {
            pollfd wake{fd, POLLIN, 0};
            poll(&wake, 1, -1);
        }
        DrainTaskWakeFd(task);
    }
};

std::string ReadScriptFile(const char* path)
{
    std::ifstream file(path);
    if (!file)
        EndRun(std::string("cannot read the script file ") + path + " (VORBIX_SCRIPT)");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Guarded by scriptLock. It records that a script was given, even an empty one, which the script's
// contents alone would not show.
bool scriptLoaded = false;

// The script of VORBIX_SCRIPT, unless a test has given one already.
std::unique_ptr<Backend> CreateHeadless()
{
    const char* path = std::getenv("VORBIX_SCRIPT");
    bool loaded;
    {
        // The lock covers only the copy of the flag. It must be released before SetScript below,
        // which takes the same mutex and would otherwise deadlock.
        std::lock_guard guard(scriptLock);
        loaded = scriptLoaded;
    }
    // An unset or empty variable leaves the script as it is; with no lines in it, the first wait
    // for window input ends the run.
    if (!loaded && path && *path)
        SetScript(ReadScriptFile(path), path);
    return std::make_unique<HeadlessBackend>();
}

}  // namespace

// Setting the flag together with the text under one lock keeps a later CreateHeadless from
// replacing this script with the one from the environment.
void SetScript(std::string_view text, std::string origin)
{
    std::lock_guard guard(scriptLock);
    scriptLoaded = true;
    TheScript().load(text, std::move(origin));
}

}  // namespace platform::display::headless

namespace platform::display {

// The first function returns true without checking anything; the second loads the script if needed
// and creates the backend.
const Bootstrap HeadlessBootstrap{[] { return true; }, headless::CreateHeadless};

}  // namespace platform::display
