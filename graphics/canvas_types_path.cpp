/*
 * Builds vector paths as a list of commands and answers geometry questions about them. Each
 * command is a value holding a kind and up to three points, of which it uses PointCount; an arc
 * stores its rectangle's corners as its two points and keeps its angles apart. The path appends
 * commands through AddCommand, which reports Changed after each one, and the relative and smooth
 * variants first turn their arguments into absolute points from LastPoint. Where a Changed handler
 * might destroy the path, a liveness guard is checked before the path is touched again.
 */
#include <algorithm>
#include <cmath>

#include "foundation/numbers.h"
#include "graphics/canvas_types.h"

namespace ovr {

constinit const TClassInfo TovPath::StaticClassInfo =
    DescribeClass<TovPath, TovPersistent>("OVR.Canvas.Types");

namespace {

TPointF Add(TPointF a, TPointF b) noexcept {
  return {a.X + b.X, a.Y + b.Y};
}

// 2 * through - point: `point` mirrored about `through`.
TPointF Reflect(TPointF point, TPointF through) noexcept {
  // Example: reflecting (4,0) through (6,2) gives (8,4).
  return {2 * through.X - point.X, 2 * through.Y - point.Y};
}

// The point of an arc command's ellipse at `angle` degrees, turning from the
// positive X axis towards negative Y, rounded to whole numbers (halves to even).
TPointF EllipsePoint(const TRectF& rect, float angle) noexcept {
  // The angle is turned into radians and narrowed to single precision before cos and sin. Example:
  // rect (0,0,10,20) at 90 degrees has centre (5,10) and half sizes 5 and 10, so the point is 5 +
  // 5 * cos(-pi/2), 10 + 10 * sin(-pi/2), which rounds to (5,0).
  const float radians = NarrowToSingle(static_cast<double>(angle) * 0.017453292519943295);
  const double cx = (static_cast<double>(rect.Left) + rect.Right) / 2;
  const double cy = (static_cast<double>(rect.Top) + rect.Bottom) / 2;
  const double w = static_cast<double>(rect.Right) - rect.Left;
  const double h = static_cast<double>(rect.Bottom) - rect.Top;
  return {NarrowToSingle(std::nearbyint(cx + w / 2 * std::cos(-radians))),
          NarrowToSingle(std::nearbyint(cy + h / 2 * std::sin(-radians)))};
}

TRectF Spanned(TPointF a, TPointF b) noexcept {
  // The rectangle between two points given in either order: Left and Top take the smaller
  // coordinates.
  return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

TRectF Holding(TRectF rect, TPointF point) noexcept {
  // Widens a rectangle just enough to contain the point.
  return {std::min(rect.Left, point.X), std::min(rect.Top, point.Y), std::max(rect.Right, point.X),
          std::max(rect.Bottom, point.Y)};
}

void AppendPoint(std::string& text, TPointF point) {
  // Writes X, a comma and a space, Y, then a trailing space, so that consecutive points in one run
  // stay separated.
  AppendFixed(text, point.X, 2);
  text += ", ";
  AppendFixed(text, point.Y, 2);
  text += ' ';
}

}  // namespace

// Commands

TovPathCommand TovPathCommand::CreateMoveTo(TPointF point) {
  return {TovPathCommandKind::MoveTo, {point}};
}

TovPathCommand TovPathCommand::CreateLineTo(TPointF point) {
  return {TovPathCommandKind::LineTo, {point}};
}

TovPathCommand TovPathCommand::CreateClosePath(TPointF point) {
  // A close carries the point it returns to; ClosePath finds that point.
  return {TovPathCommandKind::Close, {point}};
}

TovPathCommand TovPathCommand::CreateCurveTo(TPointF controlPoint1, TPointF controlPoint2,
                                             TPointF endPoint) {
  return {TovPathCommandKind::CurveTo, {controlPoint1, controlPoint2, endPoint}};
}

TovPathCommand TovPathCommand::CreateQuadraticCurve(TPointF controlPoint, TPointF endPoint) {
  return {TovPathCommandKind::QuadraticCurve, {controlPoint, endPoint}};
}

TovPathCommand TovPathCommand::CreateArc(const TRectF& rect, float startAngle, float sweepAngle) {
  // The rectangle is kept as its top-left and bottom-right corners in Points, so Translate, Scale
  // and FitInto move it like any other points while the angles stay as given.
  return {TovPathCommandKind::Arc,
          {{rect.Left, rect.Top}, {rect.Right, rect.Bottom}},
          startAngle,
          sweepAngle};
}

// How many entries of Points a command uses; Translate, Scale, BoundsRect, LastPoint and FitInto
// touch only these.
int TovPathCommand::PointCount() const noexcept {
  switch (Kind) {
    case TovPathCommandKind::CurveTo:
      return 3;
    case TovPathCommandKind::QuadraticCurve:
    case TovPathCommandKind::Arc:
      return 2;
    default:
      return 1;
  }
}

// Where the command begins: a move or close at its own point, an arc at the ellipse point of its
// start angle, and every other kind at the point where the previous command ended.
TPointF TovPathCommand::FirstPoint(TPointF previousPoint) const noexcept {
  switch (Kind) {
    case TovPathCommandKind::MoveTo:
    case TovPathCommandKind::Close:
      return Points[0];
    case TovPathCommandKind::Arc:
      return EllipsePoint(ArcRect(), ArcStartAngle);
    default:
      return previousPoint;
  }
}

// An arc ends at the ellipse point of start plus sweep; every other kind ends at its last used
// point, such as a curve's end point in Points[2].
TPointF TovPathCommand::LastPoint() const noexcept {
  if (Kind == TovPathCommandKind::Arc)
    return EllipsePoint(ArcRect(), ArcStartAngle + ArcSweepAngle);
  return Points[PointCount() - 1];
}

// A move contributes a default rectangle, an arc only the span of its start and end points, and
// the other kinds the span of the start point and every used point, control points included.
TRectF TovPathCommand::BoundsRect(TPointF firstPoint) const noexcept {
  switch (Kind) {
    case TovPathCommandKind::MoveTo:
      return {};
    case TovPathCommandKind::Arc:
      return Spanned(FirstPoint(firstPoint), LastPoint());
    default: {
      TRectF rect = Spanned(firstPoint, Points[0]);
      for (int i = 1; i < PointCount(); ++i) rect = Holding(rect, Points[i]);
      return rect;
    }
  }
}

// For an arc this shifts both corners of its rectangle and leaves the angles unchanged.
void TovPathCommand::Translate(TPointF offset) noexcept {
  for (int i = 0; i < PointCount(); ++i) Points[i] = Add(Points[i], offset);
}

void TovPathCommand::Scale(TPointF factor) noexcept {
  for (int i = 0; i < PointCount(); ++i)
    Points[i] = {Points[i].X * factor.X, Points[i].Y * factor.Y};
}

// The path

const TovPathCommand& TovPath::Commands(int32_t index) const {
  // An index outside 0 to Count() - 1 raises the run time's list index error before the vector is
  // read.
  if (index < 0 || index >= Count()) rtl::RaiseListIndexError(index);
  return FData[static_cast<size_t>(index)];
}

TovPath& TovPath::AddCommand(const TovPathCommand& command) {
  // A line or curve needs a start, so one appended to an empty path is preceded by a move to a
  // default point, which is reported by its own Changed. A handler of that change may destroy the
  // path, and if it has, the command is not appended.
  const bool open = command.Kind == TovPathCommandKind::LineTo ||
                    command.Kind == TovPathCommandKind::CurveTo ||
                    command.Kind == TovPathCommandKind::QuadraticCurve;
  if (FData.empty() && open) {
    FData.push_back(TovPathCommand::CreateMoveTo({}));
    TLivenessGuard alive(FLiveness);
    Changed();
    if (!alive.Alive()) return *this;
  }
  FData.push_back(command);
  Changed();
  return *this;
}

TovPath& TovPath::MoveTo(TPointF point) {
  return AddCommand(TovPathCommand::CreateMoveTo(point));
}

// The relative forms add their vector to LastPoint and then call the absolute form.
TovPath& TovPath::MoveToRel(TPointF vector) {
  return MoveTo(Add(LastPoint(), vector));
}

TovPath& TovPath::LineTo(TPointF point) {
  return AddCommand(TovPathCommand::CreateLineTo(point));
}

TovPath& TovPath::LineToRel(TPointF vector) {
  return LineTo(Add(LastPoint(), vector));
}

TovPath& TovPath::HLineTo(float x) {
  return LineTo(x, LastPoint().Y);
}

// From (2,3), HLineToRel(5) becomes HLineTo(7) and then LineTo(7,3), keeping the current Y.
TovPath& TovPath::HLineToRel(float dx) {
  return HLineTo(LastPoint().X + dx);
}

TovPath& TovPath::VLineTo(float y) {
  return LineTo(LastPoint().X, y);
}

TovPath& TovPath::VLineToRel(float dy) {
  return VLineTo(LastPoint().Y + dy);
}

TovPath& TovPath::AddCurve(TPointF controlPoint1, TPointF controlPoint2, TPointF endPoint) {
  return AddCommand(TovPathCommand::CreateCurveTo(controlPoint1, controlPoint2, endPoint));
}

TovPath& TovPath::AddCurveRel(TPointF controlPoint1, TPointF controlPoint2, TPointF endPoint) {
  const TPointF from = LastPoint();
  return AddCurve(Add(from, controlPoint1), Add(from, controlPoint2), Add(from, endPoint));
}

TovPath& TovPath::AddSmoothCurve(TPointF controlPoint2, TPointF endPoint) {
  // The first control point defaults to the current point. After a cubic curve it is that curve's
  // second control point reflected through its end, and a line to the current point is appended
  // before the new curve; the guard stops if a handler of that line destroyed the path.
  TPointF controlPoint1 = LastPoint();
  if (!FData.empty() && FData.back().Kind == TovPathCommandKind::CurveTo) {
    const TovPathCommand& previous = FData.back();
    controlPoint1 = Reflect(previous.CurveControlPoint2(), previous.CurveEndPoint());
    TLivenessGuard alive(FLiveness);
    LineTo(LastPoint());
    if (!alive.Alive()) return *this;
  }
  return AddCurve(controlPoint1, controlPoint2, endPoint);
}

TovPath& TovPath::AddSmoothCurveRel(TPointF controlPoint2, TPointF endPoint) {
  const TPointF from = LastPoint();
  return AddSmoothCurve(Add(from, controlPoint2), Add(from, endPoint));
}

TovPath& TovPath::AddQuadraticCurve(TPointF controlPoint, TPointF endPoint) {
  return AddCommand(TovPathCommand::CreateQuadraticCurve(controlPoint, endPoint));
}

TovPath& TovPath::AddQuadraticCurveRel(TPointF controlPoint, TPointF endPoint) {
  const TPointF from = LastPoint();
  return AddQuadraticCurve(Add(from, controlPoint), Add(from, endPoint));
}

TovPath& TovPath::AddSmoothQuadraticCurve(TPointF endPoint) {
  TPointF controlPoint = LastPoint();
  // After a quadratic curve the control point is the previous one reflected through that curve's
  // end; otherwise it is the current point. Unlike the cubic form, nothing else is appended.
  if (!FData.empty() && FData.back().Kind == TovPathCommandKind::QuadraticCurve)
    controlPoint = Reflect(FData.back().QCurveControlPoint(), FData.back().QCurveEndPoint());
  return AddQuadraticCurve(controlPoint, endPoint);
}

TovPath& TovPath::AddSmoothQuadraticCurveRel(TPointF endPoint) {
  return AddSmoothQuadraticCurve(Add(LastPoint(), endPoint));
}

TovPath& TovPath::AddArc(const TRectF& rect, float startAngle, float sweepAngle) {
  return AddCommand(TovPathCommand::CreateArc(rect, startAngle, sweepAngle));
}

TovPath& TovPath::AddEllipticalArcRel(TSizeF radius, float xAxisRotation, bool largeArc, bool sweep,
                                      TPointF endPoint) {
  // Only the end point is made absolute from LastPoint; the radii, rotation and flags pass through
  // unchanged.
  return AddEllipticalArc(radius, xAxisRotation, largeArc, sweep, Add(LastPoint(), endPoint));
}

TovPath& TovPath::AddPath(const TovPath& path) {
  // A copy: the path may be this one, and it grows meanwhile.
  const std::vector<TovPathCommand> commands = path.FData;
  // All copied commands are appended within one batch, and each goes through AddCommand like any
  // other append.
  InBatch([&](const TLivenessGuard&) {
    for (const TovPathCommand& command : commands) AddCommand(command);
  });
  return *this;
}

TovPath& TovPath::ClosePath() {
  // An empty path gets no close.
  if (FData.empty()) return *this;
  // After a close, the current point is the start it returned to, so a second
  // close returns there again.
  TPointF start;
  // The scan goes backwards to the latest move or close. Example: M(1,1) L(5,1) L(5,5) Z closes to
  // (1,1). With neither before it, start stays a default point.
  for (auto command = FData.rbegin(); command != FData.rend(); ++command) {
    if (command->Kind == TovPathCommandKind::MoveTo || command->Kind == TovPathCommandKind::Close) {
      start = command->Points[0];
      break;
    }
  }
  return AddCommand(TovPathCommand::CreateClosePath(start));
}

void TovPath::Clear() {
  // Changed is reported even when the path was already empty.
  FData.clear();
  Changed();
}

// Moves every used point without reporting Changed.
void TovPath::Translate(TPointF offset) {
  for (TovPathCommand& command : FData) command.Translate(offset);
}

void TovPath::FitInto(const TRectF& bounds) {
  const TRectF frame = CalculateFrame();
  // An axis without extent keeps its scale, where a division would give an
  // infinity or NaN at every point.
  const double width = frame.Width(), height = frame.Height();
  // Example: frame (0,0,10,5) fitted into bounds (100,100,120,110) gives sx = 2 and sy = 2, so
  // (10,5) maps to (120,110). The arithmetic is done in double and narrowed per coordinate; arc
  // angles are not touched, and no Changed is reported.
  const double sx = width != 0 ? bounds.Width() / width : 1;
  const double sy = height != 0 ? bounds.Height() / height : 1;
  for (TovPathCommand& command : FData)
    for (int i = 0; i < command.PointCount(); ++i) {
      TPointF& p = command.Points[i];
      p = {NarrowToSingle((static_cast<double>(p.X) - frame.Left) * sx + bounds.Left),
           NarrowToSingle((static_cast<double>(p.Y) - frame.Top) * sy + bounds.Top)};
    }
}

TRectF TovPath::CalculateFrame() const {
  // An empty path has a default frame.
  if (FData.empty()) return {};
  TPointF previous;
  TRectF frame;
  bool first = true;
  for (const TovPathCommand& command : FData) {
    // previous starts as a default point and then carries each command's LastPoint, since most
    // kinds begin where the one before ended.
    const TRectF bounds = command.BoundsRect(previous);
    if (first) {
      // The first command's bounds seed the frame, even a move's default rectangle; later ones
      // widen it with both of their corners.
      frame = Spanned({bounds.Left, bounds.Top}, {bounds.Right, bounds.Bottom});
      first = false;
    } else {
      frame = Holding(Holding(frame, {bounds.Left, bounds.Top}), {bounds.Right, bounds.Bottom});
    }
    previous = command.LastPoint();
  }
  return frame;
}

TovPathCommand TovPath::FirstCommand() const noexcept {
  // Both return a copy, and a default command when the path is empty.
  return FData.empty() ? TovPathCommand() : FData.front();
}

TovPathCommand TovPath::LastCommand() const noexcept {
  return FData.empty() ? TovPathCommand() : FData.back();
}

std::string TovPath::ToString() const {
  std::string text;
  // A capacity hint only; the text may grow past it.
  text.reserve(1000);
  const TovPathCommand* previous = nullptr;
  for (const TovPathCommand& command : FData) {
    // A letter is written only when the kind differs from the command before, so consecutive lines
    // share one L followed by all their points. Moves and closes always write their letter, and an
    // arc writes its letter but no numbers.
    const bool kindChanged = !previous || previous->Kind != command.Kind;
    switch (command.Kind) {
      case TovPathCommandKind::MoveTo:
        text += 'M';
        AppendPoint(text, command.MovePoint());
        break;
      case TovPathCommandKind::LineTo:
        if (kindChanged) text += 'L';
        AppendPoint(text, command.LinePoint());
        break;
      case TovPathCommandKind::Close:
        text += "Z ";
        break;
      case TovPathCommandKind::CurveTo:
        if (kindChanged) text += 'C';
        for (int i = 0; i < 3; ++i) AppendPoint(text, command.Points[i]);
        break;
      case TovPathCommandKind::QuadraticCurve:
        if (kindChanged) text += 'Q';
        for (int i = 0; i < 2; ++i) AppendPoint(text, command.Points[i]);
        break;
      case TovPathCommandKind::Arc:
        if (kindChanged) text += 'A';
        break;
    }
    previous = &command;
  }
  return text;
}

void TovPath::AssignTo(TPersistent* dest) const {
  auto* path = dynamic_cast<TovPath*>(dest);
  if (!path) {
    TovPersistent::AssignTo(dest);
    return;
  }
  std::vector<TovPathCommand> commands = FData;  // the destination may be this path
  // The destination is cleared, which reports its Changed, and then takes the copied commands, all
  // within one batch of the destination.
  path->InBatch([&](const TLivenessGuard&) {
    path->Clear();
    path->FData = std::move(commands);
  });
}

}  // namespace ovr
