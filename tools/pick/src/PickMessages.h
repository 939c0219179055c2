// The texts of vorbix-pick: its ids in Vorbix.catalog with their built-in
// English texts. None of them is a printf format, so a translation can
// never make the program read an argument that is not there.
#pragma once

#include <platform/types.h>

namespace pick {

enum MessageId : LONG {
    MSG_PICK_TITLE = 300,
    MSG_PICK_FIND = 301,
    MSG_PICK_KEYS = 302,
    MSG_PICK_NO_CLIPS = 303,
    MSG_PICK_NO_MATCH = 304,
    MSG_PICK_SEARCHING = 305,
    MSG_PICK_KEPT_MARK = 306,
    MSG_PICK_PICTURE = 307,
    MSG_PICK_DATA = 308,
    MSG_PICK_EMPTY_TEXT = 309,
    MSG_PICK_SECONDS = 310,
    MSG_PICK_MINUTES = 311,
    MSG_PICK_HOURS = 312,
    MSG_PICK_DAYS = 313,
    MSG_PICK_CLEARED = 314,
    MSG_PICK_RESTORED = 315,
    MSG_PICK_KEPT_IN = 316,
    MSG_PICK_FAILED = 317,
    MSG_PICK_COPIED = 318,
    MSG_PICK_NOT_PASTED = 319,
    MSG_PICK_DAMAGED = 320,
};

constexpr LONG FirstPickMessage = 300;
constexpr LONG LastPickMessage = 349;

// Opens Vorbix.catalog in the user's language (PROGDIR:Catalogs, then
// LOCALE:Catalogs); without one the built-in texts serve.
void OpenMessages();
void CloseMessages();

// The text of id in the open catalog, else its built-in text.
const char* Message(LONG id);

// The built-in text of id, or null for an id the picker does not use.
const char* BuiltInMessage(LONG id);

}  // namespace pick
