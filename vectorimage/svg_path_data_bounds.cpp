// Exact bounds of path data: curves and arcs by their turning points, not by
// their control points, so that a gradient laid onto a shape's box fits it.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/numbers.h"
#include "vectorimage/svg_path_data.h"

namespace ovr {
namespace {

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Bounds built from points, in double: sums of singles may leave their range.
struct TBounds {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool Any = false;

  void Add(double x, double y) {
    if (!Any) {
      Left = Right = x;
      Top = Bottom = y;
      Any = true;
      return;
    }
    Left = std::min(Left, x);
    Right = std::max(Right, x);
    Top = std::min(Top, y);
    Bottom = std::max(Bottom, y);
  }
};

struct TPoint2 {
  double X = 0, Y = 0;
};

double Cubic(double p0, double p1, double p2, double p3, double t) {
  const double u = 1 - t;
  return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
}

// The parameters in (0, 1) where one coordinate of a cubic curve turns.
int CubicTurns(double p0, double p1, double p2, double p3, double* turns) {
  const double a = -p0 + 3 * p1 - 3 * p2 + p3;
  const double b = 2 * (p0 - 2 * p1 + p2);
  const double c = p1 - p0;
  double roots[2];
  int count = 0;
  if (std::fabs(a) < 1e-12 * (std::fabs(b) + std::fabs(c) + 1e-300)) {
    if (b != 0) roots[count++] = -c / b;
  } else {
    const double discriminant = b * b - 4 * a * c;
    if (discriminant >= 0) {
      const double root = std::sqrt(discriminant);
      roots[count++] = (-b + root) / (2 * a);
      roots[count++] = (-b - root) / (2 * a);
    }
  }
  int inside = 0;
  for (int i = 0; i < count; ++i)
    if (roots[i] > 0 && roots[i] < 1) turns[inside++] = roots[i];
  return inside;
}

void AddCubic(TBounds& bounds, TPoint2 p0, TPoint2 p1, TPoint2 p2, TPoint2 p3) {
  bounds.Add(p0.X, p0.Y);
  bounds.Add(p3.X, p3.Y);
  double turns[4];
  int count = CubicTurns(p0.X, p1.X, p2.X, p3.X, turns);
  count += CubicTurns(p0.Y, p1.Y, p2.Y, p3.Y, turns + count);
  for (int i = 0; i < count; ++i)
    bounds.Add(Cubic(p0.X, p1.X, p2.X, p3.X, turns[i]), Cubic(p0.Y, p1.Y, p2.Y, p3.Y, turns[i]));
}

void AddQuadratic(TBounds& bounds, TPoint2 p0, TPoint2 p1, TPoint2 p2) {
  // A quadratic curve is the cubic with its control points two thirds of
  // the way to the quadratic one.
  AddCubic(bounds, p0, {p0.X + 2 * (p1.X - p0.X) / 3, p0.Y + 2 * (p1.Y - p0.Y) / 3},
           {p2.X + 2 * (p1.X - p2.X) / 3, p2.Y + 2 * (p1.Y - p2.Y) / 3}, p2);
}

// An arc by SVG's endpoint parameterisation: centre and angles as the SVG
// implementation notes give them, radii scaled up when too small, then the
// ends and every point of the swept range where x or y turns.
void AddArc(TBounds& bounds, TPoint2 from, double rx, double ry, double degrees, bool large,
            bool sweep, TPoint2 to) {
  if (from.X == to.X && from.Y == to.Y) return;  // SVG draws nothing
  bounds.Add(from.X, from.Y);
  bounds.Add(to.X, to.Y);
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  if (rx == 0 || ry == 0) return;  // a straight line
  const double phi = std::fmod(degrees, 360.0) * std::numbers::pi / 180;
  const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
  const double dx = (from.X - to.X) / 2, dy = (from.Y - to.Y) / 2;
  const double x1 = cosPhi * dx + sinPhi * dy;
  const double y1 = -sinPhi * dx + cosPhi * dy;
  const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
  if (lambda > 1) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  }
  const double numerator = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
  const double denominator = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  double coefficient = denominator > 0 ? std::sqrt(std::max(0.0, numerator / denominator)) : 0;
  if (large == sweep) coefficient = -coefficient;
  const double cx1 = coefficient * rx * y1 / ry;
  const double cy1 = -coefficient * ry * x1 / rx;
  const double cx = cosPhi * cx1 - sinPhi * cy1 + (from.X + to.X) / 2;
  const double cy = sinPhi * cx1 + cosPhi * cy1 + (from.Y + to.Y) / 2;
  const double start = std::atan2((y1 - cy1) / ry, (x1 - cx1) / rx);
  const double end = std::atan2((-y1 - cy1) / ry, (-x1 - cx1) / rx);
  constexpr double kTurn = 2 * std::numbers::pi;
  double sweepAngle = end - start;
  if (sweep && sweepAngle < 0) sweepAngle += kTurn;
  if (!sweep && sweepAngle > 0) sweepAngle -= kTurn;
  const double turnX = std::atan2(-ry * sinPhi, rx * cosPhi);
  const double turnY = std::atan2(ry * cosPhi, rx * sinPhi);
  for (const double angle : {turnX, turnX + std::numbers::pi, turnY, turnY + std::numbers::pi}) {
    double along = sweep ? angle - start : start - angle;
    along = std::fmod(std::fmod(along, kTurn) + kTurn, kTurn);
    // The ends are in already, exactly; a turn there only adds rounding.
    constexpr double kEnd = 1e-9;
    if (along < kEnd || along > std::fabs(sweepAngle) - kEnd) continue;
    const double cosA = std::cos(angle), sinA = std::sin(angle);
    bounds.Add(cx + rx * cosPhi * cosA - ry * sinPhi * sinA,
               cy + rx * sinPhi * cosA + ry * cosPhi * sinA);
  }
}

}  // namespace

bool TryGetPathDataBounds(std::string_view text, TRectF& result) {
  TsvgPathDataReader reader(text);
  TsvgPathSegment s;
  TBounds bounds;
  TPoint2 current, start, control;
  char previous = 0;
  while (reader.Next(s)) {
    const char command = Lower(s.Command);
    const bool relative = s.Command == command;
    const double ox = relative ? current.X : 0, oy = relative ? current.Y : 0;
    const float* v = s.Values;
    // The first control point of S and T reflects the previous curve's last one.
    const bool reflects = (command == 's' && (previous == 'c' || previous == 's')) ||
                          (command == 't' && (previous == 'q' || previous == 't'));
    const TPoint2 reflected =
        reflects ? TPoint2{2 * current.X - control.X, 2 * current.Y - control.Y} : current;
    TPoint2 to = current;
    switch (command) {
      case 'm':
        to = {ox + v[0], oy + v[1]};
        start = to;
        break;
      case 'l':
        to = {ox + v[0], oy + v[1]};
        bounds.Add(current.X, current.Y);
        bounds.Add(to.X, to.Y);
        break;
      case 'h':
        to = {ox + v[0], current.Y};
        bounds.Add(current.X, current.Y);
        bounds.Add(to.X, to.Y);
        break;
      case 'v':
        to = {current.X, oy + v[0]};
        bounds.Add(current.X, current.Y);
        bounds.Add(to.X, to.Y);
        break;
      case 'c':
        control = {ox + v[2], oy + v[3]};
        to = {ox + v[4], oy + v[5]};
        AddCubic(bounds, current, {ox + v[0], oy + v[1]}, control, to);
        break;
      case 's':
        control = {ox + v[0], oy + v[1]};
        to = {ox + v[2], oy + v[3]};
        AddCubic(bounds, current, reflected, control, to);
        break;
      case 'q':
        control = {ox + v[0], oy + v[1]};
        to = {ox + v[2], oy + v[3]};
        AddQuadratic(bounds, current, control, to);
        break;
      case 't':
        control = reflected;
        to = {ox + v[0], oy + v[1]};
        AddQuadratic(bounds, current, control, to);
        break;
      case 'a':
        to = {ox + v[5], oy + v[6]};
        AddArc(bounds, current, v[0], v[1], v[2], v[3] != 0, v[4] != 0, to);
        break;
      case 'z':
        bounds.Add(current.X, current.Y);
        bounds.Add(start.X, start.Y);
        to = start;
        break;
    }
    current = to;
    previous = command;
  }
  // Sums of singles may leave their range, where no bounds are usable.
  TRectF narrow;
  if (!bounds.Any || !std::isfinite(bounds.Left) || !std::isfinite(bounds.Top) ||
      !std::isfinite(bounds.Right) || !std::isfinite(bounds.Bottom) ||
      !TryNarrowToSingle(bounds.Left, narrow.Left) || !TryNarrowToSingle(bounds.Top, narrow.Top) ||
      !TryNarrowToSingle(bounds.Right, narrow.Right) ||
      !TryNarrowToSingle(bounds.Bottom, narrow.Bottom))
    return false;
  result = narrow;
  return true;
}

}  // namespace ovr
