// graphics: fonts and the drawing calls into a window's RastPort. Drawing is
// kept by the window as a list of strokes and texts that the display
// backend shows (and redraws whenever the toolkit asks).
#pragma once

#include "platform/exec.h"

// ---- Fonts --------------------------------------------------------------------
#define FS_NORMAL 0x00
#define FSF_UNDERLINED 0x01
#define FSF_BOLD 0x02
#define FSF_ITALIC 0x04
#define FSF_EXTENDED 0x08

#define FPF_ROMFONT 0x01
#define FPF_DISKFONT 0x02
#define FPF_REVPATH 0x04
#define FPF_TALLDOT 0x08
#define FPF_WIDEDOT 0x10
#define FPF_PROPORTIONAL 0x20
#define FPF_DESIGNED 0x40
#define FPF_REMOVED 0x80

// A font by name ("Helvetica.font") and height in pixels.
struct TextAttr {
    STRPTR ta_Name;
    UWORD ta_YSize;
    UBYTE ta_Style;
    UBYTE ta_Flags;
};

// An open font. tf_XSize is the width of a typical character; the name is
// tf_Message.mn_Node.ln_Name.
struct TextFont {
    struct Message tf_Message;
    UWORD tf_YSize;
    UBYTE tf_Style;
    UBYTE tf_Flags;
    UWORD tf_XSize;
    UWORD tf_Baseline;
    UWORD tf_BoldSmear;
    UWORD tf_Accessors;
    UBYTE tf_LoChar;
    UBYTE tf_HiChar;
};

// The font a text is drawn in: the one named, or the screen's when null.
struct TextFont* OpenFont(const struct TextAttr* textAttr);
// Closes a font from OpenFont or OpenDiskFont; null is accepted.
void CloseFont(struct TextFont* font);

// ---- Drawing ------------------------------------------------------------------
#define JAM1 0
#define JAM2 1
#define COMPLEMENT 2
#define INVERSID 4

struct Layer {
    struct Window* Window;  // the window this layer draws into
};

// Where drawing goes: the pen, draw mode, font and current position of one
// window's inner area (or of a screen, where drawing is not shown).
struct RastPort {
    struct Layer* Layer;
    struct TextFont* Font;
    UBYTE FgPen;
    UBYTE BgPen;
    UBYTE AOlPen;
    UBYTE DrawMode;
    WORD cp_x;
    WORD cp_y;
    UWORD TxHeight;
    UWORD TxWidth;
    UWORD TxBaseline;
    WORD TxSpacing;
};

void SetAPen(struct RastPort* rp, UBYTE pen);
void SetBPen(struct RastPort* rp, UBYTE pen);
void SetDrMd(struct RastPort* rp, UBYTE drawMode);
// Makes font the RastPort's text font (and its Tx* sizes).
void SetFont(struct RastPort* rp, struct TextFont* font);
// Moves the current position without drawing.
void Move(struct RastPort* rp, WORD x, WORD y);
// Draws a line from the current position to x, y, which becomes current.
void Draw(struct RastPort* rp, WORD x, WORD y);
// Draws the outline of an ellipse around cx, cy with radii rx, ry.
void DrawEllipse(struct RastPort* rp, WORD cx, WORD cy, WORD rx, WORD ry);
// Draws count characters at the current position (its y is the baseline)
// and advances the position by their width.
void Text(struct RastPort* rp, CONST_STRPTR text, ULONG count);
// The width in pixels of count characters in the RastPort's font.
WORD TextLength(struct RastPort* rp, CONST_STRPTR text, ULONG count);

// ---- Library base -----------------------------------------------------------------
// graphics.library's base; DefaultFont is the system default text font
// (topaz 8).
struct GfxBase {
    struct Library LibNode;
    struct TextFont* DefaultFont;
};

struct GraphicsIFace : Interface {};

// The program's graphics.library base and interface, null until opened.
extern struct GfxBase* GfxBase;
extern struct GraphicsIFace* IGraphics;
