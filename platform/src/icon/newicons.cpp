// NewIcons keep a picture in the last tool types, behind a marker line that
// Workbench tools know not to touch; rewriting the tool types keeps it whole.
#include "icon/icon_file.h"

#include <algorithm>
#include <iterator>

namespace platform::icon {

namespace {

constexpr std::string_view Marker = "*** DON'T EDIT THE FOLLOWING LINES!! ***";

bool IsImageLine(const std::string& entry) { return entry.starts_with("IM1=") || entry.starts_with("IM2="); }

// The image lines of a list: the " " before the marker, the marker and the
// IM1=/IM2= lines after it.
std::vector<std::string> ImageLinesOf(const std::vector<std::string>& entries)
{
    const auto marker = std::find(entries.begin(), entries.end(), Marker);
    if (marker == entries.end())
        return {};
    const auto blankBefore = marker != entries.begin() && *(marker - 1) == " " ? marker - 1 : marker;
    std::vector<std::string> image(blankBefore, marker + 1);
    std::copy_if(marker + 1, entries.end(), std::back_inserter(image), IsImageLine);
    return image;
}

}  // namespace

std::vector<std::string> ArrangeNewIconsLines(const std::vector<std::string>& written,
                                              const std::vector<StoredString>& original)
{
    // Whoever kept the marker kept the image; other entries around it (some
    // icons have tool types after the image lines) stay where they are.
    if (std::find(written.begin(), written.end(), Marker) != written.end())
        return written;
    std::vector<std::string> originalTexts;
    for (const StoredString& entry : original)
        originalTexts.push_back(entry.text);
    const std::vector<std::string> image = ImageLinesOf(originalTexts);
    if (image.empty())
        return written;
    std::vector<std::string> arranged = written;
    std::erase_if(arranged, IsImageLine);
    arranged.insert(arranged.end(), image.begin(), image.end());
    return arranged;
}

}  // namespace platform::icon
