/*
 * Makes a key chord start the picker on the user's desktop. Bind works out the desktop and the
 * chord, PlanBinding turns them into commands to run, a configuration line to print or an error,
 * and Bind then carries out that plan. Planning only builds text; processes are started by
 * RunCommand alone. On GNOME the current list of custom shortcuts must be read before planning,
 * because the list is written back whole.
 */
#include "Bind.h"

#include <algorithm>
#include <cctype>

namespace pick {

namespace {

constexpr const char* GnomeSchema = "org.gnome.settings-daemon.plugins.media-keys";
// The path is fixed, so binding again overwrites the same entry instead of adding another.
constexpr const char* GnomePath = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/vorbix-pick/";

std::string Lower(std::string text)
{
    // The cast matters: std::tolower is undefined for negative values, which a plain char can
    // hold.
    for (char& character : text)
        character = char(std::tolower(static_cast<unsigned char>(character)));
    return text;
}

// The chord in a notation: one text per modifier, the key, and what joins them.
std::string Notation(const clip::PasteChord& keys, const char* control, const char* shift, const char* alt,
                     const char* super, const char* join, bool lowerKey)
{
    std::string text;
    // The modifiers come out in this fixed order. Ctrl+Alt with key v becomes <Control><Alt>v for
    // GNOME and Ctrl+Alt+V for KDE.
    for (const auto& [modifier, name] :
         {std::pair{clip::ModifierControl, control}, std::pair{clip::ModifierShift, shift},
          std::pair{clip::ModifierAlt, alt}, std::pair{clip::ModifierSuper, super}})
        if (keys.modifiers & modifier)
            text += std::string(name) + join;
    std::string key = keys.key;
    // Only a key of one character changes case; a longer key name keeps its spelling.
    if (key.size() == 1)
        key[0] = char(lowerKey ? std::tolower(static_cast<unsigned char>(key[0]))
                               : std::toupper(static_cast<unsigned char>(key[0])));
    return text + key;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace

Desktop DesktopNamed(const std::string& currentDesktop)
{
    // The names are searched for as parts of the text, so ubuntu:GNOME is found as gnome. The
    // first match in table order wins, and an empty text gives Unknown.
    const std::string names = Lower(currentDesktop);
    const std::pair<const char*, Desktop> known[] = {
        {"gnome", Desktop::Gnome}, {"unity", Desktop::Gnome},       {"xfce", Desktop::Xfce}, {"kde", Desktop::Kde},
        {"sway", Desktop::Sway},   {"hyprland", Desktop::Hyprland}, {"i3", Desktop::I3}};
    for (const auto& [name, desktop] : known)
        if (names.find(name) != std::string::npos)
            return desktop;
    return Desktop::Unknown;
}

// An unknown desktop gets a chord too; it is PlanBinding that refuses it.
clip::PasteChord DefaultBindKeys(Desktop desktop)
{
    if (desktop == Desktop::Kde)
        return {clip::ModifierSuper | clip::ModifierAlt, "v"};
    return {clip::ModifierControl | clip::ModifierAlt, "v"};
}

std::vector<std::string> ParseGnomeList(const std::string& printed)
{
    std::vector<std::string> paths;
    // Takes what stands between each pair of quotes and skips the rest, so ['a', 'b'] gives a and
    // b, while [] or @as [] gives an empty list. A quote without a partner ends the search.
    for (std::size_t at = printed.find('\''); at != std::string::npos; at = printed.find('\'', at + 1)) {
        const std::size_t end = printed.find('\'', at + 1);
        if (end == std::string::npos)
            break;
        paths.push_back(printed.substr(at + 1, end - at - 1));
        // Continues from the closing quote; otherwise it would be taken as an opening one and the
        // comma between two entries would become a path.
        at = end;
    }
    return paths;
}

std::string GnomeList(const std::vector<std::string>& paths)
{
    std::string text = "[";
    for (std::size_t index = 0; index < paths.size(); ++index)
        text += (index ? ", " : "") + Quoted(paths[index]);
    return text + "]";
}

// Each case fills exactly one of commands, line and error, which is how Bind tells what to do.
// gnomeBindings is used for GNOME only.
BindPlan PlanBinding(Desktop desktop, const clip::PasteChord& keys, const std::string& command,
                     const std::string& gnomeBindings)
{
    BindPlan plan;
    switch (desktop) {
    case Desktop::Gnome: {
        std::vector<std::string> paths = ParseGnomeList(gnomeBindings);
        // The user's other shortcuts stay in the list, and the picker's path is added only when
        // missing.
        if (std::find(paths.begin(), paths.end(), GnomePath) == paths.end())
            paths.push_back(GnomePath);
        const std::string entry = std::string(GnomeSchema) + ".custom-keybinding:" + GnomePath;
        // The entry is filled in before the list names it. Bind stops at the first failure, so a
        // half-written entry does not get into the list.
        plan.commands = {
            {"gsettings", "set", entry, "name", "Vorbix Picker"},
            {"gsettings", "set", entry, "command", command},
            {"gsettings", "set", entry, "binding",
             Notation(keys, "<Control>", "<Shift>", "<Alt>", "<Super>", "", true)},
            {"gsettings", "set", GnomeSchema, "custom-keybindings", GnomeList(paths)},
        };
        break;
    }
    case Desktop::Xfce:
        plan.commands = {{"xfconf-query", "-c", "xfce4-keyboard-shortcuts", "-p",
                          "/commands/custom/" + Notation(keys, "<Primary>", "<Shift>", "<Alt>", "<Super>", "", true),
                          "-n", "-t", "string", "-s", command}};
        break;
    case Desktop::Kde:
        // A global shortcut of the picker's desktop entry, read by kglobalaccel.
        plan.commands = {{"kwriteconfig5", "--file", "kglobalshortcutsrc", "--group", "services", "--group",
                          "vorbix-pick.desktop", "--key", "_launch",
                          Notation(keys, "Ctrl", "Shift", "Alt", "Meta", "+", false)}};
        break;
    case Desktop::Sway:
        plan.line = "bindsym " + Notation(keys, "Ctrl", "Shift", "Mod1", "Mod4", "+", true) + " exec " + command;
        plan.where = "~/.config/sway/config (then: swaymsg reload)";
        break;
    case Desktop::I3:
        plan.line = "bindsym " + Notation(keys, "Ctrl", "Shift", "Mod1", "Mod4", "+", true) + " exec " + command;
        plan.where = "~/.config/i3/config (then: i3-msg reload)";
        break;
    case Desktop::Hyprland: {
        // With an empty key, Notation gives only the modifiers, each followed by a space: "CTRL
        // ALT ". The last space is then removed, unless there was no modifier at all.
        std::string modifiers = Notation({keys.modifiers, ""}, "CTRL", "SHIFT", "ALT", "SUPER", " ", false);
        if (!modifiers.empty())
            modifiers.pop_back();
        std::string key = keys.key;
        if (key.size() == 1)
            key[0] = char(std::toupper(static_cast<unsigned char>(key[0])));
        plan.line = "bind = " + modifiers + ", " + key + ", exec, " + command;
        plan.where = "~/.config/hypr/hyprland.conf (read again when saved)";
        break;
    }
    case Desktop::Unknown:
        plan.error = "the desktop is not known (XDG_CURRENT_DESKTOP names none of GNOME, Xfce, KDE, sway, "
                     "Hyprland, i3): bind the command vorbix-pick to a key in its own settings";
        break;
    }
    return plan;
}

}  // namespace pick

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace pick {

// Runs a program found through PATH, waits for it and returns what it wrote to stdout. The
// arguments must hold at least the program's name; error is set only on failure.
std::optional<std::string> RunCommand(const std::vector<std::string>& arguments, std::string& error)
{
    int pipe[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy that dup2 puts on its stdout
    // does not inherit the flag and stays open.
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        error = "cannot make a pipe";
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    // The pointers refer to the strings in arguments, which outlive the spawn call; the null entry
    // marks the end of the array.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = -1;
    const int started = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    std::string output;
    char buffer[4096];
    // Reads to the end before waiting, since a child with more output than the pipe holds would
    // block. The end is seen only because the parent has already closed its own write end.
    for (ssize_t got; started == 0 && (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, std::size_t(got));
    ::close(pipe[0]);
    if (started != 0) {
        error = arguments.front() + " is not installed";
        return std::nullopt;
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal counts as failed, just like a non-zero exit status.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = arguments.front() + " failed";
        return std::nullopt;
    }
    return output;
}

namespace {

bool OnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string directories = path ? path : "";
    for (std::size_t begin = 0; begin <= directories.size();) {
        // The last directory has no colon after it, so its end is the end of the text; begin then
        // moves one past that and the loop stops. Empty entries are skipped.
        const std::size_t end = std::min(directories.find(':', begin), directories.size());
        if (end > begin && ::access((directories.substr(begin, end - begin) + "/" + program).c_str(), X_OK) == 0)
            return true;
        begin = end + 1;
    }
    return false;
}

}  // namespace

// Returns the exit status: 0 when the shortcut is set or its line printed, 1 when that fails, 2
// for keys that cannot be parsed. An empty keysText asks for the desktop's default chord.
int Bind(const std::string& keysText)
{
    const char* current = std::getenv("XDG_CURRENT_DESKTOP");
    const Desktop desktop = DesktopNamed(current ? current : "");
    const std::optional<clip::PasteChord> keys =
        keysText.empty() ? DefaultBindKeys(desktop) : clip::ParsePasteChord(keysText);
    if (!keys) {
        std::fprintf(stderr, "vorbix-pick: %s: give the keys as Ctrl+Alt+V, Super+V or Ctrl+Shift+Insert\n",
                     keysText.c_str());
        return 2;
    }
    std::string error;
    std::string gnomeBindings;
    if (desktop == Desktop::Gnome) {
        const std::optional<std::string> list = RunCommand(
            {"gsettings", "get", "org.gnome.settings-daemon.plugins.media-keys", "custom-keybindings"}, error);
        if (!list) {
            std::fprintf(stderr, "vorbix-pick: %s\n", error.c_str());
            return 1;
        }
        gnomeBindings = *list;
    }
    BindPlan plan = PlanBinding(desktop, *keys, "vorbix-pick", gnomeBindings);
    if (!plan.error.empty()) {
        std::fprintf(stderr, "vorbix-pick: %s\n", plan.error.c_str());
        return 1;
    }
    // For sway, i3 and Hyprland nothing is run or changed; the user adds the line.
    if (!plan.line.empty()) {
        std::printf("Add this line to %s:\n%s\n", plan.where.c_str(), plan.line.c_str());
        return 0;
    }
    // The commands run in order and the first failure ends the loop; what earlier ones have set
    // stays set.
    for (std::vector<std::string>& command : plan.commands) {
        // Plasma 6 names its tool after itself.
        if (command.front() == "kwriteconfig5" && OnPath("kwriteconfig6"))
            command.front() = "kwriteconfig6";
        if (!RunCommand(command, error)) {
            std::fprintf(stderr, "vorbix-pick: the shortcut was not made: %s\n", error.c_str());
            return 1;
        }
    }
    std::printf("vorbix-pick is on %s%s\n", clip::PasteChordText(*keys).c_str(),
                desktop == Desktop::Kde ? " from the next login (or once kglobalaccel reads its settings again)" : "");
    return 0;
}

}  // namespace pick
