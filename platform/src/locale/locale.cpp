// OpenLocale: the user's locale as the environment describes it.
#include "platform/locale.h"

#include "locale/languages.h"
#include "platform/codeset.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Builds a Locale from the environment and keeps the strings its fields point to in the same
// record. OpenLocale fills the strings before it points the public fields at them, and CloseLocale
// frees both together.
struct LocaleRecord : Locale {
    std::string localeName;
    std::vector<std::string> languages;
};

std::string LocaleNameFromEnvironment()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(variable); value && *value)
            return value;
    return "C";
}

}  // namespace

struct Locale* OpenLocale(CONST_STRPTR /*name*/)
{
    // The parentheses zero the record, so language slots past the last one filled stay null.
    auto* record = new LocaleRecord();
    record->localeName = LocaleNameFromEnvironment();
    record->languages = platform::PreferredLanguages();
    for (std::size_t i = 0; i < record->languages.size(); ++i)
        record->loc_PrefLanguages[i] = record->languages[i].data();
    record->loc_LocaleName = record->localeName.data();
    static char english[] = "english";
    record->loc_LanguageName = record->languages.empty() ? english : record->languages.front().data();
    record->loc_CodeSet = platform::CodeSetUtf8;
    return record;
}

// The cast back to the derived type lets the strings be destroyed too, so the pointer must come
// from OpenLocale.
void CloseLocale(struct Locale* locale) { delete static_cast<LocaleRecord*>(locale); }
