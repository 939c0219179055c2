// Colour conversion between the 4-bit palette guns and hue, saturation and
// value, and arc drawing by turning a start point about a centre.
#include "quorvel/Colour.h"

#include "quorvel/Libraries.h"

#include <platform/graphics.h>
#include <platform/intuition.h>

#include <algorithm>
#include <cmath>

// Angles here are in radians; drawArc draws a sweep of at least this size as a whole circle.
const double TWO_PI = 6.283185307179586;
const double PI_180 = 0.017453292519943295;

namespace {

constexpr float GUN_MAX = 15.0f;

// The largest gun picks the base (red 0, green 2, blue 4 sixths of a turn) and the other two shift
// it by up to one sixth either way; on a tie red is tested first, then green. delta must not be 0,
// which RGB2HSV ensures by not calling this for greys and black. Guns 15, 0, 15 give (0 - 1) / 1 =
// -1, so -60 degrees, returned as 300.
float HueOf(float r, float g, float b, float value, float delta)
{
    float h;
    if (r == value)
        h = (g - b) / delta;
    else if (g == value)
        h = (b - r) / delta + 2.0f;
    else
        h = (r - g) / delta + 4.0f;
    h *= 60.0f;
    return h < 0.0f ? h + 360.0f : h;
}

// Hues beyond a full turn (or below 0) are taken modulo 360.
float NormalisedHue(int32 hue)
{
    if (hue >= 0 && hue <= 360)
        return float(hue);
    int32 wrapped = hue % 360;
    return float(wrapped < 0 ? wrapped + 360 : wrapped);
}

int32 GunOf(float component) { return int32(static_cast<WORD>(int32(component * GUN_MAX))); }

// Truncates toward zero and keeps the low 16 bits, as the drawing calls take
// 16-bit coordinates.
WORD Coordinate(double value) { return static_cast<WORD>(static_cast<int64_t>(value)); }

}  // namespace

struct ColorTriple* RGB2HSV(struct ColorTriple* colour)
{
    float r = float(colour->RedOrHue) / GUN_MAX;
    float g = float(colour->GreenOrSaturation) / GUN_MAX;
    float b = float(colour->BlueOrValue) / GUN_MAX;
    float value = std::max({r, g, b});
    float delta = value - std::min({r, g, b});
    float saturation = value == 0.0f ? 0.0f : delta / value;
    float hue = saturation == 0.0f ? 0.0f : HueOf(r, g, b, value, delta);

    // All three guns have been read by now, so the results may overwrite them: whole degrees, then
    // two percentages, fractions cut off.
    colour->RedOrHue = int32(hue);
    colour->GreenOrSaturation = int32(saturation * 100.0f);
    colour->BlueOrValue = int32(value * 100.0f);
    return colour;
}

struct ColorTriple* HSV2RGB(struct ColorTriple* colour)
{
    float h6 = NormalisedHue(colour->RedOrHue) / 60.0f;
    float s = float(colour->GreenOrSaturation) / 100.0f;
    float v = float(colour->BlueOrValue) / 100.0f;

    // The strict test leaves a hue on a sector border in the lower sector with f = 1, so 360 ends
    // in sector 5, the table's last row. Hue 90 at full saturation and value gives sector 1, f =
    // 0.5, q = 0.5 and guns 7, 15, 0.
    int sector = 0;
    while (h6 - float(sector) > 1.0f)
        ++sector;
    float f = h6 - float(sector);
    float p = (1.0f - s) * v;
    float q = (1.0f - s * f) * v;
    float t = (1.0f - (1.0f - f) * s) * v;

    const float rgb[6][3] = {
        {v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q},
    };
    colour->RedOrHue = GunOf(rgb[sector][0]);
    colour->GreenOrSaturation = GunOf(rgb[sector][1]);
    colour->BlueOrValue = GunOf(rgb[sector][2]);
    return colour;
}

// Turns the start point one degree at a time in the direction of angle's sign. The test follows
// the store, so the last point is the first one beyond the sweep unless the array fills up before:
// 0.05 radians, about 2.9 degrees, stores the points at 0, 1, 2 and 3 degrees.
int32 ComputeArc(int32 x0, int32 y0, float angle, int32 cx, int32 cy, struct ArcPoint points[ARC_MAX_POINTS])
{
    const double sweep = std::fabs(double(angle));
    const int step = angle < 0.0f ? -1 : 1;
    const double dx = double(x0) - cx;
    const double dy = double(y0) - cy;

    int32 stored = 0;
    for (int degrees = 0; stored < ARC_MAX_POINTS; degrees += step) {
        double theta = degrees * PI_180;
        points[stored].x = Coordinate(cx + std::cos(theta) * dx - std::sin(theta) * dy);
        points[stored].y = Coordinate(cy + std::sin(theta) * dx + std::cos(theta) * dy);
        ++stored;
        if (std::fabs(theta) > sweep)
            break;
    }
    return stored;
}

void drawArc(struct Window* window, int32 x0, int32 y0, float angle, int32 cx, int32 cy)
{
    bool openedHere = false;
    if (!checkForLibs()) {
        if (OpenLibs() < 0)
            return;
        openedHere = true;
    }
    if (window != nullptr) {
        struct RastPort* rp = window->RPort;
        // A whole circle depends only on the radius, not on where it starts.
        if (std::fabs(double(angle)) >= TWO_PI) {
            double radius = std::sqrt(std::pow(double(x0) - cx, 2) + std::pow(double(y0) - cy, 2));
            DrawEllipse(rp, Coordinate(cx), Coordinate(cy), Coordinate(radius), Coordinate(radius));
        } else {
            struct ArcPoint points[ARC_MAX_POINTS];
            int32 count = ComputeArc(x0, y0, angle, cx, cy, points);
            Move(rp, Coordinate(x0), Coordinate(y0));
            for (int32 i = 0; i < count; ++i)
                Draw(rp, points[i].x, points[i].y);
        }
    }
    if (openedHere)
        CloseLibs();
}
