/*
 * Packs one row of bytes as ByteRun1 pieces, repeats and literals, and appends them to the output.
 */
#include "ByteRun1.h"

namespace clip {

namespace {

constexpr std::size_t LongestPiece = 128;

std::size_t RunAt(std::span<const std::uint8_t> row, std::size_t start)
{
    std::size_t length = 1;
    while (start + length < row.size() && length < LongestPiece && row[start + length] == row[start])
        ++length;
    return length;
}

}  // namespace

void PackByteRun1(std::span<const std::uint8_t> row, std::vector<std::uint8_t>& out)
{
    std::size_t position = 0;
    while (position < row.size()) {
        const std::size_t run = RunAt(row, position);
        // A pair stays in a literal, since breaking off for it would save nothing.
        if (run >= 3) {
            // A repeat's count is stored as 1 - run: 5 equal bytes give -4, stored as 252.
            out.push_back(std::uint8_t(1 - int(run)));
            out.push_back(row[position]);
            position += run;
            continue;
        }
        std::size_t end = position;
        // The literal ends at 128 bytes or where a run of three starts.
        while (end < row.size() && end - position < LongestPiece && (end == position || RunAt(row, end) < 3))
            ++end;
        // Stored as length - 1, so 0 to 127.
        out.push_back(std::uint8_t(end - position - 1));
        out.insert(out.end(), row.begin() + long(position), row.begin() + long(end));
        position = end;
    }
}

}  // namespace clip
