// The keys that paste in a window: chords read from their text, the
// PASTEKEYS setting read and checked, and the chord chosen for a window's
// classes from the setting before the built-in table.
#include <clip/PasteKeys.h>

#include <gtest/gtest.h>

namespace {

using clip::PasteChord;

TEST(PasteKeys, ChordsReadFromTheirText)
{
    // Modifier names are read without regard to case, with spaces allowed around the parts, and
    // control means the same as Ctrl. A letter key is stored in lower case, while Insert keeps its
    // capital. A chord needs exactly one key, and it comes last.
    const struct {
        const char* text;
        std::optional<PasteChord> chord;
    } cases[] = {
        {"Ctrl+V", PasteChord{clip::ModifierControl, "v"}},
        {" control + shift + v ", PasteChord{clip::ModifierControl | clip::ModifierShift, "v"}},
        {"Shift+Insert", PasteChord{clip::ModifierShift, "Insert"}},
        {"y", PasteChord{0, "y"}},
        {"Hyper+V", std::nullopt},
        {"Ctrl+", std::nullopt},
        {"Ctrl+V+W", std::nullopt},
        {"", std::nullopt},
        {"Ctrl+V;rm", std::nullopt},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        EXPECT_EQ(clip::ParsePasteChord(test.text), test.chord);
        if (test.chord) {
            // Text written from a chord must read back as the same chord.
            EXPECT_EQ(clip::ParsePasteChord(clip::PasteChordText(*test.chord)), test.chord);
        }
    }
}

TEST(PasteKeys, TheSettingIsReadWholeOrRefusedNamingTheEntry)
{
    std::string error;
    const auto entries = clip::ParsePasteKeys("Emacs:Ctrl+Y | *:Shift+Insert", error);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[0].windowClass, "Emacs");
    EXPECT_EQ((*entries)[1].chord, (PasteChord{clip::ModifierShift, "Insert"}));
    // An empty setting is valid and has no entries; it must not be mistaken for a refusal, which
    // is nullopt.
    EXPECT_TRUE(clip::ParsePasteKeys("", error).value().empty());
    // One bad entry refuses the whole setting, even though the first is good, and the message
    // quotes the entry at fault.
    EXPECT_FALSE(clip::ParsePasteKeys("Emacs:Ctrl+Y|kitty", error));
    EXPECT_NE(error.find("\"kitty\""), std::string::npos) << error;
    EXPECT_FALSE(clip::ParsePasteKeys(":Ctrl+V", error));
}

TEST(PasteKeys, TheWindowClassChoosesTheChord)
{
    std::string error;
    const auto setting = clip::ParsePasteKeys("Emacs:Ctrl+Y|kitty:Shift+Insert", error).value();
    const PasteChord control{clip::ModifierControl, "v"};
    const PasteChord terminal{clip::ModifierControl | clip::ModifierShift, "v"};
    // The order these cases pin down: a class named in the setting, then the built-in table, then
    // the setting's "*", then Ctrl+V. So kitty follows the setting to Shift+Insert, foot keeps
    // Ctrl+Shift+V despite a "*", Firefox takes the "*", and a window without classes gets Ctrl+V.
    const struct {
        std::vector<std::string> classes;
        std::vector<clip::PasteKeysEntry> setting;
        PasteChord chord;
    } cases[] = {
        {{"Firefox", "Navigator"}, {}, control},
        {{"XTerm", "xterm"}, {}, terminal},
        {{"Gnome-terminal", "gnome-terminal-server"}, {}, terminal},
        {{"org.kde.konsole"}, {}, terminal},
        {{"Alacritty", "Alacritty"}, {}, terminal},
        {{"foot"}, {}, terminal},
        {{"xfce4-terminal"}, {}, terminal},
        {{"KITTY"}, {}, terminal},  // classes compare without case
        {{"kitty"}, setting, PasteChord{clip::ModifierShift, "Insert"}},
        {{"Emacs", "emacs"}, setting, PasteChord{clip::ModifierControl, "y"}},
        {{}, setting, control},
        {{"Firefox"}, clip::ParsePasteKeys("*:Shift+Insert", error).value(), PasteChord{clip::ModifierShift, "Insert"}},
        // a class named in the built-in table wins over the setting's "*"
        {{"foot"}, clip::ParsePasteKeys("*:Shift+Insert", error).value(), terminal},
    };
    for (const auto& test : cases) {
        // front() on an empty vector is undefined, and one case has no classes.
        SCOPED_TRACE(test.classes.empty() ? "no class" : test.classes.front());
        EXPECT_EQ(clip::PasteChordFor(test.classes, test.setting), test.chord);
    }
}

}  // namespace
