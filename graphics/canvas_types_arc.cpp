// SVG's endpoint elliptical arc as cubic curves.
//
// The arc is converted to its centre form as the SVG implementation notes
// give it, then approximated by one cubic curve per started quarter turn (at
// most four), each of which stays within about 3e-4 of a radius of the true
// ellipse. Radii too small to reach the end point are scaled up just enough,
// and radii that reach past it by no more than the singles of the ends can
// lose are scaled down to reach it exactly; radii with no extent make a
// straight line, and so does an arc that bulges from its chord by less than
// the singles of its ends can show. Identical end points add nothing.
// Everything is computed in double, the rotation and the angles included:
// only the points handed to the path are narrowed to singles.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "foundation/numbers.h"
#include "graphics/canvas_types.h"

namespace ovr {
namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kDegreesPerRadian = 57.29577951308232;

// The distance from `x` to the next single away from zero: the step of the
// singles' grid where `x` lies.
double SingleStep(float x) noexcept {
  const float magnitude = std::fabs(x);
  return static_cast<double>(std::nextafter(magnitude, std::numeric_limits<float>::infinity())) -
         magnitude;
}

}  // namespace

// The unit circle onto the ellipse: scaled by the radii, rotated, moved to
// the centre; in double, so that large radii keep their points' precision.
struct TovPath::TArcMap {
  double XX, XY, YX, YY, X, Y;

  TPointF Map(double u, double v) const noexcept {
    return {NarrowToSingle(XX * u + YX * v + X), NarrowToSingle(XY * u + YY * v + Y)};
  }
};

double TovPath::AngleBetweenVectors(TPointF u, TPointF v) noexcept {
  const double dot = static_cast<double>(u.X) * v.X + static_cast<double>(u.Y) * v.Y;
  const double lengths = std::hypot(static_cast<double>(u.X), static_cast<double>(u.Y)) *
                         std::hypot(static_cast<double>(v.X), static_cast<double>(v.Y));
  // Rounding may carry the cosine of (anti)parallel vectors just past ±1,
  // where the arccosine has no value.
  double cosine = dot / lengths;
  if (cosine > 1) cosine = 1;
  if (cosine < -1) cosine = -1;
  const double cross = static_cast<double>(u.X) * v.Y - static_cast<double>(u.Y) * v.X;
  const double sign = cross < 0 ? -1 : 1;
  return sign * std::acos(cosine) * kDegreesPerRadian;
}

TovPath& TovPath::AddEllipticalArc(TSizeF radius, float xAxisRotation, bool largeArc, bool sweep,
                                   TPointF endPoint) {
  // 1. The ends, the radii and the rotation.
  const TPointF startPoint = LastPoint();
  const double x1 = startPoint.X, y1 = startPoint.Y;
  const double x2 = endPoint.X, y2 = endPoint.Y;
  double rx = std::fabs(radius.cx), ry = std::fabs(radius.cy);
  const double phi = xAxisRotation * kRadiansPerDegree;

  // 2. Radii without extent, and numbers that are not finite: a straight
  // line, so that the path still ends at the end point, as later relative
  // commands expect.
  if (endPoint == startPoint) return *this;
  if (rx == 0 || ry == 0 ||
      !(std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2) &&
        std::isfinite(rx) && std::isfinite(ry) && std::isfinite(phi))) {
    LineTo(endPoint);
    return *this;
  }

  // 3. The start point in the ellipse's own axes, halfway to the end.
  const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
  const double dx = (x1 - x2) / 2, dy = (y1 - y2) / 2;
  const double x1p = cosPhi * dx + sinPhi * dy;
  const double y1p = -sinPhi * dx + cosPhi * dy;

  // 4. Radii that cannot reach the end point grow by exactly the factor that
  // makes them reach it. Radii that reach past it only by what the singles
  // of the ends can lose (a circle written as two half turns, whose far end
  // is the single nearest to where it was meant to be) shrink by that factor
  // instead, so that the centre lies on the chord: its distance from the
  // chord, the radius times the root of the shortfall, would turn that
  // rounding into offsets far beyond it. An end meant elsewhere lies within
  // half a step of the singles' grid in each coordinate, so the half chord
  // within a quarter step; the radii are singles too. Where the step is
  // coarse beside the radii, that rounding could stand for almost any arc:
  // the allowance then stops where the centre would move by a sixty-fourth
  // of the radius. Radii that reach past the end by more are taken as given,
  // and the arc keeps the shape they give it.
  const double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
  const double stepX = std::max(SingleStep(startPoint.X), SingleStep(endPoint.X)) / 4;
  const double stepY = std::max(SingleStep(startPoint.Y), SingleStep(endPoint.Y)) / 4;
  const double errorX = std::fabs(cosPhi) * stepX + std::fabs(sinPhi) * stepY;
  const double errorY = std::fabs(sinPhi) * stepX + std::fabs(cosPhi) * stepY;
  const double rounding = 2 * std::fabs(x1p) * errorX / (rx * rx) +
                          2 * std::fabs(y1p) * errorY / (ry * ry) + 0x1p-22 * lambda;
  constexpr double kMostShortfall = 0x1p-12;
  const bool reaches = lambda > 1 - std::min(rounding, kMostShortfall);
  if (reaches) {
    const double scale = std::sqrt(lambda);
    rx *= scale;
    ry *= scale;
  }

  // 5. The centre in the ellipse's axes; on the chord for radii that reach.
  const double radicand = reaches ? 0 : (1 - lambda) / lambda;
  const double coefficient = (sweep == largeArc ? -1 : 1) * std::sqrt(radicand);
  const double cxp = coefficient * rx * y1p / ry;
  const double cyp = coefficient * -(ry * x1p / rx);

  // 6. The centre in user space.
  const double cx = cosPhi * cxp - sinPhi * cyp + (x1 + x2) / 2;
  const double cy = sinPhi * cxp + cosPhi * cyp + (y1 + y2) / 2;

  // 7. Start angle and sweep on the unit circle, in radians. The sweep is
  // measured against the chord from start to end rather than against the
  // vector to the end: for large radii the two vectors from the centre agree
  // in nearly every digit, and their difference would lose its sign.
  const double ux = (x1p - cxp) / rx, uy = (y1p - cyp) / ry;
  const double wx = -2 * x1p / rx, wy = -2 * y1p / ry;
  const double theta1 = std::atan2(uy, ux);
  double delta = std::atan2(ux * wy - uy * wx, ux * ux + uy * uy + ux * wx + uy * wy);

  // 8. The sweep turns the way the flag asks.
  if (sweep && delta < 0) delta += 2 * std::numbers::pi;
  if (!sweep && delta > 0) delta -= 2 * std::numbers::pi;

  // 9. An arc whose points all lie within half a step of the singles' grid
  // of its chord is that chord: its curves could show nothing but rounding.
  // Each point of an arc of the unit circle lies within 1 - cos(delta / 2) of
  // its chord, which the map stretches by at most the larger radius.
  const double half = std::fabs(delta) / 4;
  const double bulge = std::fabs(delta) <= std::numbers::pi
                           ? std::max(rx, ry) * 2 * std::sin(half) * std::sin(half)
                           : 2 * std::max(rx, ry);
  const float magnitude = std::max({std::fabs(startPoint.X), std::fabs(startPoint.Y),
                                    std::fabs(endPoint.X), std::fabs(endPoint.Y)});
  if (!(bulge > SingleStep(magnitude) / 2)) {
    LineTo(endPoint);
    return *this;
  }

  // 10. The curves; an ellipse too large for singles gives none.
  const TArcMap map{rx * cosPhi, rx * sinPhi, -ry * sinPhi, ry * cosPhi, cx, cy};
  if (!AddArcSegments(endPoint, map, theta1, delta)) LineTo(endPoint);
  return *this;
}

bool TovPath::AddArcSegments(TPointF endPoint, const TArcMap& map, double startAngle,
                             double sweep) {
  if (!std::isfinite(sweep) || !std::isfinite(startAngle)) return false;
  const int64_t count = Trunc(std::ceil(std::fabs(sweep) * 2 / std::numbers::pi));
  if (count <= 0 || count > 4) return false;
  const double step = sweep / static_cast<double>(count);
  // The control points' distance along the tangent, for a step's angle.
  const double t = 1.3333333333333333 * std::sin(step / 2) / (1 + std::cos(step / 2));
  // Every point first: one beyond the singles' range leaves the path as it was.
  TPointF points[4][3];
  for (int64_t i = 0; i < count; ++i) {
    double theta = startAngle + static_cast<double>(i) * step;
    double c = std::cos(theta), s = std::sin(theta);
    points[i][0] = map.Map(c - t * s, s + t * c);
    theta += step;
    c = std::cos(theta);
    s = std::sin(theta);
    points[i][1] = map.Map(c + t * s, s - t * c);
    points[i][2] = i == count - 1 ? endPoint : map.Map(c, s);
    for (const TPointF& p : points[i])
      if (!std::isfinite(p.X) || !std::isfinite(p.Y)) return false;
  }
  TLivenessGuard alive(FLiveness);
  for (int64_t i = 0; i < count && alive.Alive(); ++i)
    AddCurve(points[i][0], points[i][1], points[i][2]);
  return true;
}

}  // namespace ovr
