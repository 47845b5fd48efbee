/*
 * Builds 3×3 transforms of 2-D points in row-vector form: a point (x, y, 1) multiplies the matrix
 * from the left, so translation sits in the third row. For matrices whose third column is 0, 0, 1,
 * a * b maps by a first and then by b.
 */
#include "foundation/geometry.h"

#include <cmath>

namespace ovr {

TMatrix TMatrix::CreateTranslation(float dx, float dy) {
  TMatrix m;
  m.m31 = dx;
  m.m32 = dy;
  return m;
}

TMatrix TMatrix::CreateRotation(float angle) {
  TMatrix m;
  // The angle is in radians. (1, 0) maps to (cos, sin), so π/2 turns it to (0, 1).
  const float c = std::cos(angle), s = std::sin(angle);
  m.m11 = c;
  m.m12 = s;
  m.m21 = -s;
  m.m22 = c;
  return m;
}

TMatrix TMatrix::CreateScaling(float sx, float sy) {
  TMatrix m;
  m.m11 = sx;
  m.m22 = sy;
  return m;
}

TPointF TMatrix::Map(TPointF p) const {
  return {p.X * m11 + p.Y * m21 + m31, p.X * m12 + p.Y * m22 + m32};
}

TMatrix operator*(const TMatrix& a, const TMatrix& b) {
  TMatrix r;
  r.m11 = a.m11 * b.m11 + a.m12 * b.m21 + a.m13 * b.m31;
  r.m12 = a.m11 * b.m12 + a.m12 * b.m22 + a.m13 * b.m32;
  r.m13 = a.m11 * b.m13 + a.m12 * b.m23 + a.m13 * b.m33;
  r.m21 = a.m21 * b.m11 + a.m22 * b.m21 + a.m23 * b.m31;
  r.m22 = a.m21 * b.m12 + a.m22 * b.m22 + a.m23 * b.m32;
  r.m23 = a.m21 * b.m13 + a.m22 * b.m23 + a.m23 * b.m33;
  r.m31 = a.m31 * b.m11 + a.m32 * b.m21 + a.m33 * b.m31;
  r.m32 = a.m31 * b.m12 + a.m32 * b.m22 + a.m33 * b.m32;
  r.m33 = a.m31 * b.m13 + a.m32 * b.m23 + a.m33 * b.m33;
  return r;
}

}  // namespace ovr
