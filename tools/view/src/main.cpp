// vorbix-view: shows a file in a window (text, picture, AmigaGuide or hex
// dump), or with --to-ppm / --text writes a picture or text to standard output.
#include "Document.h"
#include "DocumentPath.h"
#include "ViewWindow.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

enum class Output { Window, Ppm, Text };

int usage()
{
    std::fprintf(stderr, "usage: vorbix-view [--to-ppm | --text] FILE\n"
                         "  --to-ppm  write the picture's pixels as a binary PPM to standard output\n"
                         "  --text    write the file's text to standard output\n"
                         "A relative FILE that is not in the current directory is looked up in HELP:.\n");
    return 2;
}

int fail(const std::string& message)
{
    std::fprintf(stderr, "vorbix-view: %s\n", message.c_str());
    return 1;
}

int writeOutput(Output output, const view::Document& document, const std::string& path)
{
    using Kind = view::Document::Kind;
    if (output == Output::Ppm) {
        if (document.kind != Kind::Picture)
            return fail("'" + path + "' is not a picture");
        view::writePpm(document.picture, std::cout);
    } else {
        if (document.kind != Kind::FormattedText && document.kind != Kind::Text)
            return fail("'" + path + "' holds no text");
        std::cout << document.text;
    }
    std::cout.flush();
    return std::cout ? 0 : fail("cannot write to standard output");
}

}  // namespace

int main(int argc, char** argv)
{
    Output output = Output::Window;
    const char* name = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--to-ppm") == 0)
            output = Output::Ppm;
        else if (std::strcmp(argv[i], "--text") == 0)
            output = Output::Text;
        else if (argv[i][0] == '-' && argv[i][1] != '\0' && std::strcmp(argv[i], "--") != 0)
            return usage();
        else if (std::strcmp(argv[i], "--") == 0 && i + 1 < argc && !name)
            name = argv[++i];
        else if (!name)
            name = argv[i];
        else
            return usage();
    }
    if (!name)
        return usage();

    const std::string path = view::locateDocument(name);
    std::string error;
    auto bytes = view::readWholeFile(path, error);
    if (!bytes)
        return fail(error);
    const auto document = view::makeDocument(*bytes, error);
    // The document holds what it shows; the file's bytes are not needed again.
    bytes.reset();
    if (!document)
        return fail("cannot show '" + path + "': " + error);
    if (!document->warning.empty())
        std::fprintf(stderr, "vorbix-view: warning: '%s': %s\n", path.c_str(), document->warning.c_str());
    if (output != Output::Window)
        return writeOutput(output, *document, path);
    return view::runViewWindow(path, *document);
}
