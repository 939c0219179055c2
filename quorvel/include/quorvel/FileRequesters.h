// The ASL file, font and screen mode requesters behind one call each, the
// font-relative layout of windows (with the topaz 8 fallback when a window
// would not fit on the screen), and the width of a space in a font.
#pragma once

#include <platform/asl.h>
#include <platform/graphics.h>
#include <platform/utility.h>

struct Screen;

// What ComputeFont finds: the font's width and height, and the left and top
// offsets of a window's inner area on the screen (left border; top border
// plus the screen font's height plus 1).
struct FontLayout {
    UWORD FontWidth;
    UWORD FontHeight;
    UWORD LeftOffset;
    UWORD TopOffset;
};

// The size of the path and drawer buffers File_DirReq fills: a chosen path
// that would not fit counts as no choice.
enum { FILEREQ_PATH_SIZE = 512 };

// Shows the file requester of tags (which must hold ASLFR_Window) and puts
// drawer and file joined into path (and the drawer into drawer, when not
// null). Returns the path's length; 0 when cancelled or when the drawer has
// fewer than two characters; -1 no asl.library, -2 no request, -3 no
// utility.library or no window tag, -4 null path.
int32 File_DirReq(char* path, char* drawer, struct TagItem* tags);
int32 FileReq(char* path, struct TagItem* tags);
// The font chosen in the font requester of tags (which must hold
// ASLFO_Screen; it and ASLFO_TitleText are set in place), or null.
struct TextAttr* getUserFont(struct TagItem* tags, struct Screen* screen, const char* title);
// The display mode chosen in the screen mode requester of tags (which must
// hold ASLSM_Screen), or 0.
ULONG getScreenModeID(struct TagItem* tags, struct Screen* screen, const char* title);

// Fills attr's name and height and layout from the default font and the
// screen; with a width and height, falls back to topaz 8 when a window of
// that inner size would not fit on the screen.
void ComputeFont(struct Screen* screen, struct TextAttr* attr, struct FontLayout* layout, UWORD width, UWORD height);
// A design coordinate for a font of that size: the value itself.
UWORD ComputeX(UWORD fontWidth, UWORD value);
UWORD ComputeY(UWORD fontHeight, UWORD value);
// The width in pixels of a space in that font, 0 without the GUI libraries.
UWORD FontXDim(struct TextAttr* attr);
