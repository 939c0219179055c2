// Fonts: an open font is a TextFont with the metrics the display backend
// reports; the system default font (topaz 8) lives in graphics.library's
// base and is never freed.
#include "graphics/internal.h"

#include <algorithm>
#include <cstring>

// Resolves font names and sizes to metrics and widths, and makes the TextFont objects that
// programs open. FontOf turns either font structure into a FontSpec, MetricsOf and TextWidthOf ask
// the backend or fall back to fixed values without one, and OpenFont copies the metrics into a new
// object that CloseFont deletes.
struct GfxBase* GfxBase = nullptr;
struct GraphicsIFace* IGraphics = nullptr;

namespace {

// The font comes first so that CloseFont can cast its address back to the whole object.
struct FontObject {
    TextFont font;
    char name[96];
};

}  // namespace

namespace platform::gui {

display::FontSpec ScreenFont()
{
    // The choice is made on the first call and kept, so a display that appears later does not
    // change it.
    static const display::FontSpec font = [] {
        display::Backend* backend = Display();
        display::FontSpec wanted = backend ? backend->screenInfo().font : display::FontSpec{};
        return backend && MetricsOf(wanted) ? wanted : display::FontSpec{"topaz.font", 8};
    }();
    return font;
}

display::FontSpec FontOf(const TextAttr* attr)
{
    if (attr && attr->ta_Name)
        return {attr->ta_Name, attr->ta_YSize};
    return ScreenFont();
}

display::FontSpec FontOf(const TextFont* font)
{
    if (!font || !font->tf_Message.mn_Node.ln_Name)
        return {"topaz.font", 8};
    return {font->tf_Message.mn_Node.ln_Name, font->tf_YSize};
}

std::optional<display::FontMetrics> MetricsOf(const display::FontSpec& font)
{
    const auto& removed = Hooks().removedFonts;
    // Matching is by name alone, so a removed font is missing at every size.
    if (std::find(removed.begin(), removed.end(), font.name) != removed.end())
        return std::nullopt;
    if (display::Backend* backend = Display())
        return backend->fontMetrics(font);
    if (font == display::FontSpec{"topaz.font", 8})
        return display::FontMetrics{8, 8, 6, false};
    return std::nullopt;
}

int TextWidthOf(const display::FontSpec& font, std::string_view text)
{
    if (display::Backend* backend = Display())
        return backend->textWidth(font, text);
    // Without a display each byte counts as 8 pixels, so "File" is 32 wide.
    return static_cast<int>(text.size()) * 8;
}

}  // namespace platform::gui

using namespace platform::gui;

struct TextFont* OpenFont(const struct TextAttr* textAttr)
{
    if (!textAttr || !textAttr->ta_Name)
        return nullptr;
    display::FontSpec requested = FontOf(textAttr);
    std::optional<display::FontMetrics> metrics = MetricsOf(requested);
    // An unknown font fails here instead of being replaced by another.
    if (!metrics)
        return nullptr;
    auto* object = new FontObject{};
    std::snprintf(object->name, sizeof object->name, "%s", requested.name.c_str());
    TextFont& font = object->font;
    // The node points into the object's own buffer, so the name lasts as long as the font and
    // needs no separate release. Names over 95 characters are cut.
    font.tf_Message.mn_Node.ln_Name = object->name;
    font.tf_Message.mn_Node.ln_Type = NT_USER;
    font.tf_YSize = static_cast<UWORD>(metrics->height);
    font.tf_XSize = static_cast<UWORD>(metrics->width);
    font.tf_Baseline = static_cast<UWORD>(metrics->baseline);
    font.tf_Style = textAttr->ta_Style;
    font.tf_Flags = static_cast<UBYTE>(FPF_DISKFONT | FPF_DESIGNED | (metrics->proportional ? FPF_PROPORTIONAL : 0));
    font.tf_Accessors = 1;
    font.tf_LoChar = 32;
    font.tf_HiChar = 255;
    return &font;
}

void CloseFont(struct TextFont* font)
{
    // A ROM font was not allocated by OpenFont, which never sets that flag, so it must not be
    // deleted.
    if (font && !(font->tf_Flags & FPF_ROMFONT))
        delete reinterpret_cast<FontObject*>(font);
}
