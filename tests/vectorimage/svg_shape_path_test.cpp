/*
 * Checks the path text each shape helper builds. Circles are a move to the centre, a relative move
 * to the left edge and two arcs; ellipses start at the left edge; lines and rectangles write two
 * decimals; rounded rectangles use H, V and arcs. Points give an open or closed polyline and their
 * bounds.
 */
#include "vectorimage/svg_shape_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ovr {
namespace {

TEST(ShapePath, WritesEachShapeInItsOwnNumberForm) {
  const std::pair<std::string, const char*> cases[] = {
      {CirclePath(10, 10, 5), "M10,10m-5,0a5,5 0,1 1,10 0a5,5 0,1 1,-10 0"},
      // Singles widened exactly, 15 significant digits; a repeated number is
      // the same text.
      {CirclePath(0, 0, 0.1f),
       "M0,0m-0.100000001490116,0a0.100000001490116,0.100000001490116 0,1 1,0.200000002980232 "
       "0a0.100000001490116,0.100000001490116 0,1 1,-0.200000002980232 0"},
      {EllipsePath(10, 20, 4, 2), "M6,20a4,2 0 1,0 8,0a4,2 0 1,0 -8,0"},
      // Sums in extended precision: in single cx - rx would be 100000000.
      {EllipsePath(100000000, 0, 1, 1), "M99999999,0a1,1 0 1,0 2,0a1,1 0 1,0 -2,0"},
      {LinePath(1, 2, 3, -4.5), "M1.00, 2.00, L3.00, -4.50"},
      {RectPath(0, 0, 10, 5), "M0.00, 0.00 L10.00, 0.00 10.00, 5.00 0.00, 5.00 Z"},
      {RoundedRectPath(0, 0, 8, 4, 1, 0.5),
       "M1 0 H7 A1 0.5 0 0 1 8 0.5 V3.5 A1 0.5 0 0 1 7 4 H1 A1 0.5 0 0 1 0 3.5 V0.5 "
       "A1 0.5 0 0 1 1 0 Z"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(path, expected);
}

TEST(ShapePath, PointsLeaveAnOddNumberOutAndGiveTheirBounds) {
  TRectF box;
  // Seven numbers make three points and the seventh is dropped. True closes the path with Z, and
  // the box takes the smallest x and y and then the largest, here 0,-10 and 10,0.
  EXPECT_EQ(PointsPath({0, 0, 10, -0.5f, 0.5f, -10, 7}, true, box), "M0 0 L10 -0.5 L0.5 -10 Z");
  EXPECT_EQ(box, (TRectF{0, -10, 10, 0}));
  EXPECT_EQ(PointsPath({5, 5, 1, 2}, false, box), "M5 5 L1 2");
  EXPECT_EQ(box, (TRectF{1, 2, 5, 5}));
}

}  // namespace
}  // namespace ovr
