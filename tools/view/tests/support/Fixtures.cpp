/*
 * Supplies the decoder tests with input bytes and reference pictures, from files, from the output
 * of shell commands, or built in memory. A built file starts as header bytes and planar rows,
 * which are gathered as chunks and finally wrapped in a FORM. Decoder results and parsed PPMs
 * share one picture type, so tests can compare them pixel by pixel. The chunk writer carries state
 * between calls: chunks appear in the order they were added, and all must be added before the FORM
 * is taken.
 */
#include "Fixtures.h"
#include "corpus.h"

#include "Ilbm.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

namespace fixtures {

std::string CorpusPath(const std::string& relative) { return CorpusFile(relative).string(); }

std::vector<std::uint8_t> ReadFile(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    // Records a failure but does not stop; the caller gets an empty vector and must cope with it.
    if (!stream)
        ADD_FAILURE() << "cannot read " << path;
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string TemporaryPath(const std::string& name)
{
    const char* directory = std::getenv("TMPDIR");
    // The process number keeps test programs running at the same time apart. Within one process
    // the same name gives the same path again.
    return std::string(directory ? directory : "/tmp") + "/vorbix-view-test-" + std::to_string(getpid()) + "-" + name;
}

std::optional<std::vector<std::uint8_t>> RunCommand(const std::string& command)
{
    // The command goes through the shell, so callers can use quotes and redirections.
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::vector<std::uint8_t> output;
    char buffer[65536];
    std::size_t count;
    // Reads to the end before closing, so the command can finish writing however long its output
    // is.
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.insert(output.end(), buffer, buffer + count);
    // Any status but 0 discards the output, so a half-written picture is not taken for a result. A
    // program the shell cannot find ends here too.
    if (pclose(pipe) != 0)
        return std::nullopt;
    return output;
}

bool HasProgram(const std::string& name)
{
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Reads binary (P6) and text (P3) pixmaps with 8-bit guns. A comment in the header stops the
// number parsing, so such a file is refused.
std::optional<view::Picture> ParsePpm(const std::vector<std::uint8_t>& bytes)
{
    std::string text(bytes.begin(), bytes.end());
    std::istringstream stream(text);
    std::string magic;
    int width = 0, height = 0, maxval = 0;
    stream >> magic >> width >> height >> maxval;
    if ((magic != "P6" && magic != "P3") || maxval != 255 || !stream)
        return std::nullopt;
    view::Picture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(std::size_t(width) * std::size_t(height));
    if (magic == "P6") {
        // Exactly one whitespace byte separates the header from the pixels. For "P6", "3 1" and
        // "255" on lines of their own, reading stops at offset 10 and the pixels begin at 11.
        std::size_t position = std::size_t(stream.tellg()) + 1;
        // Checked once for the whole picture, so the loop can index without further tests.
        if (position + picture.pixels.size() * 3 > bytes.size())
            return std::nullopt;
        for (view::Rgba& pixel : picture.pixels) {
            pixel = {bytes[position], bytes[position + 1], bytes[position + 2], 255};
            position += 3;
        }
    } else {
        for (view::Rgba& pixel : picture.pixels) {
            int red, green, blue;
            stream >> red >> green >> blue;
            pixel = {std::uint8_t(red), std::uint8_t(green), std::uint8_t(blue), 255};
        }
    }
    return picture;
}

std::optional<view::Picture> DecodeFile(const std::vector<std::uint8_t>& bytes, std::string& error)
{
    const auto file = view::ReadIff(bytes);
    if (!file) {
        error = "not IFF";
        return std::nullopt;
    }
    // The first picture form decides: if it cannot be decoded, its error is returned and later
    // forms are not tried.
    for (const view::IffForm& form : file->forms)
        if (view::IsPictureForm(form))
            return view::DecodeIlbm(view::CollectIlbmChunks(form), error);
    error = "no picture";
    return std::nullopt;
}

// Appends one chunk and returns the writer, so calls can be chained. The id must have four
// characters, since it is written as given.
IffWriter& IffWriter::Chunk(const std::string& id, const std::vector<std::uint8_t>& data)
{
    body_.insert(body_.end(), id.begin(), id.end());
    const auto size = BigEndian32(std::uint32_t(data.size()));
    body_.insert(body_.end(), size.begin(), size.end());
    body_.insert(body_.end(), data.begin(), data.end());
    // Chunks start at even offsets. The padding byte is not counted in the size: 3 bytes of data
    // say 3 but take up 4.
    if (data.size() & 1)
        body_.push_back(0);
    return *this;
}

std::vector<std::uint8_t> IffWriter::Form(const std::string& type) const
{
    std::vector<std::uint8_t> file = {'F', 'O', 'R', 'M'};
    // The FORM size counts the four bytes of the type but not the eight of "FORM" and the size
    // itself.
    const auto size = BigEndian32(std::uint32_t(body_.size() + 4));
    file.insert(file.end(), size.begin(), size.end());
    file.insert(file.end(), type.begin(), type.end());
    file.insert(file.end(), body_.begin(), body_.end());
    return file;
}

std::vector<std::uint8_t> BigEndian16(unsigned value) { return {std::uint8_t(value >> 8), std::uint8_t(value)}; }

std::vector<std::uint8_t> BigEndian32(std::uint32_t value)
{
    return {std::uint8_t(value >> 24), std::uint8_t(value >> 16), std::uint8_t(value >> 8), std::uint8_t(value)};
}

// Writes the 20 bytes of a BMHD in file order. Fields are cut to their width in the file, so a
// width of 65536 would be written as 0.
std::vector<std::uint8_t> Bmhd(const BitmapHeader& header)
{
    std::vector<std::uint8_t> bytes;
    const auto add = [&](const std::vector<std::uint8_t>& part) {
        bytes.insert(bytes.end(), part.begin(), part.end());
    };
    add(BigEndian16(header.width));
    add(BigEndian16(header.height));
    // The x and y origin, two 16-bit values, both zero.
    add(BigEndian32(0));
    add({std::uint8_t(header.planes), std::uint8_t(header.masking), std::uint8_t(header.compression),
         std::uint8_t(header.flags)});
    add(BigEndian16(header.transparentColour));
    add({std::uint8_t(header.xAspect), std::uint8_t(header.yAspect)});
    // The page size, given here as the size of the picture itself.
    add(BigEndian16(header.width));
    add(BigEndian16(header.height));
    return bytes;
}

// Turns pixel values into bitplanes, storing all planes of a row before the next row. A mask, if
// given, needs a row for each picture row and follows the colour planes as one more plane.
std::vector<std::uint8_t> PlanarBody(unsigned width, unsigned planes,
                                     const std::vector<std::vector<std::uint32_t>>& rows,
                                     const std::vector<std::vector<bool>>& mask)
{
    // Plane rows are padded to whole 16-bit words: 3 pixels take 2 bytes and 17 take 4.
    const unsigned rowBytes = (width + 15) / 16 * 2;
    std::vector<std::uint8_t> body;
    for (std::size_t y = 0; y < rows.size(); ++y) {
        for (unsigned plane = 0; plane < planes + (mask.empty() ? 0 : 1); ++plane) {
            std::vector<std::uint8_t> row(rowBytes, 0);
            for (unsigned x = 0; x < width; ++x) {
                // Plane 0 holds the lowest bit of the pixel value. The mask is consulted once the
                // colour planes are done, so the shift stays below 32.
                const bool set = plane < planes ? (rows[y][x] >> plane) & 1 : mask[y][x];
                if (set)
                    row[x / 8] |= std::uint8_t(0x80 >> (x % 8));
            }
            body.insert(body.end(), row.begin(), row.end());
        }
    }
    return body;
}

}  // namespace fixtures
