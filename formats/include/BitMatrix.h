// Planar pictures keep one bit of each pixel in each plane; turning eight
// planes' bytes into eight pixels' values and back is a transpose of an 8x8
// bit matrix, done on one 64-bit word.
#pragma once

#include <cstdint>

namespace view {

// Swaps rows and columns of the 8x8 bit matrix whose row r is byte r
// (counted from the least significant) and whose column c is bit c of each byte.
constexpr std::uint64_t Transpose8x8(std::uint64_t x)
{
    std::uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
    x ^= t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
    x ^= t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
    x ^= t ^ (t << 28);
    return x;
}

static_assert(Transpose8x8(0x0000000000000002ull) == 0x0000000000000100ull, "row 0, column 1 goes to row 1, column 0");
static_assert(Transpose8x8(0x8000000000000000ull) == 0x8000000000000000ull, "the corner stays");

}  // namespace view
