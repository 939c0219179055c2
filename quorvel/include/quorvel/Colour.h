// Palette colour conversion between 4-bit RGB and HSV, and arc drawing.
#pragma once

#include <platform/types.h>

struct Window;

// Converted in place: red, green, blue 0 to 15, or hue 0 to 359 (360 is
// accepted), saturation and value 0 to 100.
struct ColorTriple {
    int32 RedOrHue;
    int32 GreenOrSaturation;
    int32 BlueOrValue;
};

extern const double TWO_PI;
extern const double PI_180;

struct ColorTriple* RGB2HSV(struct ColorTriple* colour);
struct ColorTriple* HSV2RGB(struct ColorTriple* colour);

struct ArcPoint {
    WORD x;
    WORD y;
};
enum { ARC_MAX_POINTS = 360 };

// The points drawArc draws after moving to (x0, y0): the start point turned
// about (cx, cy) by 0, 1, 2, ... degrees (negative angle: 0, -1, -2, ...)
// until the turn exceeds angle. Returns how many were stored.
int32 ComputeArc(int32 x0, int32 y0, float angle, int32 cx, int32 cy, struct ArcPoint points[ARC_MAX_POINTS]);
// Draws that arc into the window, or with |angle| of a full turn or more the
// circle about (cx, cy) through (x0, y0).
void drawArc(struct Window* window, int32 x0, int32 y0, float angle, int32 cx, int32 cy);
