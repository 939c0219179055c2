// Copying, appending and cutting out strings for Lumbrel. Every write is
// bounded by the count or size the caller gives.
#include "Lumbrel.h"

#include <cstring>

namespace {

// The result of SubString, valid until its next call.
char gssBuff[SUBSTRING_BUFFER_SIZE];

// Copies at most limit characters of source behind destination's text and
// terminates it.
void AppendCharacters(char* destination, const char* source, size_t limit)
{
    char* tail = destination + std::strlen(destination);
    size_t copied = 0;
    while (copied < limit && source[copied] != '\0') {
        tail[copied] = source[copied];
        ++copied;
    }
    tail[copied] = '\0';
}

}  // namespace

void StringNCopy(char* destination, const char* source, int32 n)
{
    if (destination == nullptr || source == nullptr)
        return;
    // Measure before writing anything, so that a source lying in the
    // destination (a string cut in place) is read before it is overwritten.
    size_t limit = n > 0 ? size_t(n) : 0;
    size_t length = 0;
    while (length < limit && source[length] != '\0')
        ++length;
    std::memmove(destination, source, length);
    destination[length] = '\0';
}

int32 StringCopy(char* destination, const char* source)
{
    if (destination == nullptr || source == nullptr)
        return 0;
    std::strcpy(destination, source);
    return StringLength(destination);
}

int32 StringLength(const char* string) { return string == nullptr ? 0 : static_cast<int32>(std::strlen(string)); }

char* SubString(const char* start, const char* end)
{
    gssBuff[0] = '\0';
    if (start == nullptr || end == nullptr || start[0] == '\0')
        return gssBuff;

    int32 length = 0;
    while (start + length != end && start[length] != '\0' && length < SUBSTRING_BUFFER_SIZE - 1) {
        gssBuff[length] = start[length];
        ++length;
    }
    gssBuff[length] = '\0';
    return gssBuff;
}

char* StringCat(char* destination, const char* source)
{
    if (destination == nullptr)
        return nullptr;
    if (source != nullptr)
        std::strcat(destination, source);
    return destination;
}

char* StringNCat(char* destination, const char* source, int32 n)
{
    if (destination == nullptr)
        return nullptr;
    if (source == nullptr)
        return destination;

    size_t length = std::strlen(destination);
    if (n <= 0 || length >= size_t(n))
        return destination;
    AppendCharacters(destination, source, size_t(n) - length - 1);
    return destination;
}
