// vorbix-catcomp: compiles a catalog translation (.ct) against its catalog
// description (.cd) into a binary catalog.
//
//   vorbix-catcomp DESCRIPTION.cd TRANSLATION.ct CATALOG OUTPUT.catalog [QUIET]
#include "CatalogWriter.h"

#include <platform/hostio.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <strings.h>

namespace {

// An empty file gives an empty string and a file that cannot be opened gives nullopt, so main can
// tell the two apart.
std::optional<std::string> ReadText(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Quiet silences the warnings only; errors are printed either way.
void Report(const char* file, const std::vector<catcomp::Diagnostic>& diagnostics, bool quiet)
{
    for (const catcomp::Diagnostic& diagnostic : diagnostics)
        if (diagnostic.error || !quiet)
            std::cerr << file << ':' << diagnostic.line << ": " << (diagnostic.error ? "error: " : "warning: ")
                      << diagnostic.message << '\n';
}

std::string Today()
{
    const std::time_t now = std::time(nullptr);
    // A date such as 01.02.2003 takes ten characters and a terminator, so it fits in the 16 bytes.
    char date[16];
    std::strftime(date, sizeof date, "%d.%m.%Y", std::localtime(&now));
    return date;
}

// Writes the catalog in place of the file at path; a symbolic link there is
// refused, so that what it names is never overwritten.
platform::host::HostResult WriteCatalog(const std::string& path, const std::vector<uint8_t>& bytes)
{
    const std::filesystem::path output(path);
    std::error_code ignored;
    // A bare file name has no parent path and needs no directory. An error from making one is
    // dropped, as the result handed back is that of the write itself.
    if (output.has_parent_path())
        std::filesystem::create_directories(output.parent_path(), ignored);
    return platform::host::ReplaceFile(path, bytes, platform::host::LinkAtTarget::Refuse);
}

std::string Reason(int error)
{
    return error == ELOOP ? "it is a symbolic link, and a catalog is never written through one" : std::strerror(error);
}

int Usage()
{
    std::cerr << "usage: vorbix-catcomp DESCRIPTION.cd TRANSLATION.ct CATALOG OUTPUT.catalog [QUIET]\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    // The count is tested before argv[3] is read, and argv[5] is read only when argc is exactly 6.
    // Both keywords match in upper or lower case.
    if (argc < 5 || ::strcasecmp(argv[3], "CATALOG") != 0 || (argc == 6 && ::strcasecmp(argv[5], "QUIET") != 0) ||
        argc > 6)
        return Usage();
    // An argc of 6 gets past the check above only when the last argument is QUIET.
    const bool quiet = argc == 6;
    const auto descriptionText = ReadText(argv[1]);
    const auto translationText = ReadText(argv[2]);
    if (!descriptionText || !translationText) {
        // When neither file can be read, only the description is named.
        std::cerr << "vorbix-catcomp: cannot read " << (descriptionText ? argv[2] : argv[1]) << '\n';
        return 1;
    }
    const catcomp::Description description = catcomp::ParseDescription(*descriptionText);
    Report(argv[1], description.diagnostics, quiet);
    const catcomp::Translation translation = catcomp::ParseTranslation(*translationText);
    const catcomp::CompiledCatalog catalog = catcomp::CompileCatalog(description, translation, Today());
    Report(argv[2], catalog.diagnostics, quiet);
    // The description is judged from its diagnostics: a single error fails it, while warnings do
    // not.
    const bool descriptionOk = std::none_of(description.diagnostics.begin(), description.diagnostics.end(),
                                            [](const catcomp::Diagnostic& d) { return d.error; });
    // The diagnostics of both files have been reported by now, so one run shows the errors of
    // both. An error in either leaves the output path untouched.
    if (!descriptionOk || !catalog.ok)
        return 1;
    if (const platform::host::HostResult written = WriteCatalog(argv[4], catalog.bytes); !written) {
        std::cerr << "vorbix-catcomp: cannot write " << argv[4] << ": " << Reason(written.error) << '\n';
        return 1;
    }
    return 0;
}
