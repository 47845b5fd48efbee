// SVG's endpoint elliptical arc as cubic curves.
//
// The arc is converted to its centre form as the SVG implementation notes
// give it, then approximated by one cubic curve per started quarter turn (at
// most four), each of which stays within about 3e-4 of a radius of the true
// ellipse. Radii too small to reach the end point are scaled up just enough,
// and radii that miss reaching it only by the rounding of singles are scaled
// down to reach it exactly; radii with no extent make a straight line, and so
// does an arc too flat to give a curve. Identical end points add nothing.
// Intermediate values are doubles; the vectors whose angles are measured, the
// map from the unit circle and the points given to it are singles.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/numbers.h"
#include "graphics/canvas_types.h"

namespace ovr {
namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kDegreesPerRadian = 57.29577951308232;

TPointF NarrowPoint(double x, double y) noexcept {
  return {NarrowToSingle(x), NarrowToSingle(y)};
}

}  // namespace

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
  double rx = radius.cx, ry = radius.cy;
  const float phi = NarrowToSingle(xAxisRotation * kRadiansPerDegree);

  // 2. Radii without extent: a straight line.
  if (rx == 0 || ry == 0) {
    if (!(endPoint == startPoint)) LineTo(endPoint);
    return *this;
  }
  if (endPoint == startPoint) return *this;

  // 3. The start point in the ellipse's own axes, halfway to the end.
  const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
  const double dx = (x1 - x2) / 2, dy = (y1 - y2) / 2;
  const double x1p = cosPhi * dx + sinPhi * dy;
  const double y1p = -sinPhi * dx + cosPhi * dy;

  // 4. Radii that cannot reach the end point grow by exactly the factor that
  // makes them reach it. Radii that fall short of reaching only by the
  // rounding of the singles they and the ends came from (a circle written as
  // two half turns, say) shrink by that factor instead: the centre's distance
  // from the chord, the radius times the root of what they fall short by,
  // would turn that rounding into offsets of a thousandth of the radius and
  // more. Each end is off by up to half a unit in the last place of its
  // largest coordinate, which the half chord sees magnified by their ratio;
  // four units cover both ends and the radii. Far from the origin that bound
  // grows without end, so it is capped: beyond the cap the ends no longer
  // tell a half turn from the arc that was asked for, and the radii decide.
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  const double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
  const double magnitude = std::max({std::fabs(x1), std::fabs(x2), std::fabs(y1), std::fabs(y2)});
  constexpr double kMostRounding = 0x1p-6;
  const double rounding = std::min(0x1p-22 * (1 + magnitude / std::hypot(x1p, y1p)), kMostRounding);
  const bool reaches = lambda > 1 - rounding;
  if (reaches) {
    const double scale = std::sqrt(lambda);
    rx *= scale;
    ry *= scale;
  }

  // 5. The centre in the ellipse's axes; on the chord for radii that just
  // reach, where rounding may make the radicand slightly negative.
  const double rx2 = rx * rx, ry2 = ry * ry;
  const double denominator = rx2 * y1p * y1p + ry2 * x1p * x1p;
  double radicand = (rx2 * ry2 - rx2 * y1p * y1p - ry2 * x1p * x1p) / denominator;
  if (reaches || radicand < 0) radicand = 0;
  const double coefficient = (sweep == largeArc ? -1 : 1) * std::sqrt(radicand);
  const double cxp = coefficient * rx * y1p / ry;
  const double cyp = coefficient * -(ry * x1p / rx);

  // 6. The centre in user space.
  const double cx = cosPhi * cxp - sinPhi * cyp + (x1 + x2) / 2;
  const double cy = sinPhi * cxp + cosPhi * cyp + (y1 + y2) / 2;

  // 7. Start angle and sweep, in degrees.
  const TPointF fromCentre = NarrowPoint((x1p - cxp) / rx, (y1p - cyp) / ry);
  const TPointF toEnd = NarrowPoint((-x1p - cxp) / rx, (-y1p - cyp) / ry);
  const double theta1 = AngleBetweenVectors({1, 0}, fromCentre);
  double delta = AngleBetweenVectors(fromCentre, toEnd);

  // 8. The sweep turns the way the flag asks.
  delta = std::fmod(delta, 360.0);
  if (sweep && delta < 0) delta += 360;
  if (!sweep && delta > 0) delta -= 360;

  // 9. The unit circle onto the ellipse: scaled, rotated, moved to the centre.
  const TMatrix matrix = TMatrix::CreateScaling(NarrowToSingle(rx), NarrowToSingle(ry)) *
                         TMatrix::CreateRotation(phi) *
                         TMatrix::CreateTranslation(NarrowToSingle(cx), NarrowToSingle(cy));

  // 10. The curves. Radii so large that both ends lie in one direction from
  // the centre, and numbers that are not finite, give none; the arc still
  // ends at its end point, as later relative commands expect.
  if (!AddArcSegments(endPoint, matrix, theta1 * kRadiansPerDegree, delta * kRadiansPerDegree))
    LineTo(endPoint);
  return *this;
}

bool TovPath::AddArcSegments(TPointF endPoint, const TMatrix& matrix, double startAngle,
                             double sweep) {
  // Non-finite radii or points survive every step above as a sweep or start
  // that is not a number; no count of segments follows from those.
  if (!std::isfinite(sweep) || !std::isfinite(startAngle)) return false;
  const int64_t count = Trunc(std::ceil(std::fabs(sweep) * 2 / std::numbers::pi));
  if (count <= 0) return false;
  const double step = sweep / static_cast<double>(count);
  // The control points' distance along the tangent, for a step's angle.
  const double t = 1.3333333333333333 * std::sin(step / 2) / (1 + std::cos(step / 2));
  TLivenessGuard alive(FLiveness);
  for (int64_t i = 0; i < count && alive.Alive(); ++i) {
    double theta = startAngle + static_cast<double>(i) * step;
    double c = std::cos(theta), s = std::sin(theta);
    const TPointF control1 = matrix.Map(NarrowPoint(c - t * s, s + t * c));
    theta += step;
    c = std::cos(theta);
    s = std::sin(theta);
    const TPointF control2 = matrix.Map(NarrowPoint(c + t * s, s - t * c));
    const TPointF end = i == count - 1 ? endPoint : matrix.Map(NarrowPoint(c, s));
    AddCurve(control1, control2, end);
  }
  return true;
}

}  // namespace ovr
