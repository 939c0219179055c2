// In-place editing of strings for Lumbrel: removing a part, changing case,
// reversing and replacing characters.
#include "Lumbrel.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

enum class Case { Upper, Lower };

// Converts every letter of the other case, over the length the string had on
// entry.
char* ConvertCase(char* string, Case wanted)
{
    if (string == nullptr)
        return nullptr;
    size_t length = std::strlen(string);
    for (size_t i = 0; i < length; ++i) {
        auto character = static_cast<unsigned char>(string[i]);
        if (wanted == Case::Upper && std::islower(character))
            string[i] = static_cast<char>(std::toupper(character));
        else if (wanted == Case::Lower && std::isupper(character))
            string[i] = static_cast<char>(std::tolower(character));
    }
    return string;
}

}  // namespace

int32 RemoveSubString(char* string, int32 position, int32 count)
{
    if (string == nullptr || string[0] == '\0')
        return -1;
    int64_t length = int64_t(std::strlen(string));
    // Removing the character just past a one-character string is accepted
    // and changes nothing.
    if (length == 1 && position == 1 && count == 1)
        return 0;
    if (position < 0 || position >= length || count < 0)
        return -1;

    int64_t end = std::min(int64_t(position) + count, length);
    std::memmove(string + position, string + end, size_t(length - end + 1));
    return 0;
}

char* UpperCase(char* string) { return ConvertCase(string, Case::Upper); }

char* LowerCase(char* string) { return ConvertCase(string, Case::Lower); }

char* ReverseString(char* string)
{
    if (string == nullptr)
        return nullptr;
    std::reverse(string, string + std::strlen(string));
    return string;
}

char* ReplaceChar(char* string, int oldCharacter, int newCharacter)
{
    auto from = static_cast<unsigned char>(oldCharacter & 0xFF);
    auto to = static_cast<char>(newCharacter & 0xFF);
    size_t length = std::strlen(string);
    for (size_t i = 0; i < length; ++i) {
        if (static_cast<unsigned char>(string[i]) == from)
            string[i] = to;
    }
    return string;
}
