#include <cmath>

#include "graphics/canvas.h"

namespace ovr {

bool IsCornerRounded(TovCorner corner, TovCorners corners, float radiusX, float radiusY) noexcept {
  // A radius this small rounds nothing visible, and an arc of it would be degenerate.
  constexpr float kZeroRadius = 0.0001f;
  return corners.Contains(corner) && !(std::fabs(radiusX) <= kZeroRadius) &&
         !(std::fabs(radiusY) <= kZeroRadius);
}

void BuildRoundRectPath(TovPath& path, const TRectF& rect, float radiusX, float radiusY,
                        TovCorners corners) {
  const float rx = radiusX, ry = radiusY;
  const float w = rect.Width(), h = rect.Height();
  const auto rounded = [&](TovCorner corner) {
    return IsCornerRounded(corner, corners, radiusX, radiusY);
  };
  // Built relative to the top-left corner, down the left side first, then
  // moved into place. Radii are not limited to half the sides.
  path.Clear();
  if (rounded(TovCorner::TopLeft)) {
    path.MoveTo(rx, 0);
    path.AddArc({0, 0, 2 * rx, 2 * ry}, 90, 90);
  } else {
    path.MoveTo(0, 0);
  }
  if (rounded(TovCorner::BottomLeft)) {
    path.LineTo(0, h - ry);
    path.AddArc({0, h - 2 * ry, 2 * rx, h}, 180, 90);
  } else {
    path.LineTo(0, h);
  }
  if (rounded(TovCorner::BottomRight)) {
    path.LineTo(w - rx, h);
    path.AddArc({w - 2 * rx, h - 2 * ry, w, h}, 270, 90);
  } else {
    path.LineTo(w, h);
  }
  if (rounded(TovCorner::TopRight)) {
    path.LineTo(w, ry);
    path.AddArc({w - 2 * rx, 0, w, 2 * ry}, 0, 90);
  } else {
    path.LineTo(w, 0);
  }
  path.Translate({rect.Left, rect.Top});
  // The closing segment runs along the top edge back to the start.
  path.ClosePath();
}

}  // namespace ovr
