/*
 * Tests the pure geometry helpers that turn drawing requests into values X can carry. ArcToX maps
 * a bounding box and two ray points to an arc request. ClipCopy and ClipFill clip copies and fills
 * to the client, the picture and X's 16-bit fields. CopyRatio finds a copy's whole-number
 * enlargement. Each test is a table of cases run under SCOPED_TRACE, so a failure names its case;
 * sizes are Right - Left with no extra pixel.
 */
#include "platform/x11/x11_geometry.h"

#include <gtest/gtest.h>

namespace {

// One whole turn in X's 64ths of a degree, the extent expected when both rays point the same way.
constexpr int32_t Full = 360 * 64;

}  // namespace

// The first two points are opposite corners of the ellipse's box and the last two fix the start
// and end rays from its centre; the arc runs counter-clockwise on screen from the start ray to the
// end ray. For the flash the centre is (100,200), the start (110,200) lies due right at 0 and the
// end (90,200) due left, so the extent is 180*64.
TEST(X11Geometry, ArcRaysBecomeStartAndExtent) {
  struct Case {
    const char *What;
    int32_t X1, Y1, X2, Y2, X3, Y3, X4, Y4;
    int32_t X, Y, W, H, Angle1, Angle2;
  } Cases[] = {
      // The ground flash: right end, over the top, to the left end.
      {"flash", 90, 190, 110, 210, 110, 200, 90, 200, 90, 190, 20, 20, 0, 180 * 64},
      {"flash from the left is the lower half", 90, 190, 110, 210, 90, 200, 110, 200, 90, 190, 20,
       20, 180 * 64, 180 * 64},
      {"right to top: upper right quarter", 0, 0, 100, 100, 100, 50, 50, 0, 0, 0, 100, 100, 0,
       90 * 64},
      {"top to right: three quarters", 0, 0, 100, 100, 50, 0, 100, 50, 0, 0, 100, 100, 90 * 64,
       270 * 64},
      {"ray points far out count by direction", 0, 0, 100, 100, 1000, 50, 50, -7000, 0, 0, 100, 100,
       0, 90 * 64},
      {"equal rays: whole ellipse", 0, 0, 100, 100, 100, 0, 100, 0, 0, 0, 100, 100, 45 * 64, Full},
      {"same direction, other length: whole", 0, 0, 100, 100, 60, 40, 150, -50, 0, 0, 100, 100,
       45 * 64, Full},
      {"centre as a ray point: to the right", 0, 0, 100, 100, 50, 50, 50, 0, 0, 0, 100, 100, 0,
       90 * 64},
      {"corners given the other way round", 110, 210, 90, 190, 110, 200, 90, 200, 90, 190, 20, 20,
       0, 180 * 64},
      // X's angles on an ellipse are parametric: 45 degrees on the screen on a 2:1
      // ellipse is atan(2) = 63.43 degrees.
      {"skewed on an ellipse", 0, 0, 200, 100, 200, -50, 0, 50, 0, 0, 200, 100, 4060, 7460},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.What);
    // In the skewed case the centre is (100,50) and the start point lies (+100,-100) from it;
    // divided by the half axes 100 and 50 that is (1,2), so atan(2)*64 = 4059.6 rounds to 4060,
    // and the end due left at 11520 leaves 7460.
    const XArcRequest A = ArcToX(C.X1, C.Y1, C.X2, C.Y2, C.X3, C.Y3, C.X4, C.Y4);
    // ASSERT so that the field checks below are never read from a Dot or Nothing request.
    ASSERT_EQ(A.Kind, XArcRequest::Curve);
    EXPECT_EQ(A.X, C.X);
    EXPECT_EQ(A.Y, C.Y);
    EXPECT_EQ(A.Width, C.W);
    EXPECT_EQ(A.Height, C.H);
    EXPECT_EQ(A.Angle1, C.Angle1);
    EXPECT_EQ(A.Angle2, C.Angle2);
  }
}

TEST(X11Geometry, ArcEdgeCases) {
  // Rays a hair apart: from just above the axis round to it is all but a whole turn,
  // from just below it is a sliver; rounding to 64ths must make neither whole nor empty.
  const XArcRequest AlmostWhole = ArcToX(-10000, -10000, 10000, 10000, 10000, -1, 10000, 0);
  ASSERT_EQ(AlmostWhole.Kind, XArcRequest::Curve);
  // With half axes of 10000, a ray one unit off the axis is about 0.37 of a 64th, so plain
  // rounding would give a full turn or zero; the extents must stay one step short of Full and one
  // step above zero.
  EXPECT_EQ(AlmostWhole.Angle2, Full - 1);
  const XArcRequest Sliver = ArcToX(-10000, -10000, 10000, 10000, 10000, 1, 10000, 0);
  ASSERT_EQ(Sliver.Kind, XArcRequest::Curve);
  EXPECT_EQ(Sliver.Angle2, 1);

  // The flash at radius 0 is one pixel.
  const XArcRequest Dot = ArcToX(7, 9, 7, 9, 7, 9, 7, 9);
  // All four points equal make a box of radius 0, reported as a Dot at that point instead of a
  // zero-sized arc.
  EXPECT_EQ(Dot.Kind, XArcRequest::Dot);
  EXPECT_EQ(Dot.X, 7);
  EXPECT_EQ(Dot.Y, 9);

  // Nothing that X's 16-bit fields cannot carry.
  EXPECT_EQ(ArcToX(-40000, 0, -39990, 10, 0, 0, 0, 0).Kind, XArcRequest::Nothing);
  EXPECT_EQ(ArcToX(0, 0, 70000, 10, 0, 0, 0, 0).Kind, XArcRequest::Nothing);
  EXPECT_EQ(ArcToX(40000, 40000, 40000, 40000, 0, 0, 0, 0).Kind, XArcRequest::Nothing);
  EXPECT_EQ(ArcToX(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, 0, INT32_MAX, 0).Kind,
            XArcRequest::Nothing);
}

// After the two rectangles come the picture's size (512x96) and the client's (200x150). Source and
// destination are clipped together: a destination at (-5,-7) drops 5 columns and 7 rows, moving
// the source to (37,7) and leaving 26x24 at (0,0).
TEST(X11Geometry, CopiesClipToTheClientAndThePicture) {
  struct Case {
    const char *What;
    TRect Dest, Source;
    bool Drawn;
    XBlit Blit;
  } Cases[] = {
      {"inside", {10, 20, 41, 51}, {0, 0, 31, 31}, true, {0, 0, 10, 20, 31, 31}},
      {"off the left and top", {-5, -7, 26, 24}, {32, 0, 63, 31}, true, {37, 7, 0, 0, 26, 24}},
      {"off the right and bottom",
       {180, 140, 211, 171},
       {0, 0, 31, 31},
       true,
       {0, 0, 180, 140, 20, 10}},
      {"source past the picture's edge",
       {0, 0, 31, 31},
       {500, 80, 531, 111},
       true,
       {500, 80, 0, 0, 12, 16}},
      {"rectangles of two sizes: the common top-left part",
       {0, 0, 10, 40},
       {0, 0, 20, 5},
       true,
       {0, 0, 0, 0, 10, 5}},
      {"wholly outside", {200, 0, 231, 31}, {0, 0, 31, 31}, false, {}},
      {"source wholly outside", {0, 0, 31, 31}, {-40, 0, -9, 31}, false, {}},
      {"empty", {10, 10, 10, 41}, {0, 0, 0, 31}, false, {}},
      {"inside out", {41, 51, 10, 20}, {31, 31, 0, 0}, false, {}},
      {"far out", {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {0, 0, 31, 31}, false, {}},
  };
  // Off the right, 180+31 passes the 200-wide client and keeps 20 columns. A source at 500 keeps
  // 512-500 = 12 columns, and rectangles of two sizes keep the smaller width and height.
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.What);
    XBlit B{};
    ASSERT_EQ(ClipCopy(C.Dest, C.Source, 512, 96, 200, 150, B), C.Drawn);
    if (!C.Drawn) continue;
    EXPECT_EQ(B.SrcX, C.Blit.SrcX);
    EXPECT_EQ(B.SrcY, C.Blit.SrcY);
    EXPECT_EQ(B.DstX, C.Blit.DstX);
    EXPECT_EQ(B.DstY, C.Blit.DstY);
    EXPECT_EQ(B.Width, C.Blit.Width);
    EXPECT_EQ(B.Height, C.Blit.Height);
  }
}

// ClipFill has no picture, only the client and X's limit. A rectangle spanning the int32 range is
// cut to the 200x150 client, while ClipCopy refuses the same destination. A 100000-pixel client
// still caps each side at 32767, and a zero or negative client draws nothing.
TEST(X11Geometry, FillsClipToTheClientAndToSixteenBits) {
  struct Case {
    TRect Rect;
    int32_t ClientWidth, ClientHeight;
    bool Drawn;
    XBlit Blit;
  } Cases[] = {
      {{10, 20, 41, 51}, 200, 150, true, {0, 0, 10, 20, 31, 31}},
      {{-16, -16, 15, 15}, 200, 150, true, {0, 0, 0, 0, 15, 15}},
      {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 200, 150, true, {0, 0, 0, 0, 200, 150}},
      {{0, 0, 100000, 100000}, 100000, 100000, true, {0, 0, 0, 0, 32767, 32767}},
      {{200, 0, 231, 31}, 200, 150, false, {}},
      {{0, 0, 10, 10}, 0, 0, false, {}},
      {{0, 0, 10, 10}, -5, 10, false, {}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Rect.Left << "," << C.Rect.Top << " in " << C.ClientWidth
                                    << "x" << C.ClientHeight);
    XBlit B{};
    ASSERT_EQ(ClipFill(C.Rect, C.ClientWidth, C.ClientHeight, B), C.Drawn);
    if (!C.Drawn) continue;
    EXPECT_EQ(B.DstX, C.Blit.DstX);
    EXPECT_EQ(B.DstY, C.Blit.DstY);
    EXPECT_EQ(B.Width, C.Blit.Width);
    EXPECT_EQ(B.Height, C.Blit.Height);
  }
}

// CopyRatio gives k when the destination is k times the source both across and down, and 1
// otherwise. For example, 96x48 over 32x16 gives 3, while 62x93 over 31x31 is 2 across and 3 down,
// so 1. The result is int64 because the int32-wide destination over a 1x1 source gives 4294967295.
TEST(X11Geometry, TheRatioOfACopyIsAWholeNumberBothWaysOrOne) {
  struct Case {
    TRect Dest, Source;
    int64_t Ratio;
  } Cases[] = {
      {{0, 0, 31, 31}, {0, 0, 31, 31}, 1},
      {{10, 10, 72, 72}, {0, 0, 31, 31}, 2},
      {{-9, -9, 87, 39}, {32, 64, 64, 80}, 3},
      {{0, 0, 256, 256}, {0, 0, 32, 32}, 8},
      {{0, 0, 62, 93}, {0, 0, 31, 31}, 1},    // 2 across, 3 down
      {{0, 0, 63, 63}, {0, 0, 31, 31}, 1},    // not a multiple
      {{0, 0, 15, 15}, {0, 0, 31, 31}, 1},    // smaller
      {{0, 0, 62, 62}, {0, 0, 0, 31}, 1},     // empty source
      {{72, 72, 10, 10}, {31, 31, 0, 0}, 1},  // inside out
      {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {0, 0, 1, 1}, 4294967295},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Dest.Left << "," << C.Dest.Top << "," << C.Dest.Right
                                    << "," << C.Dest.Bottom);
    EXPECT_EQ(CopyRatio(C.Dest, C.Source), C.Ratio);
  }
}

// An enlarged copy comes from the picture enlarged as much: the source rectangle is in
// the picture's pixels, the blit's source in the enlarged picture's.
TEST(X11Geometry, EnlargedCopiesClipInTheEnlargedPicture) {
  struct Case {
    const char *What;
    TRect Dest, Source;
    int32_t Scale, ClientWidth, ClientHeight;
    bool Drawn;
    XBlit Blit;
  } Cases[] = {
      {"inside", {10, 20, 72, 82}, {0, 0, 31, 31}, 2, 200, 150, true, {0, 0, 10, 20, 62, 62}},
      {"off the left and top",
       {-5, -7, 88, 86},
       {32, 0, 63, 31},
       3,
       200,
       150,
       true,
       {101, 7, 0, 0, 88, 86}},
      {"off the right and bottom",
       {180, 140, 242, 202},
       {0, 0, 31, 31},
       2,
       200,
       150,
       true,
       {0, 0, 180, 140, 20, 10}},
      {"source past the picture's far edge",
       {0, 0, 62, 62},
       {500, 80, 531, 111},
       2,
       200,
       150,
       true,
       {1000, 160, 0, 0, 24, 32}},
      {"source before the picture's near edge",
       {0, 0, 62, 62},
       {-3, 0, 28, 31},
       2,
       200,
       150,
       true,
       {0, 0, 6, 0, 56, 62}},
      {"at X's coordinate limit",
       {32760, 0, 33016, 256},
       {0, 0, 32, 32},
       8,
       100000,
       100000,
       true,
       {0, 0, 32760, 0, 7, 256}},
      {"wholly outside", {200, 0, 262, 62}, {0, 0, 31, 31}, 2, 200, 150, false, {}},
      {"source wholly past the edge", {0, 0, 62, 62}, {512, 0, 543, 31}, 2, 200, 150, false, {}},
      {"a scale below 1 counts as 1",
       {0, 0, 31, 31},
       {0, 0, 31, 31},
       0,
       200,
       150,
       true,
       {0, 0, 0, 0, 31, 31}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.What);
    XBlit B{};
    // With Scale s the picture counts as 512s by 96s and the source corner is multiplied by s
    // before clipping. At scale 3, source x 32 becomes 96, plus the 5 cut columns gives 101. At
    // scale 2, 500 becomes 1000 of 1024, leaving 24, and -3 becomes -6, skipping 6 destination
    // columns. At 32760 only 7 columns fit under 32767.
    ASSERT_EQ(ClipCopy(C.Dest, C.Source, 512, 96, C.ClientWidth, C.ClientHeight, B, C.Scale),
              C.Drawn);
    if (!C.Drawn) continue;
    EXPECT_EQ(B.SrcX, C.Blit.SrcX);
    EXPECT_EQ(B.SrcY, C.Blit.SrcY);
    EXPECT_EQ(B.DstX, C.Blit.DstX);
    EXPECT_EQ(B.DstY, C.Blit.DstY);
    EXPECT_EQ(B.Width, C.Blit.Width);
    EXPECT_EQ(B.Height, C.Blit.Height);
  }
}
