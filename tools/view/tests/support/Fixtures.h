// Shared helpers of the viewer's tests: corpus files, netpbm as an oracle,
// and a small writer of ILBM files for hand-made pictures.
#pragma once

#include "IffFile.h"
#include "Picture.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fixtures {

std::string corpusPath(const std::string& relative);
std::vector<std::uint8_t> readFile(const std::string& path);
void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::string temporaryPath(const std::string& name);

// Runs a command line (built from trusted test data) and returns its standard output.
std::optional<std::vector<std::uint8_t>> runCommand(const std::string& command);
bool hasProgram(const std::string& name);

// A PPM (P3 or P6, maxval 255) as a picture; nullopt when it is not one.
std::optional<view::Picture> parsePpm(const std::vector<std::uint8_t>& bytes);

// Decodes an IFF file's first picture with our decoder.
std::optional<view::Picture> decodeFile(const std::vector<std::uint8_t>& bytes, std::string& error);

// Builds IFF files chunk by chunk.
class IffWriter {
public:
    IffWriter& chunk(const std::string& id, const std::vector<std::uint8_t>& data);
    std::vector<std::uint8_t> form(const std::string& type) const;

private:
    std::vector<std::uint8_t> body_;
};

std::vector<std::uint8_t> bigEndian16(unsigned value);
std::vector<std::uint8_t> bigEndian32(std::uint32_t value);

struct BitmapHeader {
    unsigned width = 0, height = 0, planes = 0, masking = 0, compression = 0, flags = 0;
    unsigned transparentColour = 0, xAspect = 1, yAspect = 1;
};
std::vector<std::uint8_t> bmhd(const BitmapHeader& header);

// An uncompressed BODY from pixel values (and an optional mask), planar.
std::vector<std::uint8_t> planarBody(unsigned width, unsigned planes,
                                     const std::vector<std::vector<std::uint32_t>>& rows,
                                     const std::vector<std::vector<bool>>& mask = {});

}  // namespace fixtures
