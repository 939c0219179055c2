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

std::string CorpusPath(const std::string& relative);
std::vector<std::uint8_t> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::string TemporaryPath(const std::string& name);

// Runs a command line (built from trusted test data) and returns its standard output.
std::optional<std::vector<std::uint8_t>> RunCommand(const std::string& command);
bool HasProgram(const std::string& name);

// A PPM (P3 or P6, maxval 255) as a picture; nullopt when it is not one.
std::optional<view::Picture> ParsePpm(const std::vector<std::uint8_t>& bytes);

// Decodes an IFF file's first picture with our decoder.
std::optional<view::Picture> DecodeFile(const std::vector<std::uint8_t>& bytes, std::string& error);

// Builds IFF files chunk by chunk.
class IffWriter {
public:
    IffWriter& Chunk(const std::string& id, const std::vector<std::uint8_t>& data);
    std::vector<std::uint8_t> Form(const std::string& type) const;

private:
    std::vector<std::uint8_t> body_;
};

std::vector<std::uint8_t> BigEndian16(unsigned value);
std::vector<std::uint8_t> BigEndian32(std::uint32_t value);

struct BitmapHeader {
    unsigned width = 0, height = 0, planes = 0, masking = 0, compression = 0, flags = 0;
    unsigned transparentColour = 0, xAspect = 1, yAspect = 1;
};
std::vector<std::uint8_t> Bmhd(const BitmapHeader& header);

// An uncompressed BODY from pixel values (and an optional mask), planar.
std::vector<std::uint8_t> PlanarBody(unsigned width, unsigned planes,
                                     const std::vector<std::vector<std::uint32_t>>& rows,
                                     const std::vector<std::vector<bool>>& mask = {});

}  // namespace fixtures
