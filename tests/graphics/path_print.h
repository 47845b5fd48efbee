// Path commands as test failures show them.
#pragma once

#include <ostream>

#include "graphics/canvas_types.h"

namespace ovr {

// Writes the kind's name, then in brackets each point as "x y" with ", " between points; an arc
// adds its start and sweep angles, so a line shows as LineTo(3 4).
inline void PrintTo(const TovPathCommand& command, std::ostream* out) {
  // Indexed by the kind's integer value, so this order must follow the kinds' order.
  static const char* const kKinds[] = {"MoveTo",  "LineTo",         "Close",
                                       "CurveTo", "QuadraticCurve", "Arc"};
  *out << kKinds[static_cast<int>(command.Kind)] << "(";
  for (int i = 0; i < command.PointCount(); ++i)
    *out << (i ? ", " : "") << command.Points[i].X << " " << command.Points[i].Y;
  if (command.Kind == TovPathCommandKind::Arc)
    *out << ", " << command.ArcStartAngle << ", " << command.ArcSweepAngle;
  *out << ")";
}

}  // namespace ovr
