// The icons icon.library makes when a file has none: a classic icon of the
// wanted kind with a small picture of a clipboard of our own drawing, in the
// four colours of the standard Workbench palette.
#include "icon/icon_file.h"
#include "platform/workbench.h"

#include <array>

namespace platform::icon {

namespace {

constexpr int ImageWidth = 40;
constexpr int ImageHeight = 22;
constexpr int ImageDepth = 2;
constexpr int RowBytes = (ImageWidth + 15) / 16 * 2;

enum Pen : std::uint8_t { Grey = 0, Black = 1, White = 2, Blue = 3 };

using Canvas = std::array<std::array<std::uint8_t, ImageWidth>, ImageHeight>;

void Fill(Canvas& canvas, int left, int top, int right, int bottom, Pen pen)
{
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            canvas[y][x] = pen;
}

void Frame(Canvas& canvas, int left, int top, int right, int bottom, Pen outline, Pen inside)
{
    Fill(canvas, left, top, right, bottom, outline);
    Fill(canvas, left + 1, top + 1, right - 1, bottom - 1, inside);
}

Canvas DrawClipboard()
{
    Canvas canvas{};
    Frame(canvas, 8, 2, 31, 21, Black, Blue);    // the board
    Frame(canvas, 11, 5, 28, 19, Black, White);  // the sheet on it
    for (int line = 0; line < 4; ++line)
        Fill(canvas, 13, 8 + 3 * line, line == 3 ? 21 : 26, 8 + 3 * line, Black);
    Frame(canvas, 15, 0, 24, 4, Black, White);  // the clip
    Fill(canvas, 17, 2, 22, 2, Black);
    return canvas;
}

// Icon images hold each bitplane whole, one after the other.
Bytes Planar(const Canvas& canvas)
{
    Bytes planes(ImageDepth * ImageHeight * RowBytes, 0);
    for (int plane = 0; plane < ImageDepth; ++plane)
        for (int y = 0; y < ImageHeight; ++y)
            for (int x = 0; x < ImageWidth; ++x)
                if (canvas[y][x] >> plane & 1)
                    planes[(plane * ImageHeight + y) * RowBytes + x / 8] |= 0x80 >> (x % 8);
    return planes;
}

void AppendBigEndian16(Bytes& bytes, UWORD value)
{
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    bytes.push_back(static_cast<std::uint8_t>(value));
}

bool OpensWindow(UBYTE type) { return type == WBDISK || type == WBDRAWER || type == WBGARBAGE; }

void AppendHeader(Bytes& out, UBYTE type)
{
    constexpr UWORD GadgetImage = 4, RelVerifyAndImmediate = 3, BoolGadget = 1;
    AppendBigEndian16(out, WB_DISKMAGIC);
    AppendBigEndian16(out, WB_DISKVERSION);
    AppendBigEndian32(out, 0);  // NextGadget
    AppendBigEndian32(out, 0);  // LeftEdge, TopEdge
    AppendBigEndian16(out, ImageWidth);
    AppendBigEndian16(out, ImageHeight + 1);
    AppendBigEndian16(out, GadgetImage);  // complement highlight
    AppendBigEndian16(out, RelVerifyAndImmediate);
    AppendBigEndian16(out, BoolGadget);
    AppendBigEndian32(out, 1);                // GadgetRender: image follows
    AppendBigEndian32(out, 0);                // SelectRender
    AppendBigEndian32(out, 0);                // GadgetText
    AppendBigEndian32(out, 0);                // MutualExclude
    AppendBigEndian32(out, 0);                // SpecialInfo
    AppendBigEndian16(out, 0);                // GadgetID
    AppendBigEndian32(out, WB_DISKREVISION);  // UserData
    out.push_back(type);
    out.push_back(0);
    AppendBigEndian32(out, 0);  // DefaultTool
    AppendBigEndian32(out, 0);  // ToolTypes
    AppendBigEndian32(out, static_cast<ULONG>(NO_ICON_POSITION));
    AppendBigEndian32(out, static_cast<ULONG>(NO_ICON_POSITION));
    AppendBigEndian32(out, OpensWindow(type) ? 1 : 0);  // DrawerData
    AppendBigEndian32(out, 0);                          // ToolWindow
    AppendBigEndian32(out, type == WBTOOL || type == WBPROJECT ? 4096 : 0);
}

// The drawer window: place, size, pens and limits, then its scroll offset.
void AppendDrawerData(Bytes& out)
{
    for (UWORD value : {50, 50, 400, 200})
        AppendBigEndian16(out, value);
    out.push_back(0xFF);                     // DetailPen
    out.push_back(0xFF);                     // BlockPen
    for (int field = 0; field < 7; ++field)  // IDCMP, flags, 5 pointers
        AppendBigEndian32(out, 0);
    for (UWORD value : {90, 40, 0xFFFF, 0xFFFF, 1})  // limits, WBENCHSCREEN
        AppendBigEndian16(out, value);
    AppendBigEndian32(out, 0);
    AppendBigEndian32(out, 0);
}

void AppendImage(Bytes& out)
{
    constexpr UBYTE AllPlanes = (1 << ImageDepth) - 1;
    AppendBigEndian32(out, 0);  // LeftEdge, TopEdge
    AppendBigEndian16(out, ImageWidth);
    AppendBigEndian16(out, ImageHeight);
    AppendBigEndian16(out, ImageDepth);
    AppendBigEndian32(out, 1);  // ImageData follows
    out.push_back(AllPlanes);
    out.push_back(0);           // PlaneOnOff
    AppendBigEndian32(out, 0);  // NextImage
    const Bytes planes = Planar(DrawClipboard());
    out.insert(out.end(), planes.begin(), planes.end());
}

}  // namespace

std::optional<Bytes> BuildDefaultIcon(UBYTE type)
{
    if (type < WBDISK || type > WBAPPICON)
        return std::nullopt;
    Bytes out;
    AppendHeader(out, type);
    if (OpensWindow(type))
        AppendDrawerData(out);
    AppendImage(out);
    if (OpensWindow(type))
        out.insert(out.end(), 6, 0);  // view flags and mode: as the parent
    return out;
}

}  // namespace platform::icon
