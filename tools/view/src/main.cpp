// vorbix-view: shows a file in a window (text, picture, AmigaGuide or hex
// dump), or with --to-ppm / --text writes a picture or text to standard output.
#include "Document.h"
#include "DocumentPath.h"
#include "MappedFile.h"
#include "ViewWindow.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

enum class Output { Window, Ppm, Text };

constexpr const char* UsageText = "usage: vorbix-view [--to-ppm | --text] FILE\n"
                                  "       vorbix-view --help | --version\n"
                                  "  --to-ppm  write the picture's pixels as a binary PPM to standard output\n"
                                  "  --text    write the file's text to standard output\n"
                                  "A relative FILE that is not in the current directory is looked up in HELP:.\n";

int Usage()
{
    std::fputs(UsageText, stderr);
    return 2;
}

// --help and --version alone answer on standard output; -1 for anything else.
int AnswerInformation(int argc, char** argv)
{
    if (argc != 2)
        return -1;
    if (std::strcmp(argv[1], "--help") == 0)
        std::fputs(UsageText, stdout);
    else if (std::strcmp(argv[1], "--version") == 0)
        std::printf("vorbix-view %s\n", VORBIX_VERSION);
    else
        return -1;
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "vorbix-view: %s\n", message.c_str());
    return 1;
}

int WriteOutput(Output output, view::Document& document, const std::string& path)
{
    using Kind = view::Document::Kind;
    if (output == Output::Ppm) {
        if (document.kind != Kind::Picture)
            return Fail("'" + path + "' is not a picture");
        view::WritePpm(document.picture, std::cout);
    } else {
        if (document.kind != Kind::FormattedText && document.kind != Kind::Text)
            return Fail("'" + path + "' holds no text");
        document.DecodeText();
        std::cout << document.text;
    }
    std::cout.flush();
    return std::cout ? 0 : Fail("cannot write to standard output");
}

}  // namespace

int main(int argc, char** argv)
{
    if (const int answered = AnswerInformation(argc, argv); answered >= 0)
        return answered;
    Output output = Output::Window;
    const char* name = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--to-ppm") == 0)
            output = Output::Ppm;
        else if (std::strcmp(argv[i], "--text") == 0)
            output = Output::Text;
        else if (argv[i][0] == '-' && argv[i][1] != '\0' && std::strcmp(argv[i], "--") != 0)
            return Usage();
        else if (std::strcmp(argv[i], "--") == 0 && i + 1 < argc && !name)
            name = argv[++i];
        else if (!name)
            name = argv[i];
        else
            return Usage();
    }
    if (!name)
        return Usage();

    const std::string path = view::LocateDocument(name);
    std::string error;
    // The file stays mapped while its text is shown: the window decodes it
    // piece by piece after it has opened.
    const auto file = view::MappedFile::Open(path, error);
    if (!file)
        return Fail(error);
    auto document = view::FindDocument(file->Contents(), error);
    if (!document)
        return Fail("cannot show '" + path + "': " + error);
    if (!document->warning.empty())
        std::fprintf(stderr, "vorbix-view: warning: '%s': %s\n", path.c_str(), document->warning.c_str());
    if (output != Output::Window)
        return WriteOutput(output, *document, path);
    return view::RunViewWindow(path, *document, *file);
}
