// What the viewer makes of a file, chosen by its content, never by its name.
#pragma once

#include "AmigaGuide.h"
#include "FileBytes.h"
#include "Picture.h"
#include "Text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace view {

struct Document {
    enum class Kind { Picture, FormattedText, Text, Guide, HexDump };
    Kind kind = Kind::Text;
    Picture picture;
    std::string text;  // UTF-8, for HexDump, and for the texts once DecodeText has run
    Guide guide;
    std::string warning;  // damage that still let us show the file

    // FormattedText and Text: the characters as the file holds them, where
    // they stand in its bytes or joined from several chunks.
    Bytes fileCharacters;
    std::vector<std::uint8_t> joinedCharacters;
    Bytes Characters() const { return joinedCharacters.empty() ? fileCharacters : Bytes(joinedCharacters); }
    TextDecoder::Kind TextKind() const
    {
        return kind == Kind::FormattedText ? TextDecoder::Kind::Formatted : TextDecoder::Kind::Plain;
    }
    // Decodes the characters into text at once.
    void DecodeText();
};

// Classifies the bytes and decodes all but a text, which is left where it
// stands in them: the document needs the bytes as long as it lives. nullopt
// when they cannot be shown (a damaged picture), with the reason in error.
std::optional<Document> FindDocument(Bytes bytes, std::string& error);

// The same with the text decoded: the document needs the bytes no more.
std::optional<Document> MakeDocument(const std::vector<std::uint8_t>& bytes, std::string& error);

}  // namespace view
