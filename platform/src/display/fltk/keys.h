// What an FLTK key event is to an Amiga window: a character for
// IDCMP_VANILLAKEY, a raw key code for the keys without one (function,
// cursor and Help keys) for IDCMP_RAWKEY, and the input qualifiers.
//
// The PC keyboard has no Amiga keys, so: Ctrl stands for Right-Amiga (it
// picks menu items by their command keys, shown as "Ctrl+L"); Alt with a
// gadget's underlined letter works that gadget; F1 and the X11 Help key are
// the Help key.
#pragma once

#include "platform/types.h"

#include <optional>
#include <string_view>

namespace platform::display::fltk {

// IEQUALIFIER_ bits for an FLTK event state (Fl::event_state()).
UWORD QualifierOf(int state);

// The raw key code of a key that produces no character, or nullopt.
std::optional<UWORD> RawKeyOf(int key);

// The character a key produces, given FLTK's key, its text (UTF-8) and the
// event state; nullopt for keys without one (modifiers, function keys) and
// for characters outside Latin-1, which an Amiga window cannot receive.
std::optional<UWORD> VanillaKeyOf(int key, std::string_view text, int state);

// The FLTK shortcut of a menu command key (Ctrl and the key), or 0.
int MenuShortcutOf(char commandKey);

}  // namespace platform::display::fltk
