// The keys that paste the clipboard in the window a clip is picked for:
// Ctrl+V in most programs, Ctrl+Shift+V in terminals, where Ctrl+V is a
// key of the shell. A built-in table by window class (the X11 WM_CLASS
// class or instance, the Wayland app id) that the PASTEKEYS setting adds to
// or overrides, "CLASS:KEYS|CLASS:KEYS", "*" standing for every other class.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace clip {

enum PasteModifier : unsigned { ModifierShift = 1, ModifierControl = 2, ModifierAlt = 4, ModifierSuper = 8 };

// One chord: modifiers held while the key is pressed. key is the key's name
// as X11 names its keysym ("v", "Insert", "y").
struct PasteChord {
    unsigned modifiers = 0;
    std::string key;
    bool operator==(const PasteChord&) const = default;
};

// "Ctrl+Shift+V", "shift+Insert": nullopt for anything else (an unknown
// modifier, no key, two keys). A single letter is taken in lower case.
std::optional<PasteChord> ParsePasteChord(std::string_view text);

// The chord as ParsePasteChord reads it: "Ctrl+Shift+V".
std::string PasteChordText(const PasteChord& chord);

struct PasteKeysEntry {
    std::string windowClass;  // compared without case; "*" for every other class
    PasteChord chord;
};

// A PASTEKEYS value: nullopt, with the entry that does not read in error,
// when one does not. An empty value is an empty table.
std::optional<std::vector<PasteKeysEntry>> ParsePasteKeys(std::string_view text, std::string& error);

// The built-in table: the terminals that paste the clipboard with
// Ctrl+Shift+V, and Ctrl+V for every other class.
const std::vector<PasteKeysEntry>& BuiltInPasteKeys();

// The chord for a window of these classes (its class and instance names):
// the setting's entries first, then the built-in table; a class before "*".
PasteChord PasteChordFor(const std::vector<std::string>& windowClasses, const std::vector<PasteKeysEntry>& setting);

}  // namespace clip
