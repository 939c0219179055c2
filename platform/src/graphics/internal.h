// What graphics offers the libraries above it: fonts as the display backend
// measures them, and the drawing list of a window's RastPort.
#pragma once

#include "display/state.h"

#include <optional>
#include <string_view>

namespace platform::gui {

// The font a TextAttr or TextFont names; the screen's font for a null
// TextAttr, topaz 8 for a null TextFont.
display::FontSpec FontOf(const TextAttr* attr);
display::FontSpec FontOf(const TextFont* font);
// The display's font when the backend has it, else topaz 8 (also without a
// display); the Workbench screen takes it.
display::FontSpec ScreenFont();
// Metrics of a font from the backend, honouring the testing hooks.
std::optional<display::FontMetrics> MetricsOf(const display::FontSpec& font);
int TextWidthOf(const display::FontSpec& font, std::string_view text);

// Adds a drawing to the window of a RastPort (ignored for a screen's).
void AddDrawOp(RastPort* rp, display::DrawOp op);

}  // namespace platform::gui
