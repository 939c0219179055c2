// Translation of FLTK key events into Amiga key codes and qualifiers.
#include "display/fltk/keys.h"

#include "platform/intuition.h"

#include <FL/Enumerations.H>
#include <cctype>

namespace platform::display::fltk {

namespace {

// X11 names the Help key XK_Help; FLTK has its own code for the Mac one.
constexpr int X11HelpKey = 0xff6a;

// Clearing all but the low five bits turns a letter into its control code: Ctrl+C is 0x63 & 0x1f =
// 3. Ctrl with a digit or punctuation gives nullopt here.
std::optional<UWORD> ControlCharacter(int key, int state)
{
    // The range test must come before std::isalpha, which is undefined for FLTK's large key codes.
    if (!(state & FL_CTRL) || key > 0x7f || !std::isalpha(key))
        return std::nullopt;
    return static_cast<UWORD>(std::tolower(key) & 0x1f);
}

std::optional<UWORD> EditingCharacter(int key)
{
    switch (key) {
    case FL_Enter:
    case FL_KP_Enter:
        return 13;
    case FL_Tab:
        return 9;
    case FL_BackSpace:
        return 8;
    case FL_Escape:
        return 27;
    case FL_Delete:
        return 127;
    default:
        return std::nullopt;
    }
}

// The first code point of UTF-8 text when it is within Latin-1.
std::optional<UWORD> Latin1Of(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80)
        return lead;
    // Lead bytes 0xc2 and 0xc3 cover U+0080 to U+00FF. For é, the bytes c3 a9 give (3 << 6) | 0x29
    // = 0xe9. Other lead bytes, or a missing or malformed second byte, end in nullopt.
    if ((lead == 0xc2 || lead == 0xc3) && text.size() >= 2) {
        auto trail = static_cast<unsigned char>(text[1]);
        if ((trail & 0xc0) == 0x80)
            return static_cast<UWORD>(((lead & 0x1f) << 6) | (trail & 0x3f));
    }
    return std::nullopt;
}

}  // namespace

UWORD QualifierOf(int state)
{
    UWORD qualifier = 0;
    if (state & FL_SHIFT)
        qualifier |= IEQUALIFIER_LSHIFT;
    if (state & FL_CAPS_LOCK)
        qualifier |= IEQUALIFIER_CAPSLOCK;
    if (state & FL_CTRL)
        qualifier |= IEQUALIFIER_CONTROL;
    if (state & FL_ALT)
        qualifier |= IEQUALIFIER_LALT;
    if (state & FL_META)
        qualifier |= IEQUALIFIER_LCOMMAND;
    return qualifier;
}

std::optional<UWORD> RawKeyOf(int key)
{
    if (key == FL_F + 1 || key == FL_Help || key == X11HelpKey)
        return RAWKEY_HELP;
    // F2 gives RAWKEY_F1 + 1 and F10 gives RAWKEY_F1 + 9; F1 itself was taken as Help above.
    if (key > FL_F + 1 && key <= FL_F + 10)
        return static_cast<UWORD>(RAWKEY_F1 + (key - FL_F - 1));
    switch (key) {
    case FL_Up:
        return RAWKEY_CRSRUP;
    case FL_Down:
        return RAWKEY_CRSRDOWN;
    case FL_Right:
        return RAWKEY_CRSRRIGHT;
    case FL_Left:
        return RAWKEY_CRSRLEFT;
    default:
        return std::nullopt;
    }
}

std::optional<UWORD> VanillaKeyOf(int key, std::string_view text, int state)
{
    // The editing keys are settled by key code first, so neither the text nor the modifiers change
    // their result.
    if (std::optional<UWORD> editing = EditingCharacter(key))
        return editing;
    if (std::optional<UWORD> control = ControlCharacter(key, state))
        return control;
    // Keys with a raw code and the modifier keys must stop here, before any text of theirs could
    // pass as a character.
    if (RawKeyOf(key) || (key >= FL_Shift_L && key <= FL_Alt_R))
        return std::nullopt;
    return Latin1Of(text);
}

int MenuShortcutOf(char commandKey)
{
    if (!commandKey)
        return 0;
    // Going through unsigned char keeps a character above 0x7f from sign-extending over the
    // modifier bits, and keeps std::isalpha defined.
    auto key = static_cast<unsigned char>(commandKey);
    return FL_CTRL | (std::isalpha(key) ? std::tolower(key) : key);
}

}  // namespace platform::display::fltk
