// Transform lists of SVG input ("translate(10) rotate(45 5 5) matrix(...)")
// as the steps and the matrix of a TovVectorTransform. Only text and
// arithmetic: where a list came from, and what an error costs, is the
// reader's business.
#pragma once

#include <string_view>
#include <vector>

#include "foundation/types.h"
#include "vectorimage/vector_image.h"

namespace ovr {

/// Fills `transform` from a transform list: translate, scale, rotate (also
/// about a point), their x and y forms, matrix, skewX and skewY, in any
/// letter case, each applied right to left as SVG does. Operands follow path
/// data's number grammar (".5.5" and "12-5" are two numbers each); an angle
/// may carry "deg", "grad" or "rad". A matrix or a skew becomes the
/// translate, rotate, scale, rotate steps that a VectorDrawable group holds.
/// False when the list is in error, which SVG ignores whole: a function it
/// does not know, operands missing, extra, unreadable or beyond the single
/// range, a stray comma, or a value or the product that is not finite.
bool TryReadTransformList(std::string_view text, TovVectorTransform& transform);
/// As above, but a list that makes more than `maxSteps` steps stops there,
/// having kept at most a few more: false with `tooManySteps` set.
bool TryReadTransformList(std::string_view text, TovVectorTransform& transform, size_t maxSteps,
                          bool& tooManySteps);

/// Only the matrix of a transform list, its steps never made (a list of any
/// length takes no memory beyond its text); false as above.
bool TryReadTransformMatrix(std::string_view text, TMatrix& matrix);

/// Reads six numbers (blanks and commas between them, more are ignored) into
/// m11, m12, m21, m22, m31, m32; false for a missing or unreadable one.
bool TryParseMatrix(std::string_view text, TMatrix& matrix);

/// An affine map as the steps a group can hold: translate, rotate, scale,
/// rotate, which applied right to left give the map. Every 2 x 2 linear map
/// is a rotation, a scale and a rotation (its singular value decomposition);
/// a reflection comes out as a negative scale. Steps that change nothing are
/// left out.
std::vector<TovVectorTransformStep> AffineSteps(const TMatrix& matrix);

}  // namespace ovr
