// The text sources of a message catalog: the catalog description (.cd),
// which gives each message its identifier, id and built-in text, and a
// translation (.ct), which gives the texts of one language.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace catcomp {

// A problem found in a source, with its line; errors stop the compilation.
struct Diagnostic {
    int line = 0;
    bool error = false;
    std::string message;
};

struct Message {
    std::string identifier;
    int32_t id = 0;
    std::string text;  // escapes resolved
    int minLength = -1;
    int maxLength = -1;
    int line = 0;
};

struct Description {
    std::vector<Message> messages;
    std::vector<Diagnostic> diagnostics;

    const Message* Find(std::string_view identifier) const;
};

struct Translation {
    std::string version;   // "$VER: Name.catalog 1.0 (date)"
    std::string language;  // as written after "## language"
    uint32_t codeSet = 0;
    std::vector<std::pair<std::string, std::string>> chunks;  // "## chunk ID text"
    std::map<std::string, std::string> texts;                 // by identifier, escapes resolved
    std::map<std::string, int> lines;                         // where each text stands
    std::vector<Diagnostic> diagnostics;
};

Description ParseDescription(std::string_view source);
Translation ParseTranslation(std::string_view source);

// A text with its escapes (\n, \t, \e, \c, \xHH, \ooo, ...) resolved.
std::string ResolveEscapes(std::string_view text);

// The printf conversions of a text ("%3d" and "%d" alike), to see that a
// translation reads the same arguments as the built-in text.
std::string Conversions(std::string_view text);

}  // namespace catcomp
