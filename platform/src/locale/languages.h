// The user's preferred languages, from the environment variables of a Linux
// session, as the Amiga names its languages.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The Amiga name of a language given as a POSIX locale or language code
// ("de_DE.UTF-8" -> "deutsch", "fr" -> "français", "C" -> "english"); a name
// that already is an Amiga language name ("deutsch") stays; "" when unknown.
std::string AmigaLanguageName(std::string_view localeName);

// LANGUAGE (a colon-separated list), then the first of LC_ALL, LC_MESSAGES
// and LANG that is set, as Amiga language names, without repeats; at most
// MAX_PREFERRED_LANGUAGES.
std::vector<std::string> PreferredLanguages();

}  // namespace platform
