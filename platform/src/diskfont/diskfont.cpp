// diskfont: any font the display backend has, at the height asked for.
#include "platform/diskfont.h"

struct Library* DiskfontBase = nullptr;
struct DiskfontIFace* IDiskfont = nullptr;

struct TextFont* OpenDiskFont(const struct TextAttr* textAttr) { return OpenFont(textAttr); }
