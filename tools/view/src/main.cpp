// vorbix-view: shows a file in a window (text, picture, AmigaGuide or hex
// dump), or with --to-ppm / --text writes a picture or text to standard output.
#include "Document.h"
#include "DocumentPath.h"
#include "IffFile.h"
#include "Ilbm.h"
#include "MappedFile.h"
#include "ViewWindow.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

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

// Writes the picture as a binary PPM row by row as it is decoded, letting the
// file's pages go once their rows are done, so that memory stays small
// whatever the size of the picture. Both happen in large steps: each costs
// a system call, and letting pages go flushes the processor's page tables.
int StreamPpm(view::IlbmDecoder& decoder, const view::MappedFile& file, view::Bytes body)
{
    constexpr std::size_t Flush = std::size_t(1) << 20;
    constexpr std::size_t ReleaseStep = std::size_t(2) << 20;
    const std::size_t rowBytes = std::size_t(decoder.Width()) * 3;
    std::string out = "P6\n" + std::to_string(decoder.Width()) + " " + std::to_string(decoder.Height()) + "\n255\n";
    std::size_t used = out.size();
    out.resize(Flush + rowBytes + 1);
    std::size_t released = 0;
    std::string error;
    for (int y = 0; y < decoder.Height(); ++y) {
        if (!decoder.ReadRow(error))
            return Fail(error);
        decoder.RowRgb(reinterpret_cast<std::uint8_t*>(out.data() + used));
        used += rowBytes;
        if (used >= Flush || y + 1 == decoder.Height()) {
            if (std::fwrite(out.data(), 1, used, stdout) != used)
                return Fail("cannot write to standard output");
            used = 0;
        }
        if (const std::size_t done = std::min(body.size(), decoder.BodyUsed()); done - released >= ReleaseStep) {
            file.Release(body.first(done));
            released = done;
        }
    }
    return std::fflush(stdout) == 0 ? 0 : Fail("cannot write to standard output");
}

// --to-ppm of an IFF picture without decoding it whole first; -1 when the
// file holds no picture, for the general path to explain.
int PictureToPpm(const view::MappedFile& file, const std::string& path)
{
    const std::optional<view::IffFile> iff = view::ReadIff(file.Contents());
    if (!iff)
        return -1;
    for (const view::IffForm& form : iff->forms) {
        if (!view::IsPictureForm(form))
            continue;
        const view::IlbmChunks chunks = view::CollectIlbmChunks(form);
        std::string error;
        std::optional<view::IlbmDecoder> decoder = view::IlbmDecoder::Open(chunks, error);
        if (!decoder)
            return Fail("cannot show '" + path + "': " + error + (iff->damage.empty() ? "" : " (" + iff->damage + ")"));
        if (!iff->damage.empty())
            std::fprintf(stderr, "vorbix-view: warning: '%s': %s\n", path.c_str(), iff->damage.c_str());
        return StreamPpm(*decoder, file, chunks.body.value_or(view::Bytes()));
    }
    return -1;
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
    if (output == Output::Ppm)
        if (const int status = PictureToPpm(*file, path); status >= 0)
            return status;
    auto document = view::FindDocument(file->Contents(), error);
    if (!document)
        return Fail("cannot show '" + path + "': " + error);
    if (!document->warning.empty())
        std::fprintf(stderr, "vorbix-view: warning: '%s': %s\n", path.c_str(), document->warning.c_str());
    if (output != Output::Window)
        return WriteOutput(output, *document, path);
    return view::RunViewWindow(path, *document, *file);
}
