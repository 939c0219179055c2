// Language names: POSIX locale codes mapped onto the names AmigaOS uses for
// its catalog directories.
#include "locale/languages.h"

#include "platform/locale.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace platform {

namespace {

// Turns POSIX locale names from the environment into Amiga language names. PreferredLanguages
// walks the variables in order of precedence and hands each name to AddLanguage, which asks
// AmigaLanguageName for the translation and keeps the result if it is known, new and within the
// limit. The translation looks the language code up in a fixed table and falls back on taking the
// name itself for an Amiga one.
struct LanguageCode {
    std::string_view code;
    std::string_view amigaName;
};

constexpr LanguageCode LanguageCodes[] = {
    {"ca", "català"},    {"cs", "czech"},      {"da", "dansk"},     {"de", "deutsch"},   {"el", "greek"},
    {"en", "english"},   {"es", "español"},    {"eu", "euskara"},   {"fi", "suomi"},     {"fr", "français"},
    {"gl", "galego"},    {"hr", "hrvatski"},   {"hu", "magyar"},    {"is", "íslenska"},  {"it", "italiano"},
    {"nb", "norsk"},     {"nl", "nederlands"}, {"nn", "norsk"},     {"no", "norsk"},     {"pl", "polski"},
    {"pt", "português"}, {"ru", "russian"},    {"sk", "slovensky"}, {"sl", "slovensko"}, {"sr", "srpski"},
    {"sv", "svenska"},   {"tr", "türkçe"},
};

std::string Lower(std::string_view text)
{
    std::string lower(text);
    // tolower takes unsigned char values, so the cast keeps UTF-8 bytes from arriving as negative
    // numbers.
    for (char& character : lower)
        character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    return lower;
}

// An Amiga language name is one word of letters (UTF-8 letters included).
bool LooksLikeLanguageName(std::string_view name)
{
    return name.size() >= 3 && std::all_of(name.begin(), name.end(), [](char character) {
               return std::isalpha(static_cast<unsigned char>(character)) || (character & 0x80) != 0;
           });
}

void AddLanguage(std::vector<std::string>& languages, std::string_view localeName)
{
    const std::string language = AmigaLanguageName(localeName);
    if (!language.empty() && languages.size() < MAX_PREFERRED_LANGUAGES &&
        std::find(languages.begin(), languages.end(), language) == languages.end())
        languages.push_back(language);
}

}  // namespace

std::string AmigaLanguageName(std::string_view localeName)
{
    const std::string_view name = localeName.substr(0, localeName.find_first_of(".@"));
    if (name == "C" || name == "POSIX")
        return "english";
    const std::string code = Lower(name.substr(0, name.find_first_of("_-")));
    for (const LanguageCode& entry : LanguageCodes)
        if (entry.code == code)
            return std::string(entry.amigaName);
    // Without a table entry, Deutsch becomes deutsch, while xx is too short and xx_YY holds an
    // underscore, so both give an empty string.
    return LooksLikeLanguageName(name) ? Lower(name) : std::string();
}

std::vector<std::string> PreferredLanguages()
{
    std::vector<std::string> languages;
    if (const char* list = std::getenv("LANGUAGE")) {
        std::string_view rest = list;
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            // Without a colon the count is npos, which takes the whole rest; the empty entry in
            // de::en translates to nothing and is dropped.
            AddLanguage(languages, rest.substr(0, colon));
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            AddLanguage(languages, value);
            // The first non-empty variable decides, even when its language turns out to be
            // unknown.
            break;
        }
    }
    return languages;
}

}  // namespace platform
