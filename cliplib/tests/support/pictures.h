// Pictures for the conversion tests: RGBA pixels made by the test, PNG
// files written and read through libspng, PPM and PBM files as netpbm
// writes them, and netpbm's programs run on files in a scratch folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pictures {

struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;  // four bytes a pixel, row by row

    std::vector<std::uint8_t> Rgb() const;
    std::vector<bool> Opaque() const;
};

std::vector<std::uint8_t> WritePng(const Image& image);
std::optional<Image> ReadPng(const std::vector<std::uint8_t>& png);

// Binary PPM (P6) and PBM (P4) as netpbm writes them.
std::vector<std::uint8_t> PpmOf(const Image& image);
struct Pnm {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgb;  // PPM: three bytes a pixel
    std::vector<bool> bits;         // PBM: true for a black (set) pixel
};
std::optional<Pnm> ReadPnm(const std::vector<std::uint8_t>& bytes);

std::vector<std::uint8_t> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
// Runs a command line through the shell; true when it exits with 0.
bool Run(const std::string& command);

}  // namespace pictures
