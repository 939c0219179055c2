// The bytes of IFF "CTLG" catalogs: the language, code set, version and the
// strings by id, checked so that a damaged file is refused whole.
#pragma once

#include "icon/file_bytes.h"
#include "platform/types.h"

#include <optional>
#include <string>
#include <unordered_map>

namespace platform {

// Catalogs are a few kilobytes; anything larger is refused unread.
inline constexpr std::size_t MaxCatalogFileSize = 4 * 1024 * 1024;

struct CatalogContents {
    std::string language;  // UTF-8
    ULONG codeSet = 0;     // as the catalog declares it; 0 without a CSET chunk
    UWORD version = 0;
    UWORD revision = 0;
    std::unordered_map<LONG, std::string> strings;  // UTF-8
};

// The catalog in bytes, or nullopt when they are no sound FORM CTLG.
std::optional<CatalogContents> ParseCatalog(const Bytes& bytes);

// The version and revision of a "$VER: name version.revision (date)" text.
void ParseCatalogVersion(std::string_view text, UWORD& version, UWORD& revision);

}  // namespace platform
