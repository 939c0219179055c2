// The headless display backend, for tests and scripted runs: each time the
// GUI task waits for its windows, one line of the script becomes input;
// requesters take their answers from the script; the dump shows what
// happened. A script that runs out, or a requester without its answer,
// ends the run with exit code 70 rather than letting it hang.
#include "display/headless/dump.h"
#include "display/headless/headless.h"
#include "display/headless/script.h"
#include "exec/internal.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <poll.h>
#include <sstream>

namespace platform::display::headless {

namespace {

constexpr int ExitScriptFailed = 70;

std::mutex scriptLock;

Script& TheScript()
{
    static Script script;
    return script;
}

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

[[noreturn]] void EndRun(const std::string& message)
{
    DumpWrite("-- the run ends: " + message + "\n");
    DumpOpenWindows();
    std::fprintf(stderr, "headless display: %s\n", message.c_str());
    std::fflush(stderr);
    std::fflush(stdout);
    std::_Exit(ExitScriptFailed);
}

[[noreturn]] void Fail(const ScriptLine& line, const std::string& message)
{
    EndRun("script line " + std::to_string(line.number) + " (" + line.text + "): " + message);
}

std::optional<long> NumberOf(const std::string& word)
{
    if (word.empty())
        return std::nullopt;
    char* end = nullptr;
    long value = std::strtol(word.c_str(), &end, 0);
    if (*end)
        return std::nullopt;
    return value;
}

bool SameText(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// ---- Finding what a line names -------------------------------------------------------------

Window* TargetWindow(Task* task)
{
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

std::string WithoutUnderscore(const GadgetModel& model)
{
    std::string label;
    for (char c : model.label)
        if (!model.underscore || c != model.underscore)
            label += c;
    return label;
}

Gadget* FindGadget(Window* window, const ScriptLine& line, std::size_t word)
{
    if (word >= line.words.size())
        Fail(line, "names no gadget");
    const std::string& name = line.words[word];
    std::optional<long> id = name.size() > 1 && name[0] == '#' ? NumberOf(name.substr(1)) : std::nullopt;
    std::string known;
    for (Gadget* gadget : ModelOf(window).gadgets) {
        const GadgetModel& model = ModelOf(gadget);
        if ((id && model.id == *id) || (!id && (model.label == name || WithoutUnderscore(model) == name)))
            return gadget;
        known += " \"" + model.label + "\" (#" + std::to_string(model.id) + ")";
    }
    Fail(line, "the window \"" + ModelOf(window).title + "\" has no gadget \"" + name + "\"; it has" + known);
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);)
        parts.push_back(part);
    return parts;
}

std::optional<MenuPick> PickByNumbers(const std::vector<std::string>& parts)
{
    std::vector<long> numbers;
    for (const std::string& part : parts)
        if (std::optional<long> number = NumberOf(part))
            numbers.push_back(*number);
    if (numbers.size() != parts.size() || numbers.size() < 2)
        return std::nullopt;
    return MenuPick{static_cast<int>(numbers[0]), static_cast<int>(numbers[1]),
                    numbers.size() > 2 ? static_cast<int>(numbers[2]) : NOSUB};
}

std::optional<MenuPick> PickByText(const std::vector<MenuModel>& menus, const std::vector<std::string>& parts)
{
    for (const MenuModel& menu : menus) {
        if (parts.size() > 1 && menu.title != parts[0])
            continue;
        const std::string& itemLabel = parts.size() > 1 ? parts[1] : parts[0];
        for (const MenuItemModel& item : menu.items) {
            if (item.separator || item.label != itemLabel)
                continue;
            if (parts.size() < 3)
                return MenuPick{item.menu, item.item, NOSUB};
            for (const MenuItemModel& sub : item.subItems)
                if (sub.label == parts[2])
                    return MenuPick{sub.menu, sub.item, sub.sub};
        }
    }
    return std::nullopt;
}

UWORD KeyCode(const ScriptLine& line)
{
    static const std::pair<const char*, UWORD> names[] = {{"return", 13}, {"tab", 9},       {"space", 32},
                                                          {"esc", 27},    {"backspace", 8}, {"del", 127}};
    if (line.words.size() < 2)
        Fail(line, "names no key");
    const std::string& key = line.words[1];
    if (key.size() == 1)
        return static_cast<UBYTE>(key[0]);
    for (const auto& [name, code] : names)
        if (line.isKeyword(1, name))
            return code;
    Fail(line, "\"" + key + "\" is not a key (one character, or return, tab, space, esc, backspace, del)");
}

UWORD RawKeyCode(const ScriptLine& line)
{
    static const std::pair<const char*, UWORD> names[] = {
        {"help", RAWKEY_HELP},     {"esc", RAWKEY_ESC},         {"del", RAWKEY_DEL},      {"up", RAWKEY_CRSRUP},
        {"down", RAWKEY_CRSRDOWN}, {"right", RAWKEY_CRSRRIGHT}, {"left", RAWKEY_CRSRLEFT}};
    if (line.words.size() < 2)
        Fail(line, "names no key");
    for (const auto& [name, code] : names)
        if (line.isKeyword(1, name))
            return code;
    const std::string& key = line.words[1];
    if (key.size() >= 2 && (key[0] == 'f' || key[0] == 'F'))
        if (std::optional<long> number = NumberOf(key.substr(1)); number && *number >= 1 && *number <= 10)
            return static_cast<UWORD>(RAWKEY_F1 + *number - 1);
    if (std::optional<long> number = NumberOf(key); number && *number >= 0 && *number < 0x80)
        return static_cast<UWORD>(*number);
    Fail(line, "\"" + key + "\" is not a raw key (help, esc, del, up, down, left, right, f1 ... f10, or a number)");
}

// ---- Performing one line ----------------------------------------------------------------

void PerformGadget(Window* window, const ScriptLine& line, bool release)
{
    Gadget* gadget = FindGadget(window, line, 1);
    UWORD code = 0;
    if (line.words.size() > 2) {
        std::optional<long> number = NumberOf(line.words[2]);
        if (!number)
            Fail(line, "the code \"" + line.words[2] + "\" is not a number");
        code = static_cast<UWORD>(*number);
    }
    if (!release) {
        PostGadgetDown(window, gadget, code);
        return;
    }
    if (ModelOf(gadget).kind == GadgetKind::ListView)
        SetListSelection(gadget, code);
    PostGadgetUp(window, gadget, code);
}

void PerformTyping(Window* window, const ScriptLine& line, bool pressReturn)
{
    Gadget* gadget = FindGadget(window, line, 1);
    if (ModelOf(gadget).kind != GadgetKind::String)
        Fail(line, "\"" + line.words[1] + "\" is not a string gadget");
    SetStringText(gadget, line.rest(2));
    if (pressReturn)
        PostGadgetUp(window, gadget, 13);
}

void PerformMenu(Window* window, const ScriptLine& line)
{
    std::vector<MenuPick> picks;
    for (std::size_t i = 1; i < line.words.size(); ++i) {
        std::vector<std::string> parts = Split(line.words[i], '/');
        std::optional<MenuPick> pick = parts.empty() ? std::nullopt : PickByNumbers(parts);
        if (!pick && !parts.empty())
            pick = PickByText(ModelOf(window).menus, parts);
        if (!pick)
            Fail(line, "the window \"" + ModelOf(window).title + "\" has no menu item \"" + line.words[i] + "\"");
        picks.push_back(*pick);
    }
    if (picks.empty())
        Fail(line, "names no menu item");
    PostMenuPick(window, picks);
}

void PerformMouse(Window* window, const ScriptLine& line)
{
    std::optional<long> x = line.words.size() > 2 ? NumberOf(line.words[1]) : std::nullopt;
    std::optional<long> y = line.words.size() > 2 ? NumberOf(line.words[2]) : std::nullopt;
    if (!x || !y)
        Fail(line, "needs the x and y of the click");
    PostMouseButtons(window, SELECTDOWN, static_cast<int>(*x), static_cast<int>(*y));
    PostMouseButtons(window, SELECTUP, static_cast<int>(*x), static_cast<int>(*y));
}

void Perform(Window* window, const ScriptLine& line)
{
    std::string verb = line.verb();
    if (verb == "gadget" || verb == "down")
        PerformGadget(window, line, verb == "gadget");
    else if (verb == "type" || verb == "text")
        PerformTyping(window, line, verb == "type");
    else if (verb == "key")
        PostVanillaKey(window, KeyCode(line));
    else if (verb == "rawkey")
        PostRawKey(window, RawKeyCode(line));
    else if (verb == "menu")
        PerformMenu(window, line);
    else if (verb == "close")
        PostCloseWindow(window);
    else if (verb == "refresh")
        PostRefreshWindow(window);
    else if (verb == "zoom")
        ZipWindow(window);
    else if (verb == "mouse")
        PerformMouse(window, line);
    else if (verb == "ticks")
        PostIntuiTicks(window);
    else if (verb == "answer" || verb == "file" || verb == "font" || verb == "mode")
        Fail(line, "answers a requester, but none is showing");
    else
        Fail(line, "unknown command \"" + line.words[0] + "\"");
}

// ---- Answers -------------------------------------------------------------------------------

ScriptLine TakeAnswer(const std::string& verb, const std::string& what)
{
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
    if (line.isKeyword(1, "cancel") && line.words.size() == 2) {
        DumpWrite("  answer: cancel\n");
        return std::nullopt;
    }
    return line;
}

int ButtonIndex(const ScriptLine& line, const std::vector<std::string>& buttons)
{
    int count = static_cast<int>(buttons.size());
    if (std::optional<long> number = line.words.size() == 2 ? NumberOf(line.words[1]) : std::nullopt) {
        if (*number < 0 || *number >= count)
            Fail(line, "there is no button " + std::to_string(*number) + " (0 to " + std::to_string(count - 1) + ")");
        return *number == 0 ? count - 1 : static_cast<int>(*number) - 1;
    }
    std::string label = line.rest(1);
    for (int i = 0; i < count; ++i)
        if (SameText(buttons[static_cast<std::size_t>(i)], label))
            return i;
    Fail(line, "there is no button \"" + label + "\"");
}

FileChoice SplitPath(const std::string& path)
{
    std::size_t cut = path.find_last_of("/:");
    if (cut == std::string::npos)
        return {"", path};
    std::size_t drawerEnd = path[cut] == ':' || cut == 0 ? cut + 1 : cut;
    return {path.substr(0, drawerEnd), path.substr(cut + 1)};
}

// ---- Fonts ---------------------------------------------------------------------------------

std::optional<FontMetrics> KnownFont(const FontSpec& font)
{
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
        DumpWrite(DescribeWindow(window));
        DumpWrite("close window \"" + ModelOf(window).title + "\"\n");
    }

    std::optional<int> easyRequest(Window*, const EasyRequestModel& request) override
    {
        DumpWrite(DescribeRequest(request));
        ScriptLine line = TakeAnswer("answer", "the requester \"" + request.title + "\"");
        int index = ButtonIndex(line, request.buttons);
        int count = static_cast<int>(request.buttons.size());
        int number = index == count - 1 ? 0 : index + 1;
        DumpWrite("  answer: " + std::to_string(number) + " [" + request.buttons[static_cast<std::size_t>(index)] +
                  "]\n");
        return index;
    }

    std::optional<FileChoice> fileRequest(const FileRequestModel& request) override
    {
        std::optional<ScriptLine> line =
            TakeAslAnswer("file", "file requester \"" + request.title + "\" in \"" + request.initialDrawer + "\"");
        if (!line)
            return std::nullopt;
        std::string path = line->rest(1);
        DumpWrite("  answer: \"" + path + "\"\n");
        return SplitPath(path);
    }

    std::optional<FontChoice> fontRequest(const FontRequestModel& request) override
    {
        std::optional<ScriptLine> line = TakeAslAnswer("font", "font requester \"" + request.title + "\"");
        if (!line)
            return std::nullopt;
        std::vector<std::string> parts = Split(line->words[1], '/');
        std::optional<long> height = parts.size() == 2 ? NumberOf(parts[1]) : std::nullopt;
        if (!height || *height < 1)
            Fail(*line, "a font is \"name/size\", such as \"Helvetica.font/13\"");
        DumpWrite("  answer: \"" + line->words[1] + "\"\n");
        return FontChoice{{parts[0], static_cast<int>(*height)}, FS_NORMAL, FPF_DISKFONT};
    }

    std::optional<ScreenMode> screenModeRequest(const ScreenModeRequestModel& request) override
    {
        std::optional<ScriptLine> line = TakeAslAnswer("mode", "screen mode requester \"" + request.title + "\"");
        if (!line)
            return std::nullopt;
        std::optional<long> id = NumberOf(line->words[1]);
        if (!id)
            Fail(*line, "a screen mode is its id, such as 0x50001000");
        for (const ScreenMode& mode : request.modes)
            if (mode.displayID == static_cast<ULONG>(*id)) {
                DumpWrite("  answer: \"" + mode.name + "\"\n");
                return mode;
            }
        DumpWrite("  answer: " + line->words[1] + "\n");
        return ScreenMode{static_cast<ULONG>(*id), line->words[1], 0, 0, 0};
    }

    void waitForInput(Task* task, ULONG signals) override
    {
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
            Window* window = TargetWindow(task);
            if (!window)
                Fail(*line, "no window of the waiting task is open");
            Perform(window, *line);
            return;
        }
    }

private:
    // Waits that are not for a window's port take no script lines.
    static void SleepUntilSignalled(Task* task, ULONG signals)
    {
        int fd = TaskWakeFd(task);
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

bool scriptLoaded = false;

// The script of VORBIX_SCRIPT, unless a test has given one already.
std::unique_ptr<Backend> CreateHeadless()
{
    const char* path = std::getenv("VORBIX_SCRIPT");
    bool loaded;
    {
        std::lock_guard guard(scriptLock);
        loaded = scriptLoaded;
    }
    if (!loaded && path && *path)
        SetScript(ReadScriptFile(path), path);
    return std::make_unique<HeadlessBackend>();
}

}  // namespace

void SetScript(std::string_view text, std::string origin)
{
    std::lock_guard guard(scriptLock);
    scriptLoaded = true;
    TheScript().load(text, std::move(origin));
}

}  // namespace platform::display::headless

namespace platform::display {

const Bootstrap HeadlessBootstrap{[] { return true; }, headless::CreateHeadless};

}  // namespace platform::display
