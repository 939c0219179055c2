// What the viewer makes of a file, chosen by its content, never by its name.
#pragma once

#include "AmigaGuide.h"
#include "FileBytes.h"
#include "Picture.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace view {

struct Document {
    enum class Kind { Picture, FormattedText, Text, Guide, HexDump };
    Kind kind = Kind::Text;
    Picture picture;
    std::string text;  // UTF-8, for FormattedText, Text and HexDump
    Guide guide;
    std::string warning;  // damage that still let us show the file
};

// Classifies and decodes the bytes; nullopt when they cannot be shown (a
// damaged picture), with the reason in error.
std::optional<Document> makeDocument(const std::vector<std::uint8_t>& bytes, std::string& error);

}  // namespace view
