// NewIcons keep a picture in the last tool types, behind a marker line that
// Workbench tools know not to touch; rewriting the tool types keeps it whole.
#include "icon/icon_file.h"

#include <algorithm>

namespace platform::icon {

namespace {

constexpr std::string_view Marker = "*** DON'T EDIT THE FOLLOWING LINES!! ***";

bool IsImageLine(const std::string& entry) { return entry.starts_with("IM1=") || entry.starts_with("IM2="); }

struct NewIconsSplit {
    std::vector<std::string> others;
    std::vector<std::string> image;  // " ", the marker, the image lines
};

NewIconsSplit SplitOffImage(const std::vector<std::string>& entries)
{
    NewIconsSplit split;
    const auto marker = std::find(entries.begin(), entries.end(), Marker);
    if (marker == entries.end()) {
        split.others = entries;
        return split;
    }
    const auto blankBefore = marker != entries.begin() && *(marker - 1) == " " ? marker - 1 : marker;
    split.others.assign(entries.begin(), blankBefore);
    split.image.assign(blankBefore, marker + 1);
    for (auto entry = marker + 1; entry != entries.end(); ++entry)
        (IsImageLine(*entry) ? split.image : split.others).push_back(*entry);
    return split;
}

}  // namespace

std::vector<std::string> ArrangeNewIconsLines(const std::vector<std::string>& written,
                                              const std::vector<StoredString>& original)
{
    NewIconsSplit split = SplitOffImage(written);
    if (split.image.empty()) {
        std::vector<std::string> originalTexts;
        for (const StoredString& entry : original)
            originalTexts.push_back(entry.text);
        split.image = SplitOffImage(originalTexts).image;
        if (split.image.empty())
            return written;
        std::erase_if(split.others, IsImageLine);
    }
    split.others.insert(split.others.end(), split.image.begin(), split.image.end());
    return split.others;
}

}  // namespace platform::icon
