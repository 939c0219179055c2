// The message catalog of Vorbix: the table of built-in texts and the lookup
// through locale.library that every shown text passes.
#include "VorbixCatalog.h"

#include <Lumbrel.h>
#include <platform/dos.h>
#include <quorvel/ToolTypes.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Pairs a message number with its English text. The texts are string literals, so a pointer handed
// out by BuiltInMsg stays valid for the whole run.
struct BuiltInText {
    LONG id;
    CONST_STRPTR text;
};

// Searched by id, so the order of the entries does not matter; with two entries for one id the
// first would win. CMsg does not read this table but falls back on the text its caller passes, so
// a wording such as that of MSG_SAVE_TITLE stands both here and at the call, and a change has to
// be made in both. The MSG_TT_ texts also serve GetSettingStr as the English key names.
const BuiltInText BuiltInTexts[] = {
    {MSG_SCREEN_TITLE, "Vorbix! by the Vorbix developers"},
    {MSG_WINDOW_TITLE, "Vorbix! by the Vorbix developers - Clipboard Manager:"},
    {MSG_ABOUT_TEXT,
     "%s was written by %s\nin C++20, built with CMake and GoogleTest\non the FLTK toolkit.\n\nIt is designed to make "
     "using the clipboard\nsystem easier and more powerful.\n\nYou can reach the author at\n%s"},
    {MSG_ABOUT_TITLE, "About the program..."},
    {MSG_CLIPREQ_TITLE, "Vorbix! by the Vorbix developers needs a Clip number from you:"},
    {MSG_CLIPREQ_LINE1, "Please enter a clipboard number for the function"},
    {MSG_CLIPREQ_LINE2, "that you have requested (0 [Default] to 255)"},
    {MSG_CLIPREQ_NUMBER, "Clip _Number"},
    {MSG_CLIPREQ_OKAY, "_OKAY"},
    {MSG_CLIPREQ_CANCEL, "_CANCEL"},
    {MSG_CLIPREQ_CURRENT, "Current #:"},
    {MSG_TT_CLIPPATH, "CLIPPATH"},
    {MSG_TT_TEXTEDITOR, "TEXTEDITOR"},
    {MSG_TT_TEXTVIEWER, "TEXTVIEWER"},
    {MSG_TT_IMAGEEDITOR, "IMAGEEDITOR"},
    {MSG_TT_IMAGEVIEWER, "IMAGEVIEWER"},
    {MSG_TT_PROGRAMPATH, "PROGRAMPATH"},
    {MSG_TT_HELPVIEWER, "HELPVIEWER"},
    {MSG_TT_HELPFILE, "HELPFILE"},
    {MSG_SAVE_TITLE, "Save Clip to File..."},
    {MSG_FILEREQ_TITLE, "Enter a File Name..."},
    {MSG_FILEREQ_OKAY, " OKAY! "},
    {MSG_FILEREQ_CANCEL, " CANCEL! "},
    {MSG_MENU_PROJECT, "PROJECT"},
    {MSG_MENU_LOAD, "Load..."},
    {MSG_MENU_SAVE, "Save"},
    {MSG_MENU_EDITTEXT, "Edit Text..."},
    {MSG_MENU_EDITIMAGE, "Edit Image..."},
    {MSG_MENU_ABOUT, "About.."},
    {MSG_MENU_HELP, "Help..."},
    {MSG_MENU_QUIT, "Quit"},
    {MSG_CMDKEY_LOAD, "L"},
    {MSG_CMDKEY_SAVE, "S"},
    {MSG_CMDKEY_ABOUT, "I"},
    {MSG_CMDKEY_HELP, "H"},
    {MSG_CMDKEY_QUIT, "Q"},
    {MSG_GAD_VIEWCLIP, "_View Clip"},
    {MSG_GAD_MAKECLIP, "_Make Clip"},
    {MSG_GAD_CLIPLIST, "Clip List:"},
    {MSG_GAD_TOOLTYPES, "Tool Types:"},
    {MSG_GAD_CLIPSIZE, "Clip Size (bytes):"},
    {MSG_GAD_CLIPTYPE, "Clip Type:"},
    {MSG_GAD_DELETE, "Delete Clip"},
    {MSG_GAD_STATUS, "Status:"},
    {MSG_GAD_CLIPNUMBER, "Clip #:"},
    {MSG_GAD_UPDATE, "_Update Clip List"},
    {MSG_BUTTONS_CONTINUE, "CONTINUE|ABORT!"},
    {MSG_BUTTONS_YES_NO, "YES|NO"},
    {MSG_BUTTONS_ASCII, "USE ASCII METHOD|ABORT!"},
    {MSG_BUTTONS_VIEW_EDIT, "VIEW CLIP|EDIT CLIP|ABORT"},
    {MSG_BUTTONS_IMAGE_TEXT, "IMAGE|TEXT"},
    {MSG_CLIPREQ_NAME, "ClipNumber requester"},
    {MSG_TITLE_SYSTEM, "System PROBLEM:"},
    {MSG_TITLE_FILING, "Filing PROBLEM:"},
    {MSG_TITLE_MEMORY, "Out of Memory perhaps??"},
    {MSG_TITLE_USER, "User ERROR:"},
    {MSG_TITLE_TOOLTYPE, "Invalid ToolType??"},
    {MSG_ICON_NOT_FOUND, "Icon for the program NOT Found!"},
    {MSG_QUIT_SURE, "Are you sure that you are done?"},
    {MSG_TITLE_SANITY, "User SANITY CHECK:"},
    {MSG_FILE_NOT_LOADED, "ERROR:  %ld - %s\nFile NOT loaded!"},
    {MSG_NO_LIBRARY, "Could NOT open %s V%d library!"},
    {MSG_NO_GUI, "Could NOT open a %s GUI (error # %d)!\n"},
    {MSG_COMMAND_FAILED, "%s\n   could NOT be run by the System,\ncheck your spelling!"},
    {MSG_NO_CLIP_UNIT, "Could NOT open Clip # %3d!"},
    {MSG_TRY_ASCII,
     "Could NOT transfer the file to clipboard!\nFile might not be in IFF format.\nWant to try ASCII method?"},
    {MSG_NOT_ASCII, "ERROR:  %ld - %s\nFile not ASCII either? "},
    {MSG_WHICH_CLIP_TYPE, "What type of clip are you making?"},
    {MSG_WHAT_TO_DO, "Select what to do with the clip:"},
    {MSG_TITLE_HELP_ME, "Help me, User:"},
    {MSG_WRITE_SURE, "Write Clip #%d to %s,\nAre you sure about this?"},
    {MSG_NO_TRANSLATE, "Could NOT Translate Clip #%d to:\n%s file!  ERROR:\n"},
    {MSG_EMPTY_SLOT, "You Clicked on an EMPTY slot, using default of 0!"},
    {MSG_DELETE_SURE, "Are you sure you want %s DELETED?"},
    {MSG_NEED_CLIP_NUMBER, "Enter a valid clip number first!"},
    {MSG_OUT_OF_RANGE, "%d is outside the range of valid clip #'s!;"},
    {MSG_LOADING, "Loading '%s' Clip..."},
    {MSG_NO_CLIP_INFO, "Did NOT read the Clip info!"},
    {MSG_WAITING, "Waiting for User input."},
    {MSG_NO_CLIP_TO_FILE, "Could NOT transfer the clipboard to file!"},
    {MSG_TRANSLATING, "Going to translate %d to %s..."},
    {MSG_SAVE_ABORTED, "User aborted save operation!"},
    {MSG_NO_CLIPBOARD, "Could NOT open the given Clipboard!"},
    {MSG_NOT_READ, "Did NOT Read the given Clipboard!"},
    {MSG_TRANSFER_PROBLEM, "Transfer Problem."},
    {MSG_TRANSFER_COMPLETE, "Transfer complete."},
    {MSG_CLIP_DELETED, "Clip File DELETED!"},
    {MSG_USER_SENSES, "User came to his senses."},
    {MSG_CLIP_WRITTEN, "Clip written to file!"},
    {MSG_SETTING_TOO_LONG, "This setting is too long to be kept whole!\nIt may have at most %ld characters."},
    {MSG_ABOUT_AUTHOR, "the Vorbix developers"},
    {MSG_ABOUT_CONTACT, "the Vorbix project, through its sources' README"},
    {MSG_SAVE_ONTO_CLIP,
     "%s holds Clip #%d itself!\nSaving onto it would empty the clip:\nplease choose another file."},
    {MSG_NO_CLIP_DIRECTORY, "The clip directory %s does NOT exist!\nCreate it, or set CLIPPATH to another one."},
    {MSG_CLIP_DIRECTORY_UNREADABLE, "Could NOT read the clip directory %s!"},
    {MSG_NOT_INSTALLED, "%s is not installed:\nthe Debian package %s brings it."},
    {MSG_ASL_SHOW, "Show:"},
    {MSG_ASL_ALL_FILES, "All Files (*)"},
    {MSG_ASL_CUSTOM_FILTER, "Custom Filter"},
    {MSG_ASL_EXISTING_FILE, "Please choose an existing file!"},
    {MSG_ASL_FAVORITES, "Favorites"},
    {MSG_ASL_ADD_FAVORITES, "Add to Favorites"},
    {MSG_ASL_MANAGE_FAVORITES, "Manage Favorites"},
    {MSG_ASL_FILESYSTEMS, "File Systems"},
    {MSG_ASL_FILENAME, "Filename:"},
    {MSG_ASL_NEW_DIRECTORY, "New Directory?"},
    {MSG_ASL_NEW_DIRECTORY_TIP, "Create a new directory."},
    {MSG_ASL_PREVIEW, "Preview"},
    {MSG_ASL_SAVE, "Save"},
    {MSG_ASL_HIDDEN, "Show hidden files"},
    {MSG_MENU_PICKER, "Clip History..."},
};

// '0' counts as a flag, so in "%05d" the zero is skipped here and the 5 as the width.
bool IsFlag(char character) { return std::strchr("-+ #0'", character) != nullptr; }
// A plain range test takes every char value, also the negative ones that isdigit must not be
// given.
bool IsDigit(char character) { return character >= '0' && character <= '9'; }

// The printf conversions of a format, one word each (stars, length and
// conversion letter: "%3d" and "%d" read the same argument); "%%" reads none.
std::string Conversions(CONST_STRPTR format)
{
    std::string conversions;
    for (const char* at = std::strchr(format, '%'); at; at = std::strchr(at, '%')) {
        ++at;
        if (*at == '%') {
            // Without this step the search would take the second percent sign for the start of a
            // conversion: "100%% done" would yield "d " from the "% d" in it.
            ++at;
            continue;
        }
        while (IsFlag(*at))
            ++at;
        // Digits and dots read no argument and are dropped, but each star takes an int of its own
        // and must be counted: "%-*.*s" becomes "**s ".
        for (; IsDigit(*at) || *at == '.' || *at == '*'; ++at)
            if (*at == '*')
                conversions += '*';
        while (*at && std::strchr("hlLqjzt", *at))
            conversions += *at++;
        if (!*at)
            break;
        // 'i' and 'd' print the same argument alike, so a translation may use either. A positional
        // "%1$s" stops at the dollar sign and gives "$ ", which does not match "s ", so CMsg shows
        // the built-in text instead of such a translation.
        conversions += *at == 'i' ? 'd' : *at;
        conversions += ' ';
        ++at;
    }
    return conversions;
}

// The settings' key names of every installed translation, read when a
// setting is first looked for under them and kept until ForgetInstalledKeys.
struct InstalledKey {
    // A copy of the drawer's name, because the next ExNext overwrites the buffer it came from.
    std::string language;
    LONG id;
    // Also a copy: the catalog's own string is gone once AddKeysOf closes the catalog.
    std::string key;
};
std::vector<InstalledKey> InstalledKeys;
// Kept apart from the list because an empty list is a valid result: without translations the
// drawers are still scanned only once.
bool InstalledKeysRead = false;

const char CatalogName[] = "Vorbix.catalog";
const char* const CatalogDrawers[] = {"PROGDIR:Catalogs", "LOCALE:Catalogs"};

void AddKeysOf(const char* language)
{
    struct Catalog* translation =
        OpenCatalog(nullptr, CatalogName, OC_Language, language, OC_BuiltInLanguage, "english", TAG_DONE);
    // Any drawer name may arrive here, including one that holds no catalog of this program; it
    // then adds no keys.
    if (!translation)
        return;
    // Takes in each id from MSG_TT_CLIPPATH to MSG_TT_HELPFILE, so a new setting's key name must
    // be numbered between these two to be found. The null default makes a string the translation
    // lacks come back as null, and it is skipped like an empty one.
    for (LONG id = MSG_TT_CLIPPATH; id <= MSG_TT_HELPFILE; ++id)
        if (CONST_STRPTR key = GetCatalogStr(translation, id, nullptr); key && *key)
            InstalledKeys.push_back({language, id, key});
    CloseCatalog(translation);
}

// The languages are the drawers of a catalog drawer.
void AddKeysFrom(const char* drawer, struct FileInfoBlock* fib)
{
    const BPTR lock = Lock(drawer, SHARED_LOCK);
    if (!lock)
        return;
    // Examine has to come first: it fills the block from which ExNext goes on to the entries. A
    // positive entry type marks a drawer; plain files are passed over.
    if (Examine(lock, fib))
        while (ExNext(lock, fib))
            if (fib->fib_DirEntryType > 0)
                AddKeysOf(fib->fib_FileName);
    UnLock(lock);
}

// Sorted by language, so that an icon holding the keys of several
// languages gives the same value whatever order the drawers list in.
void ReadInstalledKeys(void)
{
    // Set before anything can fail, so a failed allocation is not tried again at each lookup, only
    // after ForgetInstalledKeys.
    InstalledKeysRead = true;
    auto* fib = static_cast<struct FileInfoBlock*>(AllocDosObject(DOS_FIB, nullptr));
    if (!fib)
        return;
    // One block serves both drawers in turn, since AddKeysFrom starts each with a fresh Examine. A
    // language present in both is added twice, which merely repeats a lookup.
    for (const char* drawer : CatalogDrawers)
        AddKeysFrom(drawer, fib);
    FreeDosObject(DOS_FIB, fib);
    std::stable_sort(InstalledKeys.begin(), InstalledKeys.end(),
                     [](const InstalledKey& a, const InstalledKey& b) { return a.language < b.language; });
}

// The value under the key of any installed translation, or null.
STRPTR GetInstalledSettingStr(STRPTR* toolTypes, LONG keyId)
{
    if (!InstalledKeysRead)
        ReadInstalledKeys();
    // The id is compared too, so a word that names another setting in some language is not taken
    // for this one. With both a "deutsch" and a "français" key in the icon, the German one
    // decides, as it sorts first.
    for (const InstalledKey& installed : InstalledKeys)
        if (installed.id == keyId)
            if (STRPTR value = GetToolStr(toolTypes, installed.key.c_str(), nullptr))
                return value;
    return nullptr;
}

}  // namespace

CONST_STRPTR CMsg(LONG id, CONST_STRPTR builtIn)
{
    if (!catalog)
        return builtIn;
    CONST_STRPTR text = GetCatalogStr(catalog, id, builtIn);
    // The same pointer back means the catalog has no such string, so there is nothing to compare.
    // Without a built-in text there is nothing to compare with, and the catalog's answer is
    // returned unchecked.
    if (text == builtIn || !builtIn)
        return text;
    // The result serves as a printf format, so a translation must read the same arguments in the
    // same order. "Write Clip #%d to %s" gives "d s "; a translation naming the file first gives
    // "s d " and is dropped, or the number would be read as a string pointer.
    return Conversions(text) == Conversions(builtIn) ? text : builtIn;
}

// Null for an id that is not in the table; GetSettingStr tests for that before it uses the English
// key.
CONST_STRPTR BuiltInMsg(LONG id)
{
    for (const BuiltInText& entry : BuiltInTexts)
        if (entry.id == id)
            return entry.text;
    return nullptr;
}

// Tries the given key, then the English one, then those of the installed translations, and takes
// the default last. An icon written under one language thus keeps its settings under another:
// TEXTEDITOR is still found when the key in use is a translated one.
STRPTR GetSettingStr(STRPTR* toolTypes, LONG keyId, CONST_STRPTR key, STRPTR defaultValue)
{
    // Asked with a null default, so that a missing key can be told from a found value and the next
    // key is tried.
    STRPTR value = GetToolStr(toolTypes, key, nullptr);
    CONST_STRPTR englishKey = BuiltInMsg(keyId);
    if (!value && englishKey && StringComp(key, englishKey) != 0)
        value = GetToolStr(toolTypes, englishKey, nullptr);
    // Comes last because the first such lookup opens the catalogs of all listed languages; without
    // tool types that work is spared.
    if (!value && toolTypes)
        value = GetInstalledSettingStr(toolTypes, keyId);
    return value ? value : defaultValue;
}

// The list and its flag are reset together: with the flag left set, the emptied list would pass
// for a finished scan and no translated key would be found again.
void ForgetInstalledKeys(void)
{
    InstalledKeys.clear();
    InstalledKeysRead = false;
}
