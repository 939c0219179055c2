// The mapping of Amiga font names and sizes onto FLTK faces, and their
// measurement with FLTK's current font.
#include "display/fltk/fonts.h"

#include "display/fltk/toolkit_draw.h"
#include <algorithm>
#include <cctype>
#include <cmath>

namespace platform::display::fltk {

namespace {

// Looks a font name up in one fixed table and checks the height, giving an FLTK face and size.
// ToolkitFontOf is the strict lookup, and DrawingFontOf builds on it but always yields something
// drawable. The measuring functions set FLTK's global current font before asking for widths and
// leave it set.
constexpr int SmallestSize = 4;
constexpr int LargestSize = 128;

struct FaceEntry {
    FontFamily family;
    Fl_Font face;
};

// Several names may share a face. The order here is also the order FontFamilies() returns.
const FaceEntry faces[] = {
    {{"Helvetica.font", false}, FL_HELVETICA},  {{"times.font", false}, FL_TIMES},
    {{"courier.font", true}, FL_COURIER},       {{"topaz.font", true}, FL_SCREEN},
    {{"DejaVuSans.font", false}, FL_HELVETICA}, {{"DejaVuSansMono.font", true}, FL_COURIER},
};

// Amiga font names are file names, compared without regard to case.
bool SameName(std::string_view a, std::string_view b)
{
    // The lengths are compared first, since std::equal would otherwise read past the end of a
    // shorter b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

const FaceEntry* FaceOf(std::string_view name)
{
    for (const FaceEntry& entry : faces)
        if (SameName(entry.family.name, name))
            return &entry;
    return nullptr;
}

bool TopazHasSize(int height) { return height == 8 || height == 9 || height == 11; }

}  // namespace

std::optional<ToolkitFont> ToolkitFontOf(const FontSpec& font)
{
    const FaceEntry* entry = FaceOf(font.name);
    if (!entry)
        return std::nullopt;
    // The screen face takes only topaz's own heights, so 10 is refused; other faces take 4 to 128
    // inclusive.
    if (entry->face == FL_SCREEN ? !TopazHasSize(font.height) : font.height < SmallestSize || font.height > LargestSize)
        return std::nullopt;
    return ToolkitFont{entry->face, font.height};
}

ToolkitFont DrawingFontOf(const FontSpec& font)
{
    if (std::optional<ToolkitFont> known = ToolkitFontOf(font))
        return *known;
    // A height of 200 becomes 128 here, while topaz at 10 becomes Helvetica at 10.
    return {FL_HELVETICA, std::clamp(font.height, SmallestSize, LargestSize)};
}

// The typical width (tf_XSize) is the average over the letters, so that
// layouts computed from it fit proportional texts.
FontMetrics MeasureFont(const FontSpec& font, ToolkitFont toolkitFont)
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    fl_font(toolkitFont.face, toolkitFont.size);
    FontMetrics metrics;
    // sizeof counts the terminating null, hence the - 1, which leaves 52 letters.
    double average = fl_width(letters, sizeof letters - 1) / static_cast<double>(sizeof letters - 1);
    metrics.width = std::max(1, static_cast<int>(std::lround(average)));
    metrics.height = font.height;
    // With height 11 and descent 3 the baseline is 8. The inner max keeps the upper bound at 1 or
    // more, because std::clamp needs its bounds in order.
    metrics.baseline = std::clamp(font.height - fl_descent(), 1, std::max(1, font.height - 1));
    metrics.proportional = toolkitFont.face != FL_COURIER && toolkitFont.face != FL_SCREEN;
    return metrics;
}

int MeasureText(ToolkitFont font, std::string_view text)
{
    if (text.empty())
        return 0;
    fl_font(font.face, font.size);
    return static_cast<int>(std::lround(fl_width(text.data(), static_cast<int>(text.size()))));
}

const std::vector<FontFamily>& FontFamilies()
{
    // Built once, on the first call, so the returned reference stays valid for later callers.
    static const std::vector<FontFamily> families = [] {
        std::vector<FontFamily> list;
        for (const FaceEntry& entry : faces)
            list.push_back(entry.family);
        return list;
    }();
    return families;
}

}  // namespace platform::display::fltk
