// What vorbix-view is asked to do, and the outputs that need no window:
// --to-ppm and --text, and the answers to --help and --version.
#include "ViewCommand.h"

#include "Document.h"
#include "DocumentPath.h"
#include "IffFile.h"
#include "Ilbm.h"
#include "MappedFile.h"

#include <VorbixVersion.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace view {

namespace {

using Output = ViewCommand::Output;

// Usage prints this on standard error as a complaint, AnswerInformation on standard output as the
// answer asked for.
constexpr const char* UsageText = "usage: vorbix-view [--to-ppm | --text] FILE\n"
                                  "       vorbix-view --help | --version\n"
                                  "  --to-ppm  write the picture's pixels as a binary PPM to standard output\n"
                                  "  --text    write the file's text to standard output\n"
                                  "A relative FILE that is not in the current directory is looked up in HELP:.\n";

// Status 2 sets a wrong command line apart from the 1 that ViewFailure returns for a file that
// cannot be read, shown or written.
int Usage()
{
    std::fputs(UsageText, stderr);
    return 2;
}

// --help and --version alone answer on standard output; -1 for anything else.
int AnswerInformation(int argc, char** argv)
{
    // The option must stand alone: with a file after it, "--help" reaches the loop in
    // ReadViewCommand, which takes it for an unknown option and returns 2.
    if (argc != 2)
        return -1;
    if (std::strcmp(argv[1], "--help") == 0)
        std::fputs(UsageText, stdout);
    else if (std::strcmp(argv[1], "--version") == 0)
        return vorbix::PrintVersion("vorbix-view") ? 0 : 1;
    else
        return -1;
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int Fail(const std::string& message) { return ViewFailure(message); }

// Writes the picture as a binary PPM row by row as it is decoded, letting the
// file's pages go once their rows are done, so that memory stays small
// whatever the size of the picture. Both happen in steps: each costs
// a system call, and letting pages go flushes the processor's page tables.
int StreamPpm(IlbmDecoder& decoder, const MappedFile& file, Bytes body)
{
    constexpr std::size_t Flush = std::size_t(256) << 10;
    constexpr std::size_t ReleaseStep = std::size_t(2) << 20;
    const std::size_t rowBytes = std::size_t(decoder.Width()) * 3;
    std::string out = "P6\n" + std::to_string(decoder.Width()) + " " + std::to_string(decoder.Height()) + "\n255\n";
    std::size_t used = out.size();
    // A row is added while fewer than Flush bytes are in use, so room for one row more is enough.
    // A 320x200 picture has a 15-byte header and rows of 960 bytes, 192015 bytes together, which
    // stays below 262144 and goes out in one write at the last row.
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
        // BodyUsed is capped at the size of the body because first() may not reach beyond it. The
        // range handed to Release starts at the body's beginning each time, so a page that
        // straddled the end of the last step lies wholly inside this one.
        if (const std::size_t done = std::min(body.size(), decoder.BodyUsed()); done - released >= ReleaseStep) {
            file.Release(body.first(done));
            released = done;
        }
    }
    return std::fflush(stdout) == 0 ? 0 : Fail("cannot write to standard output");
}

// --to-ppm of an IFF picture without decoding it whole first; -1 when the
// file holds no picture, for the general path to explain.
int PictureToPpm(const MappedFile& file, const std::string& path)
{
    const std::optional<IffFile> iff = ReadIff(file.Contents());
    if (!iff)
        return -1;
    // The first picture form decides: when its decoder cannot be opened the result is 1 and not
    // -1, so neither a later form nor the general path is tried.
    for (const IffForm& form : iff->forms) {
        if (!IsPictureForm(form))
            continue;
        const IlbmChunks chunks = CollectIlbmChunks(form);
        std::string error;
        std::optional<IlbmDecoder> decoder = IlbmDecoder::Open(chunks, error);
        if (!decoder)
            return Fail("cannot show '" + path + "': " + error + (iff->damage.empty() ? "" : " (" + iff->damage + ")"));
        // Standard output carries the pixels, so the warning goes to standard error.
        if (!iff->damage.empty())
            std::fprintf(stderr, "vorbix-view: warning: '%s': %s\n", path.c_str(), iff->damage.c_str());
        return StreamPpm(*decoder, file, chunks.body.value_or(Bytes()));
    }
    return -1;
}

int WriteOutput(Output output, Document& document, const std::string& path)
{
    using Kind = Document::Kind;
    if (output == Output::Ppm) {
        // For --to-ppm this point is reached after PictureToPpm gave -1, so the document comes
        // from ReadViewDocument and its picture is already whole in memory.
        if (document.kind != Kind::Picture)
            return Fail("'" + path + "' is not a picture");
        WritePpm(document.picture, std::cout);
    } else if (document.kind == Kind::Guide) {
        std::cout << GuideText(document.guide);
    } else {
        if (document.kind != Kind::FormattedText && document.kind != Kind::Text)
            return Fail("'" + path + "' holds no text");
        document.DecodeText();
        std::cout << document.text;
    }
    // Flushing before the test brings out a write error that buffering would hide until exit; an
    // error from an earlier write is still in the stream's state.
    std::cout.flush();
    return std::cout ? 0 : Fail("cannot write to standard output");
}

}  // namespace

int ViewFailure(const std::string& message)
{
    std::fprintf(stderr, "vorbix-view: %s\n", message.c_str());
    return 1;
}

int ReadViewCommand(int argc, char** argv, ViewCommand& command)
{
    if (const int answered = AnswerInformation(argc, argv); answered >= 0)
        return answered;
    const char* name = nullptr;
    for (int i = 1; i < argc; ++i) {
        // A later output option overrides an earlier one, and options may follow the name. A lone
        // "-" counts as a name, and "--" makes the argument after it the name even if that starts
        // with a dash, as in "-- -odd.iff".
        if (std::strcmp(argv[i], "--to-ppm") == 0)
            command.output = Output::Ppm;
        else if (std::strcmp(argv[i], "--text") == 0)
            command.output = Output::Text;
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
    command.path = LocateDocument(name);
    return -1;
}

int WriteViewOutput(const ViewCommand& command)
{
    const std::string& path = command.path;
    std::string error;
    const auto file = MappedFile::Open(path, error);
    if (!file)
        return Fail(error);
    // Streaming is tried first because it needs no decoded copy of the picture. Zero and above is
    // a final status, failure included; -1 goes on to the general path.
    if (command.output == Output::Ppm)
        if (const int status = PictureToPpm(*file, path); status >= 0)
            return status;
    std::optional<Document> document = ReadViewDocument(*file, path);
    // ReadViewDocument has already printed the reason when there is no document, so 1 is returned
    // without a second message.
    return document ? WriteOutput(command.output, *document, path) : 1;
}

int RunViewCommand(int argc, char** argv, const std::function<int(const ViewCommand&)>& showWindow)
{
    ViewCommand command;
    // Zero is a final answer too, as after --help, so the test is for a negative status before
    // going on.
    if (const int status = ReadViewCommand(argc, argv, command); status >= 0)
        return status;
    return command.output == Output::Window ? showWindow(command) : WriteViewOutput(command);
}

std::optional<Document> ReadViewDocument(const MappedFile& file, const std::string& path)
{
    std::string error;
    std::optional<Document> document = FindDocument(file.Contents(), error);
    // Fail is called for its message here; the empty optional is what tells the caller.
    if (!document)
        Fail("cannot show '" + path + "': " + error);
    else if (!document->warning.empty())
        std::fprintf(stderr, "vorbix-view: warning: '%s': %s\n", path.c_str(), document->warning.c_str());
    return document;
}

}  // namespace view
