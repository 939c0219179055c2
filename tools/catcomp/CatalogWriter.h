// Writing a binary message catalog (IFF FORM CTLG) from a description and a
// translation.
#pragma once

#include "CatalogSource.h"

#include <cstdint>
#include <string>
#include <vector>

namespace catcomp {

struct CompiledCatalog {
    std::vector<uint8_t> bytes;
    std::vector<Diagnostic> diagnostics;  // about the translation
    bool ok = false;                      // no errors
};

// The catalog of translation: FVER, LANG (lower case), the extra chunks,
// CSET and STRS, the strings in id order. A message without translation is
// left out (the program's built-in text serves), as is a translation of an
// identifier the description lacks. today fills "$TODAY" in the version.
CompiledCatalog CompileCatalog(const Description& description, const Translation& translation,
                               const std::string& today);

// The version text as it goes into FVER: "$TODAY" becomes today's date and
// ".ct " becomes ".catalog ".
std::string CatalogVersion(std::string version, const std::string& today);

}  // namespace catcomp
