// String comparisons for Lumbrel. A null string orders before every other
// string, so callers may compare strings they may not have.
#include "Lumbrel.h"

#include <cctype>
#include <cstring>
#include <optional>

namespace {

// The order of a and b when at least one is null; nothing when both exist.
std::optional<int32> NullOrder(const char* a, const char* b)
{
    if (a == nullptr)
        return b == nullptr ? 0 : -1;
    if (b == nullptr)
        return 1;
    return std::nullopt;
}

int LowerCode(char character) { return std::tolower(static_cast<unsigned char>(character)); }

}  // namespace

int32 StringComp(const char* a, const char* b)
{
    if (auto order = NullOrder(a, b))
        return *order;
    return std::strcmp(a, b);
}

int32 StringNComp(const char* a, const char* b, int32 n)
{
    if (auto order = NullOrder(a, b))
        return *order;
    // A negative count becomes a huge limit, as strncmp's unsigned count
    // would make of it: the whole strings are compared.
    return std::strncmp(a, b, static_cast<size_t>(n));
}

int32 StringNIComp(const char* a, const char* b, int32 n)
{
    if (auto order = NullOrder(a, b))
        return *order;

    int32 compared = 0;
    while (compared < n && *a != '\0' && *b != '\0') {
        int difference = LowerCode(*a++) - LowerCode(*b++);
        if (difference != 0)
            return difference;
        ++compared;
    }
    if (compared == n)
        return 0;
    // A terminator came first (or n was negative): compare where we stand.
    return LowerCode(*a) - LowerCode(*b);
}

int32 StringIComp(const char* a, const char* b)
{
    int32 lengthA = StringLength(a);
    int32 lengthB = StringLength(b);
    return StringNIComp(a, b, lengthA < lengthB ? lengthA : lengthB);
}
