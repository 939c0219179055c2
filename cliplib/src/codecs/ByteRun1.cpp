/*
 * Splits a row from left to right into repeats and literal stretches, looking two bytes ahead to
 * choose, and appends each piece behind its control byte.
 */
#include "ByteRun1.h"

#include <cstring>

namespace clip {

namespace {

constexpr std::size_t LongestPiece = 128;

}  // namespace

void PackByteRun1(std::span<const std::uint8_t> row, std::vector<std::uint8_t>& out)
{
    const std::uint8_t* data = row.data();
    const std::size_t size = row.size();
    const auto runStarts = [&](std::size_t at) {
        return at + 2 < size && data[at + 1] == data[at] && data[at + 2] == data[at];
    };
    std::size_t position = 0;
    while (position < size) {
        if (runStarts(position)) {
            std::size_t run = 3;
            while (position + run < size && run < LongestPiece && data[position + run] == data[position])
                ++run;
            // A repeat's control byte is 1 - run as a signed byte: 3 equal bytes give -2, stored
            // as 0xFE, and 128 give 0x81.
            out.push_back(std::uint8_t(1 - int(run)));
            out.push_back(data[position]);
            position += run;
            continue;
        }
        std::size_t end = position + 1;
        while (end < size && end - position < LongestPiece && !runStarts(end))
            ++end;
        const std::size_t start = out.size();
        out.resize(start + 1 + (end - position));
        // A literal's control byte is its length less one: 5 bytes give 4, 128 give 127.
        out[start] = std::uint8_t(end - position - 1);
        std::memcpy(out.data() + start + 1, data + position, end - position);
        position = end;
    }
}

}  // namespace clip
