// UTF-8 text on its way into a FORM FTXT clip, piece by piece, so that a
// stream of any length is converted in blocks: ISO-8859-1 for the CHRS
// chunk, and what the clip needs besides it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace clip {

class Latin1Encoder {
public:
    // Appends the ISO-8859-1 form of the next bytes to out. A sequence cut
    // between two blocks is completed by the next one. Once the text has
    // shown that it is not UTF-8, nothing more is appended.
    void Feed(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out);
    // The text ends here: a sequence left open makes it invalid.
    void Finish();

    // False when the text is not UTF-8; its bytes then go into CHRS unchanged.
    bool Valid() const { return valid_; }
    // True while a sequence cut at the end of the last block waits for its rest.
    bool Pending() const { return missing_ > 0; }
    // True when a character outside ISO-8859-1 (or a C1 control) became '?'.
    bool Replaced() const { return replaced_; }

private:
    void Emit(std::uint32_t codePoint, std::vector<std::uint8_t>& out);
    void Continue(std::uint8_t byte, std::vector<std::uint8_t>& out);
    void Start(std::uint8_t byte);

    bool valid_ = true;
    bool replaced_ = false;
    std::uint32_t codePoint_ = 0;
    int missing_ = 0;           // continuation bytes still to come
    std::uint32_t lowest_ = 0;  // the smallest code point the open sequence may encode
};

// The count of ASCII bytes the bytes begin with; ASCII is the same in
// ISO-8859-1 and UTF-8.
std::size_t AsciiPrefixLength(std::span<const std::uint8_t> bytes);

// Appends the UTF-8 form of ISO-8859-1 bytes to out.
void AppendLatin1AsUtf8(std::span<const std::uint8_t> latin1, std::string& out);

}  // namespace clip
