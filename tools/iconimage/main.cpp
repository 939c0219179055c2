// vorbix-iconimage: writes the picture of a classic Workbench icon as a
// square PAM with a transparent background, for the desktop's icon theme.
//
//   vorbix-iconimage ICON.info SIZE OUTPUT.pam
#include "IconImage.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr int MaxSize = 1024;

// Returns the exit status, so main can report and leave in one statement.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "vorbix-iconimage: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return Fail("usage: vorbix-iconimage ICON.info SIZE OUTPUT.pam");
    const std::string iconPath = argv[1], sizeText = argv[2], outputPath = argv[3];
    int size = 0;
    // Length and digits are checked before std::stoi runs, so it cannot throw; signs and spaces
    // are refused too. Four digits are enough for MaxSize, and the range check then refuses 0 and
    // 1025.
    if (sizeText.empty() || sizeText.size() > 4 || sizeText.find_first_not_of("0123456789") != std::string::npos ||
        (size = std::stoi(sizeText)) < 1 || size > MaxSize)
        return Fail("the size must be a number of pixels from 1 to " + std::to_string(MaxSize) + ": " + sizeText);

    std::ifstream input(iconPath, std::ios::binary);
    if (!input)
        return Fail("cannot read " + iconPath);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
    std::string error;
    const std::optional<iconimage::PenImage> image = iconimage::DecodeIconImage(bytes, error);
    if (!image)
        return Fail(iconPath + ": " + error);

    // Opened only after the icon has been decoded, because opening truncates: a bad icon leaves an
    // existing output file as it was.
    std::ofstream output(outputPath, std::ios::binary | std::ios::trunc);
    output << iconimage::PamFile(iconimage::RenderSquare(*image, size));
    // Closing flushes the buffer, so a write that fails only then still shows in the test below.
    output.close();
    if (!output)
        return Fail("cannot write " + outputPath);
    return 0;
}
