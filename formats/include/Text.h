// Texts the viewer shows: the characters of FTXT files, plain text files and
// hex dumps of binary files, always handed on as UTF-8.
#pragma once

#include "IffFile.h"

#include <string>
#include <vector>

namespace view {

// UTF-8 stays as it is; anything that is not valid UTF-8 is read as Latin-1,
// the Amiga's character set. Carriage returns before line feeds are dropped.
std::string ToUtf8(Bytes bytes);

// True when the bytes are valid UTF-8 (plain ASCII included).
bool IsUtf8(Bytes bytes);

// Converts text for an Amiga clip: Latin-1 when every character fits, the
// UTF-8 bytes unchanged otherwise.
std::string ToAmigaText(const std::string& utf8);

// The text of all CHRS chunks of the FTXT forms, in order, with the FTXT
// control sequences (ESC, CSI, DCS and the other C0/C1 controls) removed.
std::string FtxtText(const IffFile& file);
// The same for the joined bytes of CHRS chunks read some other way.
std::string ChrsText(Bytes characters);
bool HasFtxt(const IffFile& file);
// True when an FTXT form keeps its exact text in a UTF8 chunk beside CHRS.
bool HasUtf8Text(const IffFile& file);

// The bytes of all CHRS chunks of the FTXT forms, in order: where they stand
// when there is one chunk, joined into storage when there are several.
Bytes FtxtCharacters(const IffFile& file, std::vector<std::uint8_t>& storage);

// Decodes a text a piece at a time, so that the start of a big one can be
// shown before the rest is decoded. The pieces joined give what ChrsText
// (Formatted) or ToUtf8 (Plain) gives for the whole text. The text is taken
// as UTF-8 until a byte shows it is not; then the decoder goes back to the
// beginning and decodes it as Latin-1, and the piece says so.
class TextDecoder {
public:
    enum class Kind { Plain, Formatted };

    struct Piece {
        std::string text;
        bool startsOver = false;  // the pieces given so far are to be thrown away
    };

    TextDecoder(Bytes text, Kind kind) : text_(text), kind_(kind) {}

    // At least size more bytes of the text (less at its end) decoded; a
    // character or control sequence is never cut.
    Piece Next(std::size_t size);

    bool Done() const { return position_ >= text_.size(); }
    std::size_t Position() const { return position_; }  // bytes of the text decoded so far
    std::size_t size() const { return text_.size(); }
    Bytes Characters() const { return text_; }

private:
    Bytes text_;
    Kind kind_;
    bool utf8_ = true;
    std::size_t position_ = 0;
};

// True for files that are not worth showing as text (NUL bytes, many controls).
bool LooksBinary(Bytes bytes);

// One line of a hex dump: groups of four bytes in hex, then the bytes as
// ASCII ("." for anything outside 0x20..0x7E), padded to 4 * count characters.
std::string HexLine(Bytes bytes);

// The whole dump: an 8-digit hex offset, two spaces and the HexLine of each 16 bytes.
std::string HexDump(Bytes bytes);

}  // namespace view
