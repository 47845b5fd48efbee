// The run time's geometry records: points, sizes, rectangles and the affine
// matrix, in single precision and in 32-bit integers.
#pragma once

#include <cstdint>

namespace ovr {

struct TPointF {
  float X = 0;
  float Y = 0;
  friend bool operator==(const TPointF&, const TPointF&) = default;
};

/// `cx` is the width, `cy` the height; the accessors read either spelling.
struct TSizeF {
  float cx = 0;
  float cy = 0;
  float Width() const { return cx; }
  float Height() const { return cy; }
  friend bool operator==(const TSizeF&, const TSizeF&) = default;
};

struct TRectF {
  float Left = 0;
  float Top = 0;
  float Right = 0;
  float Bottom = 0;
  float Width() const { return Right - Left; }
  float Height() const { return Bottom - Top; }
  friend bool operator==(const TRectF&, const TRectF&) = default;
};

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
  int32_t cx = 0;
  int32_t cy = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  friend bool operator==(const TRect&, const TRect&) = default;
};

/// A 3x3 affine matrix for points as row vectors: (x, y) maps to
/// (x*m11 + y*m21 + m31, x*m12 + y*m22 + m32). A * B maps by A first, then B.
struct TMatrix {
  float m11 = 1, m12 = 0, m13 = 0;
  float m21 = 0, m22 = 1, m23 = 0;
  float m31 = 0, m32 = 0, m33 = 1;

  static TMatrix Identity() { return {}; }
  static TMatrix CreateTranslation(float dx, float dy);
  /// `angle` in radians.
  static TMatrix CreateRotation(float angle);
  static TMatrix CreateScaling(float sx, float sy);
  TPointF Map(TPointF point) const;
  friend TMatrix operator*(const TMatrix& a, const TMatrix& b);
  friend bool operator==(const TMatrix&, const TMatrix&) = default;
};

}  // namespace ovr
