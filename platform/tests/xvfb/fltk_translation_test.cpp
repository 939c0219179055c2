// The FLTK backend's translations that need no display: GadTools labels
// into FLTK labels, key events into Amiga keys, menu strips into FLTK menu
// arrays, Amiga font names into FLTK faces, and pens into readable text
// colours.
#include "display/fltk/fonts.h"
#include "display/fltk/keys.h"
#include "display/fltk/labels.h"
#include "display/fltk/painting.h"
#include "display/fltk/toolkit_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace fltk = platform::display::fltk;
using platform::display::FontSpec;
using platform::display::MenuItemModel;
using platform::display::MenuModel;
using platform::display::MenuPick;

// Each row feeds one label to both functions with the same mark character. A mark of 0 means the
// label has none, so its underscores stay text, and a letter of 0 means no shortcut. The letter
// comes back in lower case while the label keeps its own: "_View Clip" gives "&View Clip" and 'v'.
TEST(FltkLabels, MarkedLetterBecomesUnderlinedAndMarkupIsDoubled)
{
    struct Case {
        const char* label;
        char mark;
        const char* toolkit;
        char letter;
    } cases[] = {
        {"_View Clip", '_', "&View Clip", 'v'},
        {"Clip _Number", '_', "Clip &Number", 'n'},
        {"_Update Clip List", '_', "&Update Clip List", 'u'},
        {"Delete Clip", '_', "Delete Clip", 0},
        {"Load & Save", 0, "Load && Save", 0},
        {"@home", 0, "@@home", 0},
        {"_A_B", '_', "&A_B", 'a'},  // only the first mark counts
        {"_&x", '_', "&&x", '&'},    // a mark before '&' cannot underline it
        {"Trailing_", '_', "Trailing_", 0},
        {"snake_case", 0, "snake_case", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fltk::ToolkitLabel(c.label, c.mark), c.toolkit) << c.label;
        EXPECT_EQ(fltk::ShortcutLetter(c.label, c.mark), c.letter) << c.label;
    }
}

// The typed text wins over the key, so 'v' with "V" gives 'V', and its UTF-8 is decoded first: C3
// A9 becomes 0xE9. Without text the key and state decide: Ctrl+Shift+L must still give 12, the low
// five bits of 'L' (0x4C). An empty result means that the key has no vanilla code.
TEST(FltkKeys, CharactersBecomeVanillaKeys)
{
    struct Case {
        int key;
        const char* text;
        int state;
        std::optional<UWORD> vanilla;
    } cases[] = {
        {'v', "v", 0, 'v'},
        {'v', "V", FL_SHIFT, 'V'},
        {'5', "5", 0, '5'},
        {FL_Enter, "\r", 0, 13},
        {FL_KP_Enter, "\r", 0, 13},
        {FL_Tab, "\t", 0, 9},
        {FL_BackSpace, "\b", 0, 8},
        {FL_Escape, "\x1b", 0, 27},
        {FL_Delete, "", 0, 127},
        {'l', "\x0c", FL_CTRL, 12},
        {'L', "", FL_CTRL | FL_SHIFT, 12},
        {'e', "\xc3\xa9", 0, 0xe9},              // é, within Latin-1
        {'e', "\xe2\x82\xac", 0, std::nullopt},  // the euro sign is not
        {FL_F + 1, "", 0, std::nullopt},
        {FL_Up, "", 0, std::nullopt},
        {FL_Shift_L, "", FL_SHIFT, std::nullopt},
        {FL_Home, "", 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fltk::VanillaKeyOf(c.key, c.text, c.state), c.vanilla) << "key " << c.key;
}

// The function keys run on from 0x51 for F2 to 0x59 for F10, and F11 has no code. Letters and
// Escape must give nothing here, because VanillaKeyOf already reports them.
TEST(FltkKeys, KeysWithoutCharacterBecomeRawKeys)
{
    struct Case {
        int key;
        std::optional<UWORD> raw;
    } cases[] = {
        {FL_F + 1, RAWKEY_HELP},                            // PC keyboards have no Help key
        {FL_Help, RAWKEY_HELP},     {0xff6a, RAWKEY_HELP},  // XK_Help
        {FL_F + 2, 0x51},           {FL_F + 10, 0x59},          {FL_F + 11, std::nullopt},    {FL_Up, RAWKEY_CRSRUP},
        {FL_Down, RAWKEY_CRSRDOWN}, {FL_Left, RAWKEY_CRSRLEFT}, {FL_Right, RAWKEY_CRSRRIGHT}, {'a', std::nullopt},
        {FL_Escape, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fltk::RawKeyOf(c.key), c.raw) << "key " << c.key;
}

TEST(FltkKeys, QualifiersAndMenuShortcuts)
{
    EXPECT_EQ(fltk::QualifierOf(0), 0);
    EXPECT_EQ(fltk::QualifierOf(FL_SHIFT | FL_CTRL), IEQUALIFIER_LSHIFT | IEQUALIFIER_CONTROL);
    EXPECT_EQ(fltk::QualifierOf(FL_ALT | FL_META | FL_CAPS_LOCK),
              IEQUALIFIER_LALT | IEQUALIFIER_LCOMMAND | IEQUALIFIER_CAPSLOCK);
    // The letter is lowered because FLTK takes an upper-case letter in a shortcut to mean that
    // Shift is held too.
    EXPECT_EQ(fltk::MenuShortcutOf('L'), FL_CTRL | 'l');
    EXPECT_EQ(fltk::MenuShortcutOf('q'), FL_CTRL | 'q');
    EXPECT_EQ(fltk::MenuShortcutOf('?'), FL_CTRL | '?');
    // No command key must give 0 and not a bare FL_CTRL, so that the item gets no shortcut at all.
    EXPECT_EQ(fltk::MenuShortcutOf(0), 0);
}

namespace {

// The menu number is left at its default; items of a later menu must set it themselves, as the
// test below does for menu 1.
MenuItemModel Item(const char* label, int number, char key = 0)
{
    MenuItemModel item;
    item.label = label;
    item.item = number;
    item.commandKey = key;
    return item;
}

// A bar takes an item number like any other item, so the item after it is numbered one higher.
MenuItemModel Bar(int number)
{
    MenuItemModel bar;
    bar.separator = true;
    bar.item = number;
    return bar;
}

}  // namespace

// The array FLTK walks: each menu a submenu title closed by an empty entry,
// the strip closed by one more; a separator bar is no entry of its own but
// the divider of the entry before it, and the numbers stay the Amiga's.
TEST(FltkMenu, StripBecomesFltkMenuArray)
{
    // Load is item 0, the bar 1 and Quit 2, so items[2] in the next line is Quit.
    MenuModel project{"PROJECT", true, {Item("Load...", 0, 'L'), Bar(1), Item("Quit", 2, 'Q')}};
    project.items[2].enabled = false;
    MenuItemModel options = Item("Options", 0);
    options.menu = 1;
    MenuItemModel sub = Item("Sharp", 0);
    // The submenu entry carries the whole path itself, menu 1, item 0, sub 0, which is what its
    // pick must return.
    sub.menu = 1;
    sub.sub = 0;
    sub.checkable = true;
    sub.checked = true;
    options.subItems = {sub};
    MenuModel settings{"SETTINGS", false, {options}};

    fltk::ToolkitMenu menu({project, settings});
    const Fl_Menu_Item* items = menu.items();
    ASSERT_NE(items, nullptr);
    EXPECT_STREQ(items[0].label(), "PROJECT");
    EXPECT_TRUE(items[0].submenu());
    EXPECT_STREQ(items[1].label(), "Load...");
    EXPECT_EQ(items[1].shortcut(), FL_CTRL | 'l');
    // The bar between Load and Quit survives only as this flag on Load.
    EXPECT_TRUE(items[1].flags & FL_MENU_DIVIDER);
    EXPECT_EQ(fltk::ToolkitMenu::PickOf(&items[1])->item, 0);
    EXPECT_STREQ(items[2].label(), "Quit");
    EXPECT_FALSE(items[2].active());
    // Index and item number agree here by coincidence: the title adds an entry before Quit and the
    // bar takes one away.
    EXPECT_EQ(fltk::ToolkitMenu::PickOf(&items[2])->item, 2);
    // The entry without a label closes PROJECT, so SETTINGS starts at index 4.
    EXPECT_EQ(items[3].label(), nullptr);
    EXPECT_STREQ(items[4].label(), "SETTINGS");
    EXPECT_FALSE(items[4].active());
    EXPECT_STREQ(items[5].label(), "Options");
    EXPECT_TRUE(items[5].submenu());
    // A title that opens a submenu cannot itself be chosen, so it yields no pick.
    EXPECT_FALSE(fltk::ToolkitMenu::PickOf(&items[5]));
    EXPECT_STREQ(items[6].label(), "Sharp");
    EXPECT_TRUE(items[6].checkbox());
    EXPECT_TRUE(items[6].value());
    std::optional<MenuPick> pick = fltk::ToolkitMenu::PickOf(&items[6]);
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->menu, 1);
    EXPECT_EQ(pick->item, 0);
    EXPECT_EQ(pick->sub, 0);
    // Three closing entries follow one another: 7 ends the Options submenu, 8 ends SETTINGS and 9
    // ends the strip.
    for (int end : {7, 8, 9})
        EXPECT_EQ(items[end].label(), nullptr) << end;
    // The size counts the closing entries too, indices 0 to 9.
    EXPECT_EQ(items[0].size(), 10);
}

// The result is a null pointer, not an array holding just the closing entry, so users of items()
// must test for it.
TEST(FltkMenu, EmptyStripHasNoArray) { EXPECT_EQ(fltk::ToolkitMenu({}).items(), nullptr); }

// A font is found only when both its name and its height are accepted; an unknown name or a height
// of 0 or 200 gives no font rather than a nearby one.
TEST(FltkFonts, AmigaNamesMapToFltkFaces)
{
    struct Case {
        FontSpec font;
        std::optional<Fl_Font> face;
    } cases[] = {
        {{"Helvetica.font", 13}, FL_HELVETICA},
        {{"helvetica.font", 24}, FL_HELVETICA},  // Amiga font names ignore case
        {{"topaz.font", 8}, FL_SCREEN},
        {{"topaz.font", 11}, FL_SCREEN},
        {{"topaz.font", 10}, std::nullopt},  // topaz comes in 8, 9 and 11 only
        {{"courier.font", 15}, FL_COURIER},
        {{"times.font", 18}, FL_TIMES},
        {{"Helvetica.font", 200}, std::nullopt},
        {{"Helvetica.font", 0}, std::nullopt},
        {{"Unknown.font", 13}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<fltk::ToolkitFont> font = fltk::ToolkitFontOf(c.font);
        // Presence is compared first, so that c.face is read below only when it holds a value.
        ASSERT_EQ(font.has_value(), c.face.has_value()) << c.font.name << " " << c.font.height;
        if (font) {
            EXPECT_EQ(font->face, *c.face) << c.font.name;
            EXPECT_EQ(font->size, c.font.height) << c.font.name;
        }
    }
}

namespace {

// Relative luminance as WCAG defines it, from 0 for black to 1 for white. The shifts expect a
// colour packed as 0xRRGGBB00; a bare FLTK palette index lies in the low byte and would count as
// black.
double Luminance(Fl_Color colour)
{
    // Undoes the sRGB curve for one channel. Values up to 10 (10 / 255 = 0.0392) take the straight
    // part, 11 and above the power.
    const auto linear = [](unsigned value) {
        const double share = value / 255.0;
        return share <= 0.03928 ? share / 12.92 : std::pow((share + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear((colour >> 24) & 0xFF) + 0.7152 * linear((colour >> 16) & 0xFF) +
           0.0722 * linear((colour >> 8) & 0xFF);
}

// The lighter colour is always divided by the darker, so the order of the arguments does not
// matter. Black and white give 1.05 / 0.05 = 21, and equal colours give 1.
double Contrast(Fl_Color first, Fl_Color second)
{
    const double a = Luminance(first), b = Luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

}  // namespace

// Every pen's text reads at 4.5:1 or better on the window's grey and on the
// other pens it may be drawn over; the highlight stays apart from plain text.
TEST(FltkPens, TextReadsOnItsBackground)
{
    // All 64 pairs are tried, including a pen on itself. That pair has a contrast of 1 in its own
    // colour, so TextPenColour must answer with a different one there.
    for (int back = 0; back < 8; ++back)
        for (int pen = 0; pen < 8; ++pen)
            EXPECT_GE(Contrast(fltk::TextPenColour(pen, back), fltk::PenColour(back)), 4.5)
                << "pen " << pen << " on pen " << back;
    EXPECT_NE(fltk::TextPenColour(2, 0), fltk::TextPenColour(1, 0));
    // Pens that already read well on their background must keep their exact colour; only the
    // others may be changed.
    EXPECT_EQ(fltk::TextPenColour(1, 0), fltk::PenColour(1));
    EXPECT_EQ(fltk::TextPenColour(2, 1), fltk::PenColour(2));
}
