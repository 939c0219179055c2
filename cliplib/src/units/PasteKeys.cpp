/*
 * Decides which keys paste into a window, from its class names. Settings text such as
 * "kitty:Ctrl+Shift+V | *:Ctrl+V" is parsed into entries of class and chord, with each chord read
 * by ParsePasteChord. PasteChordFor then searches those entries together with the built-in table,
 * and PasteChordText turns a chord back into text for people to read.
 */
#include "clip/PasteKeys.h"

#include <cctype>
#include <strings.h>

namespace clip {

namespace {

struct ModifierName {
    const char* name;
    unsigned modifier;
};

// Several names may stand for one modifier: "Control" and "Mod4" are accepted as input, while
// PasteChordText writes only "Ctrl" and "Super".
const ModifierName ModifierNames[] = {{"Ctrl", ModifierControl}, {"Control", ModifierControl}, {"Shift", ModifierShift},
                                      {"Alt", ModifierAlt},      {"Super", ModifierSuper},     {"Mod4", ModifierSuper}};

bool SameWord(std::string_view a, std::string_view b)
{
    // The sizes are compared first, so a prefix does not match and strncasecmp never reads past a
    // view that has no terminating zero.
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::optional<unsigned> ModifierNamed(std::string_view word)
{
    for (const ModifierName& entry : ModifierNames)
        if (SameWord(word, entry.name))
            return entry.modifier;
    return std::nullopt;
}

bool IsKeyName(std::string_view word)
{
    // Turns away a text that ends in a plus, such as "Ctrl+", whose last word is empty.
    if (word.empty())
        return false;
    for (const char character : word)
        if (!(std::isalnum(static_cast<unsigned char>(character)) || character == '_'))
            return false;
    return true;
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// The first entry that names one of the window's classes, or with
// wildcard the first "*".
const PasteKeysEntry* Find(const std::vector<std::string>& windowClasses, const std::vector<PasteKeysEntry>& entries,
                           bool wildcard)
{
    // Entry order decides before the order of the window's classes, so an earlier entry wins when
    // several match.
    for (const PasteKeysEntry& entry : entries) {
        if (wildcard && entry.windowClass == "*")
            return &entry;
        for (const std::string& name : windowClasses)
            if (!wildcard && SameWord(name, entry.windowClass))
                return &entry;
    }
    return nullptr;
}

}  // namespace

// Reads modifiers up to the last plus, then one key name. "Ctrl+Shift+V" sets two modifiers in two
// rounds, and the third finds no plus and takes "V" as the key, stored as "v". Spaces around the
// words are allowed; an unknown modifier or a bad key name gives nullopt.
std::optional<PasteChord> ParsePasteChord(std::string_view text)
{
    PasteChord chord;
    text = Trimmed(text);
    while (true) {
        const std::size_t plus = text.find('+');
        const std::string_view word = Trimmed(text.substr(0, plus));
        if (plus == std::string_view::npos) {
            if (!IsKeyName(word))
                return std::nullopt;
            chord.key = std::string(word);
            // Only single letters are folded, so that "V" and "v" make the same chord; a longer
            // name such as "Insert" keeps its case.
            if (chord.key.size() == 1)
                chord.key[0] = char(std::tolower(static_cast<unsigned char>(chord.key[0])));
            return chord;
        }
        const std::optional<unsigned> modifier = ModifierNamed(word);
        if (!modifier)
            return std::nullopt;
        // Combined with OR, so naming a modifier twice changes nothing.
        chord.modifiers |= *modifier;
        text.remove_prefix(plus + 1);
    }
}

std::string PasteChordText(const PasteChord& chord)
{
    std::string text;
    // A fixed order, whatever order the chord was written in: "shift+ctrl+v" comes back as
    // "Ctrl+Shift+V".
    for (const auto& [name, modifier] : {std::pair{"Ctrl+", ModifierControl}, std::pair{"Shift+", ModifierShift},
                                         std::pair{"Alt+", ModifierAlt}, std::pair{"Super+", ModifierSuper}})
        if (chord.modifiers & modifier)
            text += name;
    std::string key = chord.key;
    if (key.size() == 1)
        key[0] = char(std::toupper(static_cast<unsigned char>(key[0])));
    return text + key;
}

// Entries are separated by "|". One bad entry refuses the whole text, with error quoting it; a
// blank text is a valid empty list, and a single "|" after the last entry does no harm.
std::optional<std::vector<PasteKeysEntry>> ParsePasteKeys(std::string_view text, std::string& error)
{
    std::vector<PasteKeysEntry> entries;
    while (!Trimmed(text).empty()) {
        const std::size_t bar = text.find('|');
        const std::string_view item = Trimmed(text.substr(0, bar));
        // The last colon separates class from keys, so a class name may hold colons itself; a key
        // name cannot.
        const std::size_t colon = item.rfind(':');
        const std::optional<PasteChord> chord =
            colon == std::string_view::npos ? std::nullopt : ParsePasteChord(item.substr(colon + 1));
        const std::string_view windowClass = colon == std::string_view::npos ? "" : Trimmed(item.substr(0, colon));
        if (!chord || windowClass.empty()) {
            error = "\"" + std::string(item) + "\" is not CLASS:KEYS (such as kitty:Ctrl+Shift+V)";
            return std::nullopt;
        }
        entries.push_back({std::string(windowClass), *chord});
        if (bar == std::string_view::npos)
            break;
        text.remove_prefix(bar + 1);
    }
    return entries;
}

// Every terminal here pastes the CLIPBOARD with Ctrl+Shift+V by default,
// except xterm, which has no key for it at all (Shift+Insert pastes the
// mouse selection): it gets Ctrl+Shift+V too, which pastes the clipboard
// once xterm is told to (the manual page gives the resource line); any
// other key would paste the wrong text without a word.
const std::vector<PasteKeysEntry>& BuiltInPasteKeys()
{
    // Built once, on the first call, and shared from then on; the returned reference stays valid
    // for the rest of the program.
    static const std::vector<PasteKeysEntry> table = [] {
        const PasteChord terminal{ModifierControl | ModifierShift, "v"};
        std::vector<PasteKeysEntry> entries;
        for (const char* name :
             {"XTerm", "UXTerm", "Gnome-terminal", "gnome-terminal-server", "org.gnome.Terminal", "konsole",
              "org.kde.konsole", "Alacritty", "kitty", "foot", "footclient", "Xfce4-terminal", "xfce4-terminal"})
            entries.push_back({name, terminal});
        // Matches a window of any class, but only in the wildcard round of PasteChordFor.
        entries.push_back({"*", PasteChord{ModifierControl, "v"}});
        return entries;
    }();
    return table;
}

PasteChord PasteChordFor(const std::vector<std::string>& windowClasses, const std::vector<PasteKeysEntry>& setting)
{
    // Named classes in both lists go before "*" in either. A setting of "*:Shift+Insert" thus
    // changes ordinary windows, while kitty keeps its built-in Ctrl+Shift+V unless the setting
    // names it. Within each round the setting goes before the built-in table.
    for (const bool wildcard : {false, true})
        for (const std::vector<PasteKeysEntry>* entries : {&setting, &BuiltInPasteKeys()})
            if (const PasteKeysEntry* found = Find(windowClasses, *entries, wildcard))
                return found->chord;
    return PasteChord{ModifierControl, "v"};
}

}  // namespace clip
