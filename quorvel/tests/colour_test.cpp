/*
 * Checks colour conversion against tables of known triples, and arcs both as computed points and
 * as drawn in a window. Convert and Arc wrap the library calls so that tests compare plain values,
 * and ExpectTriple reports input, result and expectation together. The drawing tests take the
 * points from Arc as their reference and compare the last one with the window's pen position. Line
 * and ellipse counts come from the display's text dump, which describes a window's drawing as the
 * window closes.
 */
#include "Quorvel.h"

#include <platform/graphics.h>
#include <platform/intuition.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Holds guns or hue, saturation and value, depending on the direction tested; the palette cases
// use guns from 0 to 15, hue in degrees and percentages.
struct Triple {
    int32 a, b, c;
};

Triple Convert(struct ColorTriple* (*convert)(struct ColorTriple*), Triple in)
{
    struct ColorTriple colour = {in.a, in.b, in.c};
    // The conversion works in place and hands back the pointer it was given, so the result is read
    // from the same structure.
    EXPECT_EQ(convert(&colour), &colour);
    return {colour.RedOrHue, colour.GreenOrSaturation, colour.BlueOrValue};
}

void ExpectTriple(Triple actual, Triple expected, const char* what, Triple input)
{
    EXPECT_TRUE(actual.a == expected.a && actual.b == expected.b && actual.c == expected.c)
        << what << " (" << input.a << ", " << input.b << ", " << input.c << ") gave (" << actual.a << ", " << actual.b
        << ", " << actual.c << "), expected (" << expected.a << ", " << expected.b << ", " << expected.c << ")";
}

TEST(RGB2HSV, ConvertsPaletteGuns)
{
    // Value is the largest gun as a truncated percentage: 8 * 100 / 15 gives 53 and 7 gives 46.
    // For {15, 0, 1} the hue comes out at -4 degrees, which is brought into range as 356.
    const std::pair<Triple, Triple> cases[] = {
        {{15, 0, 0}, {0, 100, 100}},   {{0, 15, 0}, {120, 100, 100}},  {{0, 0, 15}, {240, 100, 100}},
        {{15, 15, 0}, {60, 100, 100}}, {{8, 8, 8}, {0, 0, 53}},        {{0, 0, 0}, {0, 0, 0}},
        {{15, 15, 15}, {0, 0, 100}},   {{7, 7, 7}, {0, 0, 46}},        {{15, 0, 15}, {300, 100, 100}},
        {{15, 0, 1}, {356, 100, 100}}, {{0, 15, 15}, {180, 100, 100}},
    };
    for (const auto& [rgb, hsv] : cases)
        ExpectTriple(Convert(RGB2HSV, rgb), hsv, "RGB2HSV", rgb);
}

TEST(HSV2RGB, ConvertsBackBySector)
{
    // The way back truncates too: value 46 gives 46 * 15 / 100 = 6.9, hence gun 6, although gun 7
    // produced 46. With saturation 0 the hue has no effect, as {200, 0, 60} shows. Hue 480 acts as
    // 120 and -120 as 240.
    const std::pair<Triple, Triple> cases[] = {
        {{120, 100, 100}, {0, 15, 0}},
        {{0, 0, 100}, {15, 15, 15}},
        {{360, 100, 100}, {15, 0, 0}},
        {{0, 100, 100}, {15, 0, 0}},
        {{60, 100, 100}, {15, 15, 0}},
        {{240, 100, 100}, {0, 0, 15}},
        {{300, 100, 100}, {15, 0, 15}},
        {{180, 100, 100}, {0, 15, 15}},
        {{0, 0, 46}, {6, 6, 6}},
        {{200, 0, 60}, {9, 9, 9}},
        // Hues beyond a full turn wrap around.
        {{480, 100, 100}, {0, 15, 0}},
        {{-120, 100, 100}, {0, 0, 15}},
    };
    for (const auto& [hsv, rgb] : cases)
        ExpectTriple(Convert(HSV2RGB, hsv), rgb, "HSV2RGB", hsv);
}

std::vector<ArcPoint> Arc(int32 x0, int32 y0, float angle, int32 cx, int32 cy)
{
    // The buffer has room for ARC_MAX_POINTS, the full-turn count tested below; the returned count
    // says how many entries were filled.
    ArcPoint points[ARC_MAX_POINTS];
    int32 count = ComputeArc(x0, y0, angle, cx, cy, points);
    return std::vector<ArcPoint>(points, points + count);
}

TEST(ComputeArc, TurnsTheStartPointByWholeDegrees)
{
    // Angle 0 still draws one degree: the start point and the next one.
    auto oneDegree = Arc(110, 50, 0.0f, 10, 50);
    ASSERT_EQ(oneDegree.size(), 2u);
    EXPECT_EQ(oneDegree[0].x, 110);
    EXPECT_EQ(oneDegree[0].y, 50);
    // One degree on a radius of 100 gives offsets 99.98 and 1.75, truncated to 99 and 1, so the
    // second point is (109, 51).
    EXPECT_EQ(oneDegree[1].x, 10 + int(100 * std::cos(PI_180)));
    EXPECT_EQ(oneDegree[1].y, 50 + int(100 * std::sin(PI_180)));

    // A quarter turn ends at the first whole degree beyond it, towards +y.
    auto quarter = Arc(110, 50, float(TWO_PI / 4), 10, 50);
    // Either size is accepted because rounding the angle to float can put it just below or just
    // above the 90th step. Index 90 is the quarter turn in both cases.
    ASSERT_TRUE(quarter.size() == 91u || quarter.size() == 92u) << quarter.size();
    EXPECT_EQ(quarter[90].x, 10);
    EXPECT_EQ(quarter[90].y, 150);

    // The negative sweep is the mirror image about the line through the
    // centre, up to truncation toward zero on either side of it.
    auto mirrored = Arc(110, 50, -float(TWO_PI / 4), 10, 50);
    ASSERT_EQ(mirrored.size(), quarter.size());
    for (size_t i = 0; i < quarter.size(); ++i) {
        EXPECT_EQ(mirrored[i].x, quarter[i].x) << i;
        // Offsets from the centre line should cancel out, but truncation can leave one unit: 51.75
        // becomes 51 and 48.25 becomes 48, offsets 1 and -2.
        EXPECT_LE(std::abs((mirrored[i].y - 50) + (quarter[i].y - 50)), 1) << i;
    }
    EXPECT_EQ(mirrored[90].y, -50);
}

TEST(ComputeArc, StopsAfterOneTurnAndKeepsSixteenBitCoordinates)
{
    // 6.28 is slightly less than a whole turn, yet stepping past it by whole degrees already fills
    // the buffer in both directions.
    EXPECT_EQ(Arc(20, 0, 6.28f, 0, 0).size(), size_t(ARC_MAX_POINTS));
    EXPECT_EQ(Arc(20, 0, -6.28f, 0, 0).size(), size_t(ARC_MAX_POINTS));

    auto far = Arc(70000, 0, 0.0f, 0, 0);
    // Coordinates wrap to 16 bits instead of being clamped, so 70000 is stored as 4464.
    EXPECT_EQ(far[0].x, WORD(70000 - 65536));
}

struct DrawingWindow : ::testing::Test {
    void SetUp() override
    {
        Testing_ResetDisplay();
        window = OpenWindowTags(nullptr, WA_Width, 300, WA_Height, 300, WA_Title, "Arcs", TAG_DONE);
        ASSERT_NE(window, nullptr);
        // The baseline is taken after the window is open, so TearDown measures what the drawing
        // calls leave open.
        librariesOpen = Testing_OpenLibraryCount();
    }
    void TearDown() override
    {
        EXPECT_EQ(Testing_OpenLibraryCount(), librariesOpen);
        if (window != nullptr)
            CloseWindow(window);
        Testing_ResetDisplay();
    }
    // Closes the window and returns the summary of what was drawn in it,
    // which the display describes as the window closes.
    std::string CloseAndTellDrawn()
    {
        CloseWindow(window);
        // Cleared so that TearDown does not close the window a second time.
        window = nullptr;
        std::string dump = Testing_DisplayDump();
        size_t start = dump.rfind("drawn ");
        return start == std::string::npos ? "" : dump.substr(start, dump.find('\n', start) - start);
    }
    struct Window* window = nullptr;
    long librariesOpen = 0;
};

TEST_F(DrawingWindow, DrawsTheArcFromTheStartPoint)
{
    drawArc(window, 110, 50, 0.0f, 10, 50);
    auto expected = Arc(110, 50, 0.0f, 10, 50);
    EXPECT_EQ(window->RPort->cp_x, expected.back().x);
    EXPECT_EQ(window->RPort->cp_y, expected.back().y);
    // Two points count as two lines, not one: the number of lines equals the number of points.
    EXPECT_EQ(CloseAndTellDrawn(), "drawn 2 lines, 0 ellipses");
}

TEST_F(DrawingWindow, TurnsTheOtherWayForANegativeAngle)
{
    drawArc(window, 110, 50, -float(TWO_PI / 4), 10, 50);
    auto expected = Arc(110, 50, -float(TWO_PI / 4), 10, 50);
    EXPECT_EQ(window->RPort->cp_x, expected.back().x);
    EXPECT_EQ(window->RPort->cp_y, expected.back().y);
    // The centre is at y 50 and the radius is 100, so a negative quarter turn ends near -50,
    // whereas a positive one would end near 150.
    EXPECT_LT(window->RPort->cp_y, 0);
}

TEST_F(DrawingWindow, DrawsAFullCircleForAWholeTurn)
{
    // The call without a window must draw nothing, which is why the summary below still counts a
    // single ellipse. An angle of 7.0 exceeds a whole turn, and the start point lies 3 across and
    // 4 down from the centre, a radius of 5.
    drawArc(nullptr, 13, 4, 7.0f, 10, 0);
    drawArc(window, 13, 4, 7.0f, 10, 0);
    EXPECT_EQ(CloseAndTellDrawn(), "drawn 0 lines, 1 ellipses");
}

}  // namespace
