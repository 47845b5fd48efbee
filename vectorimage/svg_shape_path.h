// The path texts of SVG's basic shapes, byte for byte as the reader has
// always written them: circles and ellipses as two half arcs in "%g" numbers,
// lines and square rectangles in "%f" numbers, rounded rectangles and
// point lists in the shortest exact form of each single. Values come as
// long double: sums and doubles of single values are exact there.
#pragma once

#include <string>
#include <vector>

#include "foundation/types.h"

namespace ovr {

/// "M<cx>,<cy>m-<r>,0a<r>,<r> 0,1 1,<2r> 0a<r>,<r> 0,1 1,-<2r> 0", for r > 0.
std::string CirclePath(long double cx, long double cy, long double r);

/// "M<cx - rx>,<cy>a<rx>,<ry> 0 1,0 <2rx>,0a<rx>,<ry> 0 1,0 -<2rx>,0", for rx > 0.
std::string EllipsePath(long double cx, long double cy, long double rx, long double ry);

/// "M<x1>, <y1>, L<x2>, <y2>" with two decimals each.
std::string LinePath(long double x1, long double y1, long double x2, long double y2);

/// The four corners clockwise from (x, y), two decimals each, closed.
std::string RectPath(long double x, long double y, long double width, long double height);

/// Sides and corner arcs clockwise from the end of the top left corner, for
/// radii above zero and at most half of their side.
std::string RoundedRectPath(long double x, long double y, long double width, long double height,
                            long double rx, long double ry);

/// A move to the first point and a line to each further one (pairs of
/// `numbers`; an odd last number is left out), closed when `close`; the
/// points' bounds go into `box`. For at least two points.
std::string PointsPath(const std::vector<float>& numbers, bool close, TRectF& box);

}  // namespace ovr
