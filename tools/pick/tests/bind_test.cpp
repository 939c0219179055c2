// The shortcut made for each desktop: the commands of its own settings
// tools with the keys in their notation, or the line for a tiling
// compositor's configuration; GNOME's list of bindings keeps what is there.
#include "Bind.h"

#include <gtest/gtest.h>

namespace {

using pick::Desktop;

TEST(Bind, TheDesktopIsReadFromItsName)
{
    // A name may carry a prefix before a colon, as ubuntu:GNOME does, and still gives its desktop.
    // An empty name and a desktop with no entry of its own, LXQt, both give Unknown.
    const std::pair<const char*, Desktop> cases[] = {
        {"ubuntu:GNOME", Desktop::Gnome}, {"XFCE", Desktop::Xfce}, {"KDE", Desktop::Kde},  {"sway", Desktop::Sway},
        {"Hyprland", Desktop::Hyprland},  {"i3", Desktop::I3},     {"", Desktop::Unknown}, {"LXQt", Desktop::Unknown},
    };
    for (const auto& [name, desktop] : cases)
        EXPECT_EQ(pick::DesktopNamed(name), desktop) << name;
}

TEST(Bind, EachDesktopGetsTheKeysInItsOwnNotation)
{
    const clip::PasteChord keys{clip::ModifierControl | clip::ModifierAlt, "v"};
    // The entry is written as gsettings takes a relocatable schema, the schema's name, a colon and
    // the path of one instance. The path has to begin and end with a slash.
    const std::string entry = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:/org/gnome/"
                              "settings-daemon/plugins/media-keys/custom-keybindings/vorbix-pick/";
    // A desktop is set up either by commands or by a configuration line, so one of the two
    // expectations is empty in each case. Only the last command is compared, as that is the one
    // holding the keys for Xfce and KDE.
    const struct {
        Desktop desktop;
        std::vector<std::string> lastCommand;
        std::string line;
    } cases[] = {
        {Desktop::Xfce,
         {"xfconf-query", "-c", "xfce4-keyboard-shortcuts", "-p", "/commands/custom/<Primary><Alt>v", "-n", "-t",
          "string", "-s", "vorbix-pick"},
         ""},
        {Desktop::Kde,
         {"kwriteconfig5", "--file", "kglobalshortcutsrc", "--group", "services", "--group", "vorbix-pick.desktop",
          "--key", "_launch", "Ctrl+Alt+V"},
         ""},
        {Desktop::Sway, {}, "bindsym Ctrl+Mod1+v exec vorbix-pick"},
        {Desktop::I3, {}, "bindsym Ctrl+Mod1+v exec vorbix-pick"},
        {Desktop::Hyprland, {}, "bind = CTRL ALT, V, exec, vorbix-pick"},
    };
    for (const auto& test : cases) {
        const pick::BindPlan plan = pick::PlanBinding(test.desktop, keys, "vorbix-pick", "");
        EXPECT_EQ(plan.line, test.line);
        // back() on an empty vector is undefined, so a plan without commands is compared as an
        // empty list.
        EXPECT_EQ(plan.commands.empty() ? std::vector<std::string>() : plan.commands.back(), test.lastCommand);
    }
    // "@as []" is how an empty string array prints in GVariant text: the type is spelled out
    // because there is no element to tell it.
    const pick::BindPlan gnome = pick::PlanBinding(Desktop::Gnome, keys, "vorbix-pick", "@as []");
    // ASSERT stops the test here when the count differs, so that commands[2] is not read past the
    // end.
    ASSERT_EQ(gnome.commands.size(), 4u);
    EXPECT_EQ(gnome.commands[2], (std::vector<std::string>{"gsettings", "set", entry, "binding", "<Control><Alt>v"}));
    EXPECT_FALSE(pick::PlanBinding(Desktop::Unknown, keys, "vorbix-pick", "").error.empty());
}

TEST(Bind, GnomeKeepsItsOtherBindingsAndListsOursOnce)
{
    const std::string ours = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/vorbix-pick/";
    // The present lists end in a newline, as a tool's output does, and the written ones must not.
    // The cases are an empty list, one with another's binding, which stays in front, and one that
    // already holds ours, which must not gain a second copy.
    const struct {
        std::string present;
        std::string written;
    } cases[] = {
        {"@as []\n", "['" + ours + "']"},
        {"['/a/custom0/']\n", "['/a/custom0/', '" + ours + "']"},
        {"['/a/custom0/', '" + ours + "']\n", "['/a/custom0/', '" + ours + "']"},
    };
    for (const auto& test : cases) {
        const pick::BindPlan plan =
            pick::PlanBinding(Desktop::Gnome, pick::DefaultBindKeys(Desktop::Gnome), "vorbix-pick", test.present);
        // The list is the last argument of the last command.
        EXPECT_EQ(plan.commands.back().back(), test.written) << test.present;
    }
    // KDE's default holds Super+Alt, not the Ctrl+Alt given for it in the test above.
    EXPECT_EQ(pick::DefaultBindKeys(Desktop::Kde), (clip::PasteChord{clip::ModifierSuper | clip::ModifierAlt, "v"}));
}

}  // namespace
