// Number parsing for Lumbrel: decimal, octal and hexadecimal forms, with the
// caller's string pointer moved past what was read.
#include "Lumbrel.h"

#include <cctype>

namespace {

bool IsNumberSpace(unsigned char character) { return character == ' ' || character == '\t' || character == '\n'; }

uint32 HexDigitValue(unsigned char character)
{
    int upper = std::toupper(character);
    return std::isdigit(upper) ? uint32(upper - '0') : uint32(upper - 55);
}

// Reads digits below base (8 or 10) into value; the arithmetic wraps in 32 bits.
const unsigned char* ReadDigits(const unsigned char* position, uint32 base, uint32& value)
{
    while (*position >= '0' && *position < '0' + base) {
        value = value * base + uint32(*position - '0');
        ++position;
    }
    return position;
}

const unsigned char* ReadHexDigits(const unsigned char* position, uint32& value)
{
    while (std::isxdigit(std::toupper(*position))) {
        value = value * 16 + HexDigitValue(*position);
        ++position;
    }
    return position;
}

}  // namespace

int32 stoi(char** string)
{
    const auto* position = reinterpret_cast<const unsigned char*>(*string);
    uint32 value = 0;
    bool negative = false;

    while (IsNumberSpace(*position))
        ++position;
    if (*position == '-') {
        negative = true;
        ++position;
    }
    if (*position == '0') {
        ++position;
        if (*position == 'x' || *position == 'X')
            position = ReadHexDigits(position + 1, value);
        else
            position = ReadDigits(position, 8, value);
    } else {
        position = ReadDigits(position, 10, value);
    }

    *string += position - reinterpret_cast<const unsigned char*>(*string);
    return static_cast<int32>(negative ? 0u - value : value);
}
