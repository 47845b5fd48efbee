// SVG endpoint arcs as cubic curves: half turns, radii too small to reach,
// the circle and ellipse texts the SVG reader writes, and degenerate arcs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "foundation/format.h"
#include "foundation/numbers.h"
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

// Radii so large that a small arc is all but its chord draw that chord; a
// large arc of them goes round the ellipse, or, where that ellipse lies
// beyond the singles' range, is a straight line too. Either way the path
// goes on from the arc's end point, not from its start.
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

// SVG's endpoint-to-centre conversion as its implementation notes give it
// (radii scaled up when too small, the centre, the start angle and the
// sweep), in double: the arc the curves are measured against.
struct TReferenceArc {
  TPoint2 Centre;
  double Rx, Ry, CosPhi, SinPhi;
  double Theta1, Delta;  ///< radians

  TPoint2 At(double theta) const {
    const double x = Rx * std::cos(theta), y = Ry * std::sin(theta);
    return {CosPhi * x - SinPhi * y + Centre.X, SinPhi * x + CosPhi * y + Centre.Y};
  }
};

TReferenceArc ReferenceArc(TPointF from, TSizeF radius, float rotation, bool large, bool sweep,
                           TPointF to) {
  TReferenceArc arc;
  const double phi = rotation * std::numbers::pi / 180;
  arc.CosPhi = std::cos(phi);
  arc.SinPhi = std::sin(phi);
  const double dx = (static_cast<double>(from.X) - to.X) / 2;
  const double dy = (static_cast<double>(from.Y) - to.Y) / 2;
  const double x1 = arc.CosPhi * dx + arc.SinPhi * dy, y1 = -arc.SinPhi * dx + arc.CosPhi * dy;
  double rx = std::fabs(radius.cx), ry = std::fabs(radius.cy);
  const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
  if (lambda > 1) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  }
  const double numerator = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
  const double denominator = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  const double root = std::sqrt(std::max(0.0, numerator / denominator)) * (large == sweep ? -1 : 1);
  const double cx1 = root * rx * y1 / ry, cy1 = -root * ry * x1 / rx;
  arc.Centre = {arc.CosPhi * cx1 - arc.SinPhi * cy1 + (static_cast<double>(from.X) + to.X) / 2,
                arc.SinPhi * cx1 + arc.CosPhi * cy1 + (static_cast<double>(from.Y) + to.Y) / 2};
  arc.Rx = rx;
  arc.Ry = ry;
  // The angles between vectors, signed by their cross product.
  const double ux = (x1 - cx1) / rx, uy = (y1 - cy1) / ry;
  const double vx = (-x1 - cx1) / rx, vy = (-y1 - cy1) / ry;
  arc.Theta1 = std::atan2(uy, ux);
  arc.Delta = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  if (sweep && arc.Delta < 0) arc.Delta += 2 * std::numbers::pi;
  if (!sweep && arc.Delta > 0) arc.Delta -= 2 * std::numbers::pi;
  return arc;
}

double DistanceToPolyline(TPoint2 p, const std::vector<TPoint2>& line) {
  const auto square = [](double x, double y) { return x * x + y * y; };
  double nearest = square(p.X - line.front().X, p.Y - line.front().Y);
  for (size_t i = 1; i < line.size(); ++i) {
    const TPoint2 a = line[i - 1], b = line[i];
    const double dx = b.X - a.X, dy = b.Y - a.Y, length2 = square(dx, dy);
    const double t =
        length2 > 0 ? std::clamp(((p.X - a.X) * dx + (p.Y - a.Y) * dy) / length2, 0.0, 1.0) : 0;
    nearest = std::min(nearest, square(p.X - a.X - t * dx, p.Y - a.Y - t * dy));
  }
  return std::sqrt(nearest);
}

// What the path draws from its first point on: its lines, and each curve as
// 32 chords.
std::vector<TPoint2> Outline(const TovPath& path) {
  std::vector<TPoint2> points;
  TPointF from = path.FirstPoint();
  points.push_back({from.X, from.Y});
  for (const TovPathCommand& command : path) {
    if (command.Kind == K::CurveTo) {
      const TPointF p1 = command.CurveControlPoint1(), p2 = command.CurveControlPoint2(),
                    p3 = command.CurveEndPoint();
      for (int i = 1; i <= 32; ++i) {
        const double t = i / 32.0, u = 1 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        points.push_back({a * from.X + b * p1.X + c * p2.X + d * p3.X,
                          a * from.Y + b * p1.Y + c * p2.Y + d * p3.Y});
      }
    } else if (command.Kind == K::LineTo) {
      points.push_back({command.LastPoint().X, command.LastPoint().Y});
    }
    from = command.LastPoint();
  }
  return points;
}

// Checks that `path`, a move to `from` and the arc, ends exactly at `to` and
// draws the reference arc: no point of the one further from the other than
// the cubic's own error (about 2.7e-4 of the larger radius for a quarter
// turn, shrinking with the sixth power of a shorter turn), the chords the
// two are measured by, half a step of the singles' grid where the points
// are stored, for each point and for the line an arc too flat to show
// becomes, and the rounding of the reference's own doubles about its centre.
void ExpectFollowsReference(const TovPath& path, TPointF from, TSizeF radius, float rotation,
                            bool large, bool sweep, TPointF to) {
  const TReferenceArc arc = ReferenceArc(from, radius, rotation, large, sweep, to);
  EXPECT_EQ(path.LastPoint(), to);
  constexpr int kSamples = 256;
  std::vector<TPoint2> reference;
  double magnitude = 0;
  for (int i = 0; i <= kSamples; ++i) {
    reference.push_back(arc.At(arc.Theta1 + arc.Delta * i / kSamples));
    magnitude = std::max({magnitude, std::fabs(reference.back().X), std::fabs(reference.back().Y)});
  }
  const double r = std::max(arc.Rx, arc.Ry);
  const double turn = std::min(std::fabs(arc.Delta), std::numbers::pi / 2);
  const auto sagitta = [&](double angle) { return 2 * r * std::pow(std::sin(angle / 4), 2); };
  magnitude += r * 4 / 3 * std::tan(turn / 4);  // control points beyond the arc
  const double tolerance =
      2.8e-4 * r * std::pow(turn * 2 / std::numbers::pi, 6) +
      sagitta(std::fabs(arc.Delta) / kSamples) + sagitta(turn / 32) + 0x1p-22 * magnitude +
      0x1p-48 * (r + std::max(std::fabs(arc.Centre.X), std::fabs(arc.Centre.Y)));
  const std::vector<TPoint2> drawn = Outline(path);
  double worst = 0;
  for (const TPoint2& p : drawn) worst = std::max(worst, DistanceToPolyline(p, reference));
  for (const TPoint2& p : reference) worst = std::max(worst, DistanceToPolyline(p, drawn));
  EXPECT_LE(worst, tolerance) << "centre " << arc.Centre.X << ", " << arc.Centre.Y << ", radii "
                              << arc.Rx << ", " << arc.Ry << ", sweep " << arc.Delta;
}

// Radii so large that the arc between two near ends is all but its chord:
// the arc is that chord, not a whole ellipse nor a bulge of whole units, and
// the path goes on from its end point.
TEST(AddEllipticalArc, HugeRadiiDrawTheArcTheyDescribe) {
  struct TCase {
    const char* Text;
    TPointF From, To;
    TSizeF Radius;
    bool Large, Sweep;
  };
  const TCase cases[] = {
      {"M0 0 A1e8 1e8 0 0 0 1 1", {0, 0}, {1, 1}, {1e8f, 1e8f}, false, false},
      {"M0 0 A3e7 3e7 0 0 0 1 1", {0, 0}, {1, 1}, {3e7f, 3e7f}, false, false},
      {"M100 100 a5e7 5e7 0 0 0 2 3", {100, 100}, {102, 103}, {5e7f, 5e7f}, false, false},
      {"M100 100 a5e7 5e7 0 0 1 2 3", {100, 100}, {102, 103}, {5e7f, 5e7f}, false, true},
      {"M0 0 A1e9 1e8 30 0 1 -7 2", {0, 0}, {-7, 2}, {1e9f, 1e8f}, false, true},
      {"M1e6 1e6 A1e9 1e9 0 0 0 1000064 1e6",
       {1e6, 1e6},
       {1000064, 1e6},
       {1e9f, 1e9f},
       false,
       false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    Owned<TovPath> path = TovPathParser::Parse(c.Text);
    ExpectFollowsReference(*path, c.From, c.Radius, 0, c.Large, c.Sweep, c.To);
    Owned<TovPath> continued = TovPathParser::Parse(std::string(c.Text) + " l0 10");
    EXPECT_EQ(continued->LastPoint(), (TPointF{c.To.X, c.To.Y + 10}));
  }
}

// Radii that fall short of the end point by more than the singles of the
// ends can lose keep their centre off the chord and draw the arc they give,
// far from the origin too, where a short chord is only a few steps of the
// singles' grid long.
TEST(AddEllipticalArc, ArcsThatFallShortBeyondRoundingKeepTheirShape) {
  struct TCase {
    TPointF From, To;
    TSizeF Radius;
    bool Large;
  };
  const TCase cases[] = {
      {{-6304913.5f, -9339414}, {-6304971, -9339419}, {28.962f, 254.852f}, true},
      {{1e6, 1e6}, {1e6 + 20, 1e6}, {10.0504f, 10.0504f}, false},
      {{1e4, 1e4}, {1e4 + 0.75f, 1e4}, {0.37575f, 0.37575f}, true},
  };
  for (const TCase& c : cases)
    for (const bool sweep : {false, true}) {
      SCOPED_TRACE(Format("(%g, %g) to (%g, %g), radii %g %g, large %d, sweep %d", c.From.X,
                          c.From.Y, c.To.X, c.To.Y, c.Radius.cx, c.Radius.cy,
                          static_cast<int>(c.Large), static_cast<int>(sweep)));
      Owned<TovPath> path = Make<TovPath>();
      path->MoveTo(c.From).AddEllipticalArc(c.Radius, 0, c.Large, sweep, c.To);
      ExpectFollowsReference(*path, c.From, c.Radius, 0, c.Large, sweep, c.To);
    }
}

// A seeded table of arcs: ends from the origin to 1e7 away from it, chords
// from 1e-4 to 1e7, radii from 1e-6 to 1e9 (circles and ellipses), any
// rotation, each with all four flag combinations.
TEST(AddEllipticalArc, FollowsTheEndpointToCentreConversion) {
  constexpr uint64_t kSeed = 0x5EED0A4C;
  std::mt19937_64 random(kSeed);
  const auto uniform = [&](double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
  };
  const auto logUniform = [&](double low, double high) {
    return std::exp(uniform(std::log(low), std::log(high)));
  };
  for (int i = 0; i < 400; ++i) {
    const double magnitude = i % 8 == 0 ? 0 : logUniform(1e-3, 1e7);
    const TPointF from{NarrowToSingle(uniform(-1, 1) * magnitude),
                       NarrowToSingle(uniform(-1, 1) * magnitude)};
    const double chord = logUniform(1e-4, 1e7), direction = uniform(0, 2 * std::numbers::pi);
    const TPointF to{NarrowToSingle(from.X + chord * std::cos(direction)),
                     NarrowToSingle(from.Y + chord * std::sin(direction))};
    const float rx = NarrowToSingle(logUniform(1e-6, 1e9));
    const TSizeF radius{rx, i % 2 == 0 ? rx : NarrowToSingle(logUniform(1e-6, 1e9))};
    const float rotation = NarrowToSingle(uniform(0, 360));
    for (int flags = 0; flags < 4; ++flags) {
      const bool large = (flags & 1) != 0, sweep = (flags & 2) != 0;
      SCOPED_TRACE(Format("seed %d, arc %d: M%.9g %.9g A%.9g %.9g %.9g %d %d %.9g %.9g",
                          static_cast<int64_t>(kSeed), i, from.X, from.Y, radius.cx, radius.cy,
                          rotation, static_cast<int>(large), static_cast<int>(sweep), to.X, to.Y));
      Owned<TovPath> path = Make<TovPath>();
      path->MoveTo(from).AddEllipticalArc(radius, rotation, large, sweep, to);
      if (to == from) {
        EXPECT_EQ(path->Count(), 1);
        continue;
      }
      ExpectFollowsReference(*path, from, radius, rotation, large, sweep, to);
    }
  }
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
