// Tool-type lookup: "KEY=value" and bare "KEY" entries, keys compared
// without regard to case, as icon.library compares them.
#include "platform/icon.h"

#include <cstring>
#include <strings.h>

namespace {

// The value of entry when its key is typeName, else null.
const char* ValueOf(const char* entry, const char* typeName, std::size_t length)
{
    if (::strncasecmp(entry, typeName, length) != 0)
        return nullptr;
    if (entry[length] == '=')
        return entry + length + 1;
    return entry[length] == '\0' ? entry + length : nullptr;
}

}  // namespace

CONST_STRPTR FindToolType(CONST_STRPTR const* toolTypeArray, CONST_STRPTR typeName)
{
    if (!toolTypeArray || !typeName)
        return nullptr;
    const std::size_t length = std::strlen(typeName);
    for (; *toolTypeArray; ++toolTypeArray)
        if (const char* value = ValueOf(*toolTypeArray, typeName, length))
            return value;
    return nullptr;
}

STRPTR FindToolType(STRPTR const* toolTypeArray, CONST_STRPTR typeName)
{
    // The array's strings are the caller's to change; the const form only
    // looks at them.
    return const_cast<STRPTR>(FindToolType(static_cast<CONST_STRPTR const*>(toolTypeArray), typeName));
}

BOOL MatchToolValue(CONST_STRPTR typeString, CONST_STRPTR value)
{
    if (!typeString || !value)
        return FALSE;
    const std::size_t length = std::strlen(value);
    for (const char* choice = typeString;;) {
        const char* bar = std::strchr(choice, '|');
        const std::size_t choiceLength = bar ? static_cast<std::size_t>(bar - choice) : std::strlen(choice);
        if (choiceLength == length && ::strncasecmp(choice, value, length) == 0)
            return TRUE;
        if (!bar)
            return FALSE;
        choice = bar + 1;
    }
}
