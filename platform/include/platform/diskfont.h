// diskfont: opening fonts by name and size. The fonts are those of the
// display backend: "Helvetica.font" is the toolkit's Helvetica, "topaz.font"
// a fixed 8-pixel font.
#pragma once

#include "platform/graphics.h"

// The font of that name and height, or null when the backend has no such font.
struct TextFont* OpenDiskFont(const struct TextAttr* textAttr);

struct DiskfontIFace : Interface {};

// The program's diskfont.library base and interface, null until opened.
extern struct Library* DiskfontBase;
extern struct DiskfontIFace* IDiskfont;
