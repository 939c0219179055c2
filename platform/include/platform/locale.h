// locale: the user's preferred languages and message catalogs. Catalogs are
// IFF "CTLG" files found as PROGDIR:Catalogs/<language>/<name> and
// LOCALE:Catalogs/<language>/<name>; the languages come from LANGUAGE,
// LC_ALL, LC_MESSAGES and LANG (de -> deutsch, fr -> français, ...). Every
// string handed out is UTF-8, whatever code set the catalog was written in.
#pragma once

#include "platform/exec.h"
#include "platform/tagcall.h"
#include "platform/types.h"
#include "platform/utility.h"

#define MAX_PREFERRED_LANGUAGES 10

// The user's locale: here only its name and preferred languages matter.
struct Locale {
    STRPTR loc_LocaleName;
    STRPTR loc_LanguageName;                            // the first preferred language, or "english"
    STRPTR loc_PrefLanguages[MAX_PREFERRED_LANGUAGES];  // null after the last
    ULONG loc_Flags;
    ULONG loc_CodeSet;  // 106: UTF-8
};

// An open catalog. Its strings stay valid until CloseCatalog.
struct Catalog {
    struct Node cat_Link;
    UWORD cat_Pad;
    STRPTR cat_Language;  // the language named in the catalog
    ULONG cat_CodeSet;    // the code set it was written in
    UWORD cat_Version;
    UWORD cat_Revision;
};

// OpenCatalog tags.
#define OC_TagBase (TAG_USER + 0x90000)
#define OC_BuiltInLanguage (OC_TagBase + 1)  // language of the built-in strings; default "english"
#define OC_BuiltInCodeSet (OC_TagBase + 2)   // accepted; built-in strings are UTF-8
#define OC_Version (OC_TagBase + 3)          // non-zero: the catalog version required exactly
#define OC_Language (OC_TagBase + 4)         // this language instead of the preferred ones

// The user's locale from the environment; name is ignored (there is one).
struct Locale* OpenLocale(CONST_STRPTR name);
// Frees a locale from OpenLocale; null is accepted.
void CloseLocale(struct Locale* locale);

// The catalog name (e.g. "Vorbix.catalog") in the first of the locale's
// languages (or the user's, for a null locale) that has one, searching
// PROGDIR: then LOCALE: for each. Stops with null at the built-in language:
// the program's own strings serve then. A damaged catalog is passed over.
struct Catalog* OpenCatalogA(struct Locale* locale, CONST_STRPTR name, const struct TagItem* tags);
// Closes a catalog; null is accepted.
void CloseCatalog(struct Catalog* catalog);
// The catalog's string for id, or defaultString when the catalog is null or
// lacks the id.
CONST_STRPTR GetCatalogStr(const struct Catalog* catalog, LONG id, CONST_STRPTR defaultString);

// OpenCatalogA with the tags as arguments: tag, value, ..., TAG_DONE.
template <typename... Values>
struct Catalog* OpenCatalog(struct Locale* locale, CONST_STRPTR name, Values... values)
{
    auto tags = platform::TagListOf(values...);
    return OpenCatalogA(locale, name, tags.data());
}
