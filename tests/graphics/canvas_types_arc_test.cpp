// SVG endpoint arcs as cubic curves: half turns, radii too small to reach,
// the circle and ellipse texts the SVG reader writes, and degenerate arcs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "foundation/format.h"
#include "graphics/canvas_types.h"
#include "tests/graphics/path_print.h"

namespace ovr {
namespace {

using K = TovPathCommandKind;

struct TPoint2 {
  double X, Y;
};

// Points along every curve of the path, 32 per curve, ends included.
std::vector<TPoint2> CurvePoints(const TovPath& path) {
  std::vector<TPoint2> points;
  TPointF from;
  for (const TovPathCommand& command : path) {
    if (command.Kind == K::CurveTo) {
      const TPointF p1 = command.CurveControlPoint1(), p2 = command.CurveControlPoint2(),
                    p3 = command.CurveEndPoint();
      for (int i = 0; i <= 32; ++i) {
        const double t = i / 32.0, u = 1 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        points.push_back({a * from.X + b * p1.X + c * p2.X + d * p3.X,
                          a * from.Y + b * p1.Y + c * p2.Y + d * p3.Y});
      }
    }
    from = command.LastPoint();
  }
  return points;
}

int CountOf(const TovPath& path, K kind) {
  return static_cast<int>(std::count_if(path.begin(), path.end(),
                                        [&](const TovPathCommand& c) { return c.Kind == kind; }));
}

TEST(AddEllipticalArc, HalfTurnReachesTheFarSideAndEndsExactly) {
  for (const bool sweep : {true, false}) {
    Owned<TovPath> path = Make<TovPath>();
    path->MoveTo(0, 0).AddEllipticalArc({10, 10}, 0, false, sweep, {20, 0});
    ASSERT_EQ(path->Count(), 3) << sweep;
    // The curves meet at the top (sweep) or bottom of the circle about (10, 0).
    const TPointF middle = path->Commands(1).CurveEndPoint();
    EXPECT_NEAR(middle.X, 10, 1e-5);
    EXPECT_NEAR(middle.Y, sweep ? -10 : 10, 1e-5);
    EXPECT_EQ(path->LastPoint(), (TPointF{20, 0}));
  }
}

// Radii too small to reach the end point grow by exactly the factor that
// makes them reach it: radius 1 over a chord of 20 becomes the half turn of
// radius 10 about (10, 0), not a wider arc about a centre off the chord.
TEST(AddEllipticalArc, RadiiTooSmallGrowJustEnoughToReach) {
  Owned<TovPath> small = Make<TovPath>();
  small->MoveTo(0, 0).AddEllipticalArc({1, 1}, 0, false, true, {20, 0});
  Owned<TovPath> exact = Make<TovPath>();
  exact->MoveTo(0, 0).AddEllipticalArc({10, 10}, 0, false, true, {20, 0});
  ASSERT_EQ(small->Count(), exact->Count());
  for (int i = 0; i < small->Count(); ++i)
    for (int p = 0; p < 3; ++p) {
      EXPECT_NEAR(small->Commands(i).Points[p].X, exact->Commands(i).Points[p].X, 1e-4);
      EXPECT_NEAR(small->Commands(i).Points[p].Y, exact->Commands(i).Points[p].Y, 1e-4);
    }
  for (const TPoint2& p : CurvePoints(*small)) EXPECT_GE(p.Y, -10.003) << p.X;
}

// Checks that every half of a shape text drawn around (cx, cy) stays on the
// ellipse with radii (rx, ry): the curves reach exactly the radius from the
// chord, and no point leaves the true curve by more than the cubic
// approximation's own error.
void ExpectOnEllipse(const std::string& text, double cx, double cy, double rx, double ry) {
  SCOPED_TRACE(text);
  Owned<TovPath> path = TovPathParser::Parse(text);
  // Two halves of at least two curves each (a third when rounding makes the
  // sweep a hair more than half a turn): an arc that vanished is missing here.
  ASSERT_GE(CountOf(*path, K::CurveTo), 4);
  double reach = 0;
  for (const TPoint2& p : CurvePoints(*path)) {
    const double x = (p.X - cx) / rx, y = (p.Y - cy) / ry;
    EXPECT_NEAR(std::hypot(x, y), 1, 5e-4) << p.X << ", " << p.Y;
    reach = std::max(reach, std::fabs(y));
  }
  EXPECT_NEAR(reach, 1, 1e-4);
}

TEST(AddEllipticalArc, CirclesAsTheReaderWritesThemStayOnTheCircle) {
  const double radii[] = {0.1, 0.7, 1, 1.3, 2.5, 3.3, 7.77, 12.5, 33.3, 99.9, 123.456, 1000.1};
  const TPoint2 centres[] = {{0, 0}, {13.7, -4.2}, {250.5, 99.1}, {-0.3, 1e-3}};
  for (const double r : radii)
    for (const TPoint2 c : centres) {
      const float x = static_cast<float>(c.X), y = static_cast<float>(c.Y);
      const float rf = static_cast<float>(r);
      const std::string text = Format("M%g,%gm-%g,0a%g,%g 0,1 1,%g 0a%g,%g 0,1 1,-%g 0", x, y, rf,
                                      rf, rf, 2 * rf, rf, rf, 2 * rf);
      ExpectOnEllipse(text, x, y, rf, rf);
    }
}

TEST(AddEllipticalArc, EllipsesAsTheReaderWritesThemStayOnTheEllipse) {
  const TPoint2 radii[] = {{0.7, 0.3}, {1.3, 2.9}, {3.3, 0.9}, {12.5, 7.1}, {99.9, 0.5}, {0.2, 40}};
  const TPoint2 centres[] = {{0, 0}, {17.3, 5.9}, {-120.25, 64.8}};
  for (const TPoint2 r : radii)
    for (const TPoint2 c : centres) {
      const float x = static_cast<float>(c.X), y = static_cast<float>(c.Y);
      const float rx = static_cast<float>(r.X), ry = static_cast<float>(r.Y);
      const std::string text = Format("M%g,%ga%g,%g 0 1,0 %g,0a%g,%g 0 1,0 -%g,0", x - rx, y, rx,
                                      ry, 2 * rx, rx, ry, 2 * rx);
      ExpectOnEllipse(text, x, y, rx, ry);
    }
}

// Circles far from the origin, where the singles of the ends are coarse,
// with radii large enough for the curves to be measured against them.
TEST(AddEllipticalArc, CirclesFarFromTheOriginStayOnTheCircle) {
  const TPoint2 rows[] = {{1e4, 12.5},     {1e4, 77.7},    {-12345.6, 250.5},
                          {2.5e5, 1000.1}, {-1e6, 4096.3}, {1e6, 1000.1}};
  for (const TPoint2 row : rows) {
    const float c = static_cast<float>(row.X), rf = static_cast<float>(row.Y);
    const std::string text = Format("M%g,%gm-%g,0a%g,%g 0,1 1,%g 0a%g,%g 0,1 1,-%g 0", c, -c, rf,
                                    rf, rf, 2 * rf, rf, rf, 2 * rf);
    ExpectOnEllipse(text, c, -c, rf, rf);
  }
}

// Arcs whose ends lie far from the origin compared with their chord: the
// coarse singles there must not make an arc that misses its half chord by
// far more than their rounding count as a half turn. Every row is a circular
// arc drawn on the circle through both ends, bulging from its chord by the
// radius less or plus the centre's distance from the chord.
TEST(AddEllipticalArc, ArcsFarFromTheOriginKeepTheirBulge) {
  struct TCase {
    TPointF From, To;
    float Radius;
    bool Large;
  };
  const TCase cases[] = {
      {{0, 0}, {0.09f, 0}, 0.05f, false},
      {{10000, 10000}, {10000.09f, 10000}, 0.05f, false},
      {{10000, 10000}, {10000.09f, 10000}, 0.05f, true},
      {{1e6, 1e6}, {1e6 + 2, 1e6}, 2, false},
      {{1e6, 1e6}, {1e6 + 2, 1e6}, 2, true},
      {{-3e5, 2e5}, {-3e5, 2e5 + 10}, 5.5f, false},
      // Where the ends' rounding could stand for more than a hair of the
      // radius, a radius 5% longer than the half chord is still taken as given.
      {{524288, 0}, {524290, 0}, 1.05f, false},
      {{1e4, 1e4}, {1e4 + 0.5f, 1e4}, 0.25f, false},  // just a half turn
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Format("(%g, %g) to (%g, %g), r %g, large %d", c.From.X, c.From.Y, c.To.X, c.To.Y,
                        c.Radius, static_cast<int>(c.Large)));
    Owned<TovPath> path = Make<TovPath>();
    path->MoveTo(c.From).AddEllipticalArc({c.Radius, c.Radius}, 0, c.Large, true, c.To);
    EXPECT_EQ(path->LastPoint(), c.To);
    // The centre lies across the chord from the bulge for a small arc, on
    // the bulge's side for a large one.
    const double r = c.Radius;
    const double dx = (c.To.X - static_cast<double>(c.From.X)) / 2;
    const double dy = (c.To.Y - static_cast<double>(c.From.Y)) / 2;
    const double half = std::hypot(dx, dy);
    const double off = std::sqrt(std::max(0.0, r * r - half * half)) * (c.Large ? -1 : 1);
    const double cx = c.From.X + dx - off * dy / half, cy = c.From.Y + dy + off * dx / half;
    // The cubics' own error, and the singles the points are held in.
    const double magnitude = std::max({std::fabs(c.From.X), std::fabs(c.From.Y)});
    const double tolerance = 1e-3 * r + 4 * magnitude * 0x1p-24;
    double bulge = 0;
    for (const TPoint2& p : CurvePoints(*path)) {
      EXPECT_NEAR(std::hypot(p.X - cx, p.Y - cy), r, tolerance) << p.X << ", " << p.Y;
      // The distance from the chord, on the side the arc sweeps to.
      bulge = std::max(bulge, ((p.X - c.From.X) * dy - (p.Y - c.From.Y) * dx) / half);
    }
    EXPECT_NEAR(bulge, r - off, tolerance);
  }
}

// Radii that miss the half chord by more than rounding keep their centre off
// the chord, as SVG draws them: radius 10.01 over a chord of 20 puts the
// centre 0.447 away from it, on the side away from a small arc.
TEST(AddEllipticalArc, RadiiLongerThanHalfTheChordKeepTheirCentreOffTheChord) {
  Owned<TovPath> path = Make<TovPath>();
  path->MoveTo(0, 0).AddEllipticalArc({10.01f, 10.01f}, 0, false, true, {20, 0});
  const double offset = std::sqrt(10.01 * 10.01 - 100);
  double reach = 0;
  for (const TPoint2& p : CurvePoints(*path)) {
    EXPECT_NEAR(std::hypot(p.X - 10, p.Y - offset), 10.01, 3e-3);
    reach = std::max(reach, -p.Y);
  }
  EXPECT_NEAR(reach, 10.01 - offset, 1e-4);
}

TEST(AddEllipticalArc, RotatedEllipseTurnsItsAxes) {
  Owned<TovPath> path = Make<TovPath>();
  // An ellipse with radii 20 and 10 turned by 90 degrees: its long axis is
  // vertical, so the half turn from (0, -20) to (0, 20) bulges 10 to the side.
  path->MoveTo(0, -20).AddEllipticalArc({20, 10}, 90, false, true, {0, 20});
  double reach = 0;
  for (const TPoint2& p : CurvePoints(*path)) reach = std::max(reach, std::fabs(p.X));
  EXPECT_NEAR(reach, 10, 1e-4);
  EXPECT_EQ(path->LastPoint(), (TPointF{0, 20}));
}

TEST(AddEllipticalArc, DegenerateArcsAddALineOrNothing) {
  Owned<TovPath> path = Make<TovPath>();
  path->MoveTo(5, 5).AddEllipticalArc({10, 10}, 0, true, true, {5, 5});
  EXPECT_EQ(path->Count(), 1);  // the same end point: nothing
  path->AddEllipticalArc({0, 10}, 0, true, true, {5, 5});
  EXPECT_EQ(path->Count(), 1);
  path->AddEllipticalArc({10, 0}, 0, true, true, {8, 9});
  EXPECT_EQ(path->LastCommand(), TovPathCommand::CreateLineTo({8, 9}));
  // Negative radii are their magnitudes.
  Owned<TovPath> negative = Make<TovPath>();
  negative->MoveTo(0, 0).AddEllipticalArc({-10, -10}, 0, false, true, {20, 0});
  Owned<TovPath> positive = Make<TovPath>();
  positive->MoveTo(0, 0).AddEllipticalArc({10, 10}, 0, false, true, {20, 0});
  EXPECT_EQ(std::vector<TovPathCommand>(negative->begin(), negative->end()),
            std::vector<TovPathCommand>(positive->begin(), positive->end()));
  // Relative: the end point from the current point.
  Owned<TovPath> relative = Make<TovPath>();
  relative->MoveTo(100, 0).AddEllipticalArcRel({10, 10}, 0, false, true, {20, 0});
  EXPECT_EQ(relative->LastPoint(), (TPointF{120, 0}));
  EXPECT_EQ(relative->Count(), 3);
}

// Radii so large that both ends lie in one direction from the centre give
// no curve; the arc is a straight line then, and the path goes on from its
// end point, not from its start.
TEST(AddEllipticalArc, ArcsTooFlatForACurveEndAtTheirEndPoint) {
  struct TCase {
    TSizeF Radius;
    float Rotation;
  };
  const TCase cases[] = {
      {{1e10f, 1e10f}, 0},
      {{1e30f, 1e30f}, 0},
      {{3e38f, 3e38f}, 0},
      {{1e10f, 1e20f}, 30},
  };
  for (const TCase& c : cases)
    for (const bool large : {false, true})
      for (const bool sweep : {false, true}) {
        Owned<TovPath> path = Make<TovPath>();
        path->MoveTo(0, 0).AddEllipticalArc(c.Radius, c.Rotation, large, sweep, {10, 0});
        path->LineToRel(0, 10);
        EXPECT_EQ(path->Commands(path->Count() - 2).LastPoint(), (TPointF{10, 0}))
            << c.Radius.cx << " " << c.Radius.cy << " " << large << sweep;
        EXPECT_EQ(path->LastPoint(), (TPointF{10, 10}));
      }
}

// Non-finite radii, angles or points survive every clamp as a sweep that is
// not a number; such an arc adds no curves, only the line to its end, and
// nothing undefined happens on the way (the sanitizers check the conversions).
TEST(AddEllipticalArc, NonFiniteArcsAddOnlyALine) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct TCase {
    TSizeF Radius;
    float Rotation;
    TPointF End;
  };
  const TCase cases[] = {
      {{kInf, kInf}, 0, {10, 0}}, {{kNaN, 10}, 0, {10, 0}}, {{10, 10}, kNaN, {10, 0}},
      {{10, 10}, kInf, {10, 0}},  {{10, 10}, 0, {kInf, 0}}, {{10, 10}, 0, {kNaN, 5}},
      {{10, -kInf}, 0, {3, 4}},
  };
  for (const TCase& c : cases) {
    for (const bool large : {false, true}) {
      Owned<TovPath> path = Make<TovPath>();
      path->MoveTo(0, 0).AddEllipticalArc(c.Radius, c.Rotation, large, !large, c.End);
      EXPECT_EQ(CountOf(*path, K::CurveTo), 0)
          << c.Radius.cx << " " << c.Radius.cy << " " << c.Rotation << " " << c.End.X;
      EXPECT_EQ(path->LastCommand().Kind, K::LineTo);
    }
  }
  // From a point that is not finite.
  Owned<TovPath> path = Make<TovPath>();
  path->MoveTo(kNaN, 0).AddEllipticalArc({10, 10}, 0, false, true, {20, 0});
  EXPECT_EQ(CountOf(*path, K::CurveTo), 0);
  EXPECT_EQ(path->LastCommand(), TovPathCommand::CreateLineTo({20, 0}));
}

TEST(AngleBetweenVectors, IsSignedAndDefinedForParallelVectors) {
  EXPECT_DOUBLE_EQ(TovPath::AngleBetweenVectors({1, 0}, {0, 1}), 90);
  EXPECT_DOUBLE_EQ(TovPath::AngleBetweenVectors({1, 0}, {0, -1}), -90);
  EXPECT_DOUBLE_EQ(TovPath::AngleBetweenVectors({1, 0}, {-1, 0}), 180);  // zero cross: +
  // Rounding pushes these cosines just past 1 and -1, where the arccosine
  // has no value.
  EXPECT_EQ(TovPath::AngleBetweenVectors({0.1f, 0.7f}, {0.1f, 0.7f}), 0);
  EXPECT_DOUBLE_EQ(TovPath::AngleBetweenVectors({0.1f, 0.7f}, {-0.1f, -0.7f}), 180);
  EXPECT_TRUE(std::isnan(TovPath::AngleBetweenVectors({0, 0}, {1, 0})));
}

}  // namespace
}  // namespace ovr
