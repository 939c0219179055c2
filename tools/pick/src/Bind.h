// `vorbix-pick --bind [KEYS]`: the picker on a shortcut of the desktop, made
// with the desktop's own settings tools (gsettings on GNOME, xfconf-query
// on Xfce, kwriteconfig on KDE Plasma), or the line to add to the
// configuration of a tiling compositor (sway, Hyprland, i3). The plan is
// made apart from running it, so that it is tested without the desktops.
#pragma once

#include <clip/PasteKeys.h>

#include <optional>
#include <string>
#include <vector>

namespace pick {

enum class Desktop { Gnome, Xfce, Kde, Sway, Hyprland, I3, Unknown };

// The desktop named by XDG_CURRENT_DESKTOP ("ubuntu:GNOME", "KDE", "sway").
Desktop DesktopNamed(const std::string& currentDesktop);

// The keys bound when none are given: Ctrl+Alt+V, which none of these
// desktops uses; on KDE Plasma, where Klipper's actions sit on Ctrl+Alt
// keys, Meta+Alt+V.
clip::PasteChord DefaultBindKeys(Desktop desktop);

struct BindPlan {
    std::vector<std::vector<std::string>> commands;  // run in order, each without a shell
    std::string line;                                // to add by hand (tiling compositors)
    std::string where;                               // where that line goes
    std::string error;                               // the desktop is not known
};

// GNOME's list of custom keybinding paths as gsettings prints it
// ("['/a/', '/b/']" or "@as []"), and back.
std::vector<std::string> ParseGnomeList(const std::string& printed);
std::string GnomeList(const std::vector<std::string>& paths);

// The plan for the desktop; gnomeBindings is the present list on GNOME.
BindPlan PlanBinding(Desktop desktop, const clip::PasteChord& keys, const std::string& command,
                     const std::string& gnomeBindings);

}  // namespace pick

namespace pick {

// Runs the command without a shell: its standard output, or nullopt with
// a sentence in error when it cannot start or fails.
std::optional<std::string> RunCommand(const std::vector<std::string>& arguments, std::string& error);

// `vorbix-pick --bind [KEYS]`: makes the binding, telling what it did on
// standard output; the exit status.
int Bind(const std::string& keysText);

}  // namespace pick
