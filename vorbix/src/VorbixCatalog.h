// The message catalog of Vorbix: every text the program shows, by catalog
// id, with its built-in English text, looked up in "Vorbix.catalog" when one
// is open.
#pragma once

#include <platform/locale.h>
#include <platform/types.h>

// The open message catalog, or null (opened at start-up, closed at the end).
extern struct Catalog* catalog;

// The catalog ids; the names are those of catalogs/Vorbix.cd.
enum VorbixMessageId : LONG {
    MSG_SCREEN_TITLE = 0,
    MSG_WINDOW_TITLE = 1,
    MSG_ABOUT_TEXT = 2,
    MSG_ABOUT_TITLE = 3,
    MSG_CLIPREQ_TITLE = 4,
    MSG_CLIPREQ_LINE1 = 5,
    MSG_CLIPREQ_LINE2 = 6,
    MSG_CLIPREQ_NUMBER = 7,
    MSG_CLIPREQ_OKAY = 8,
    MSG_CLIPREQ_CANCEL = 9,
    MSG_CLIPREQ_CURRENT = 10,
    MSG_TT_CLIPPATH = 11,
    MSG_TT_TEXTEDITOR = 12,
    MSG_TT_TEXTVIEWER = 13,
    MSG_TT_IMAGEEDITOR = 14,
    MSG_TT_IMAGEVIEWER = 15,
    MSG_TT_PROGRAMPATH = 16,
    MSG_TT_HELPVIEWER = 17,
    MSG_TT_HELPFILE = 18,
    MSG_SAVE_TITLE = 19,
    MSG_FILEREQ_TITLE = 21,
    MSG_FILEREQ_OKAY = 22,
    MSG_FILEREQ_CANCEL = 23,
    MSG_MENU_PROJECT = 24,
    MSG_MENU_LOAD = 25,
    MSG_MENU_SAVE = 26,
    MSG_MENU_EDITTEXT = 27,
    MSG_MENU_EDITIMAGE = 28,
    MSG_MENU_ABOUT = 29,
    MSG_MENU_HELP = 30,
    MSG_MENU_QUIT = 31,
    MSG_CMDKEY_LOAD = 32,
    MSG_CMDKEY_SAVE = 33,
    MSG_CMDKEY_ABOUT = 34,
    MSG_CMDKEY_HELP = 35,
    MSG_CMDKEY_QUIT = 36,
    MSG_GAD_VIEWCLIP = 39,
    MSG_GAD_MAKECLIP = 40,
    MSG_GAD_CLIPLIST = 41,
    MSG_GAD_TOOLTYPES = 42,
    MSG_GAD_CLIPSIZE = 43,
    MSG_GAD_CLIPTYPE = 44,
    MSG_GAD_DELETE = 45,
    MSG_GAD_STATUS = 46,
    MSG_GAD_CLIPNUMBER = 47,
    MSG_GAD_UPDATE = 48,
    MSG_BUTTONS_CONTINUE = 49,
    MSG_BUTTONS_YES_NO = 50,
    MSG_BUTTONS_ASCII = 53,
    MSG_BUTTONS_VIEW_EDIT = 54,
    MSG_BUTTONS_IMAGE_TEXT = 55,
    MSG_CLIPREQ_NAME = 56,
    MSG_TITLE_SYSTEM = 57,
    MSG_TITLE_FILING = 58,
    MSG_TITLE_MEMORY = 59,
    MSG_TITLE_USER = 60,
    MSG_TITLE_TOOLTYPE = 61,
    MSG_ICON_NOT_FOUND = 62,
    MSG_QUIT_SURE = 63,
    MSG_TITLE_SANITY = 64,
    MSG_FILE_NOT_LOADED = 65,
    MSG_NO_LIBRARY = 66,
    MSG_NO_GUI = 68,
    MSG_COMMAND_FAILED = 69,
    MSG_NO_CLIP_UNIT = 70,
    MSG_TRY_ASCII = 72,
    MSG_NOT_ASCII = 73,
    MSG_WHICH_CLIP_TYPE = 74,
    MSG_WHAT_TO_DO = 75,
    MSG_TITLE_HELP_ME = 76,
    MSG_WRITE_SURE = 78,
    MSG_NO_TRANSLATE = 79,
    MSG_EMPTY_SLOT = 81,
    MSG_DELETE_SURE = 84,
    MSG_NEED_CLIP_NUMBER = 85,
    MSG_OUT_OF_RANGE = 87,
    MSG_LOADING = 88,
    MSG_NO_CLIP_INFO = 89,
    MSG_WAITING = 90,
    MSG_NO_CLIP_TO_FILE = 91,
    MSG_TRANSLATING = 92,
    MSG_SAVE_ABORTED = 93,
    MSG_NO_CLIPBOARD = 94,
    MSG_NOT_READ = 95,
    MSG_TRANSFER_PROBLEM = 96,
    MSG_TRANSFER_COMPLETE = 97,
    MSG_CLIP_DELETED = 98,
    MSG_USER_SENSES = 99,
    MSG_CLIP_WRITTEN = 100,
    MSG_SETTING_TOO_LONG = 101,
    MSG_ABOUT_AUTHOR = 102,
    MSG_ABOUT_CONTACT = 103,
    MSG_SAVE_ONTO_CLIP = 104,
    MSG_NO_CLIP_DIRECTORY = 200,
    MSG_CLIP_DIRECTORY_UNREADABLE = 201,
    MSG_NOT_INSTALLED = 202,
    MSG_ASL_SHOW = 203,
    MSG_ASL_ALL_FILES = 204,
    MSG_ASL_CUSTOM_FILTER = 205,
    MSG_ASL_EXISTING_FILE = 206,
    MSG_ASL_FAVORITES = 207,
    MSG_ASL_ADD_FAVORITES = 208,
    MSG_ASL_MANAGE_FAVORITES = 209,
    MSG_ASL_FILESYSTEMS = 210,
    MSG_ASL_FILENAME = 211,
    MSG_ASL_NEW_DIRECTORY = 212,
    MSG_ASL_NEW_DIRECTORY_TIP = 213,
    MSG_ASL_PREVIEW = 214,
    MSG_ASL_SAVE = 215,
    MSG_ASL_HIDDEN = 216,
    MSG_MENU_PICKER = 230,
};

// The first block of catalog ids runs from 0 to MSG_COUNT - 1; later
// messages take blocks of their own from 200 on.
constexpr LONG MSG_COUNT = 105;

// The catalog's text for id when a catalog is open and has one, else
// builtIn. A catalog text whose printf conversions differ from those of
// builtIn is not used: the program formats these texts, and a wrong
// conversion would read arguments that are not there.
CONST_STRPTR CMsg(LONG id, CONST_STRPTR builtIn);

// The built-in text of id, or null for an id no message uses.
CONST_STRPTR BuiltInMsg(LONG id);

// The value of a setting in the icon's tool types: under its key as the
// catalog names it (key, id keyId), else under the built-in English key,
// else under its key in any installed translation (PROGDIR:Catalogs and
// LOCALE:Catalogs), so that an icon written in another language still gives
// its settings; else (also when icon.library cannot be opened) defaultValue.
STRPTR GetSettingStr(STRPTR* toolTypes, LONG keyId, CONST_STRPTR key, STRPTR defaultValue);
// Drops the installed translations' key names that GetSettingStr read, so
// that the next lookup reads them again.
void ForgetInstalledKeys(void);
