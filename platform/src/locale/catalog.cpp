// locale.library's catalog calls: finding a catalog for the preferred
// languages, loading it whole, and looking strings up by id.
#include "platform/locale.h"

#include "dos/host.h"
#include "locale/catalog_file.h"
#include "locale/languages.h"
#include "platform/dos.h"

#include <strings.h>

namespace {

// Finds a catalog file by language and name, loads it into a record on the heap and answers string
// lookups from that record. The caller sees only the Catalog base, and the other calls cast back
// to the record. A null catalog is a normal outcome: GetCatalogStr then returns the program's
// default string.
struct CatalogRecord : Catalog {
    std::string language;
    std::unordered_map<LONG, std::string> strings;
};

// OC_Language replaces the whole preference list with one language; a null locale means the user's
// preferred languages.
std::vector<std::string> LanguagesToTry(const Locale* locale, const TagItem* tags)
{
    if (const TagItem* language = FindTagItem(OC_Language, tags); language && language->ti_Data)
        return {reinterpret_cast<CONST_STRPTR>(language->ti_Data)};
    if (!locale)
        return platform::PreferredLanguages();
    std::vector<std::string> languages;
    for (CONST_STRPTR language : locale->loc_PrefLanguages)
        if (language)
            languages.emplace_back(language);
    return languages;
}

std::optional<platform::CatalogContents> LoadCatalog(const std::string& amigaPath, ULONG version)
{
    const auto hostPath = platform::HostPathOf(amigaPath);
    if (!hostPath)
        return std::nullopt;
    const auto bytes = platform::ReadFileBytes(*hostPath, platform::MaxCatalogFileSize);
    auto contents = bytes ? platform::ParseCatalog(*bytes) : std::nullopt;
    // Version 0 accepts any catalog; another value must match exactly, so 3 refuses version 4 as
    // well.
    if (contents && version != 0 && contents->version != version)
        return std::nullopt;
    return contents;
}

Catalog* HandOut(platform::CatalogContents contents)
{
    auto* record = new CatalogRecord();
    record->language = std::move(contents.language);
    record->strings = std::move(contents.strings);
    // Points into the record's own string, so it is set after the move and lives until
    // CloseCatalog.
    record->cat_Language = record->language.data();
    record->cat_CodeSet = contents.codeSet;
    record->cat_Version = contents.version;
    record->cat_Revision = contents.revision;
    return record;
}

}  // namespace

struct Catalog* OpenCatalogA(struct Locale* locale, CONST_STRPTR name, const struct TagItem* tags)
{
    if (!name) {
        SetIoErr(ERROR_REQUIRED_ARG_MISSING);
        return nullptr;
    }
    const auto* builtIn =
        reinterpret_cast<CONST_STRPTR>(GetTagData(OC_BuiltInLanguage, reinterpret_cast<TAG_DATA>("english"), tags));
    const auto version = static_cast<ULONG>(GetTagData(OC_Version, 0, tags));
    for (const std::string& language : LanguagesToTry(locale, tags)) {
        // The program already holds its built-in language, so the search ends here: with deutsch,
        // english, dansk and built-in english, dansk is never tried.
        if (builtIn && ::strcasecmp(language.c_str(), builtIn) == 0)
            break;
        for (const char* directory : {"PROGDIR:", "LOCALE:"}) {
            auto contents = LoadCatalog(std::string(directory) + "Catalogs/" + language + "/" + name, version);
            if (contents)
                return HandOut(std::move(*contents));
        }
    }
    SetIoErr(ERROR_OBJECT_NOT_FOUND);
    return nullptr;
}

// The cast makes delete destroy the derived record with its strings.
void CloseCatalog(struct Catalog* catalog) { delete static_cast<CatalogRecord*>(catalog); }

CONST_STRPTR GetCatalogStr(const struct Catalog* catalog, LONG id, CONST_STRPTR defaultString)
{
    if (!catalog)
        return defaultString;
    const auto& strings = static_cast<const CatalogRecord*>(catalog)->strings;
    const auto found = strings.find(id);
    // The returned pointer belongs to the catalog and ends with it.
    return found == strings.end() ? defaultString : found->second.c_str();
}
