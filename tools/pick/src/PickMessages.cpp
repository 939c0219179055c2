/*
 * Finds the picker's texts by id, asking the open catalog first and handing it the built-in
 * English text as the fallback. All lookups share one catalog pointer, which is null before
 * opening and after closing; the built-in texts then serve.
 */
#include "PickMessages.h"

#include <platform/locale.h>

namespace pick {

namespace {

struct BuiltInText {
    LONG id;
    const char* text;
};

// BuiltInMessage searches this table from the top, so an id without an entry here has no fallback
// text.
const BuiltInText BuiltInTexts[] = {
    {MSG_PICK_TITLE, "Vorbix: pick a clip"},
    {MSG_PICK_FIND, "Find:"},
    {MSG_PICK_KEYS, "Enter: paste   Shift+Enter: copy   Ctrl+K: keep   Delete: clear   Esc: close"},
    {MSG_PICK_NO_CLIPS, "The clipboard units hold no clips."},
    {MSG_PICK_NO_MATCH, "No clip holds this text."},
    {MSG_PICK_SEARCHING, "Searching the larger clips..."},
    {MSG_PICK_KEPT_MARK, "kept"},
    {MSG_PICK_PICTURE, "Picture"},
    {MSG_PICK_DATA, "Data"},
    {MSG_PICK_EMPTY_TEXT, "(empty text)"},
    {MSG_PICK_SECONDS, "s"},
    {MSG_PICK_MINUTES, "min"},
    {MSG_PICK_HOURS, "h"},
    {MSG_PICK_DAYS, "d"},
    {MSG_PICK_CLEARED, "Clip cleared; Ctrl+Z brings it back."},
    {MSG_PICK_RESTORED, "Clip brought back."},
    {MSG_PICK_KEPT_IN, "Kept in unit"},
    {MSG_PICK_FAILED, "That did not work:"},
    {MSG_PICK_COPIED, "Copied: press Ctrl+V"},
    {MSG_PICK_NOT_PASTED, "Copied, but not pasted:"},
    {MSG_PICK_DAMAGED, "(damaged clip)"},
};

struct Catalog* catalog = nullptr;

}  // namespace

void OpenMessages()
{
    if (!catalog)
        catalog = OpenCatalog(nullptr, "Vorbix.catalog", OC_BuiltInLanguage, "english", TAG_DONE);
}

void CloseMessages()
{
    CloseCatalog(catalog);
    // Nulled so that a later OpenMessages opens the catalog anew instead of taking the closed one
    // for open.
    catalog = nullptr;
}

const char* Message(LONG id)
{
    const char* builtIn = BuiltInMessage(id);
    const char* text = GetCatalogStr(catalog, id, builtIn);
    // An unknown id gives an empty string, so callers can build a std::string from the result
    // without a check.
    return text ? text : "";
}

const char* BuiltInMessage(LONG id)
{
    for (const BuiltInText& entry : BuiltInTexts)
        if (entry.id == id)
            return entry.text;
    return nullptr;
}

}  // namespace pick
