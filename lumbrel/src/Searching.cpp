// Searching strings for Lumbrel: a pattern or a single character, by index.
#include "Lumbrel.h"

int32 StringIndex(const char* string, const char* pattern)
{
    if (pattern[0] == '\0')
        return -1;
    for (int32 start = 0; string[start] != '\0'; ++start) {
        int32 matched = 0;
        // The string's terminator differs from the pattern's next character, so matching stops
        // there and never reads past the end. For "aab" in "aaab", start 0 fails after two
        // characters and start 1 matches.
        while (pattern[matched] != '\0' && string[start + matched] == pattern[matched])
            ++matched;
        if (pattern[matched] == '\0')
            return start;
    }
    return -1;
}

int32 FindChar(const char* string, int character)
{
    auto wanted = static_cast<unsigned char>(character & 0xFF);
    // Testing the masked value also refuses 0x100, whose low 8 bits are zero.
    if (string == nullptr || wanted == 0)
        return -1;
    for (int32 index = 0; string[index] != '\0'; ++index) {
        if (static_cast<unsigned char>(string[index]) == wanted)
            return index;
    }
    return -1;
}
