// Number, length, angle, view-box and hex-colour texts of SVG input. One
// strict, locale-free grammar for every number the SVG reader reads; the
// `Try...` functions write their out value only when they succeed.
#pragma once

#include <string_view>

#include "foundation/types.h"

namespace ovr {

/// A plain number narrowed to single; raises EConvertError "'%s' is not a valid
/// floating point value" for any other text, the empty text and a finite
/// value beyond the single range.
float ParseFloat(std::string_view text);

/// A plain number that never fails on its range: beyond the single range it
/// is clamped to the largest single of its sign. False for any other text.
bool TryReadNumber(std::string_view text, float& value);

/// A number followed by "%" (blanks around it trimmed), as its fraction:
/// 50% gives 0.5. Clamped beyond the single range as `TryReadNumber`.
bool TryReadPercent(std::string_view text, float& value);

/// A number, or a number followed by "px" or "cm" (taken unchanged), or a
/// number written with its leading zero left out (".5", "-.5").
bool TryParseLength(std::string_view text, float& value);

/// A number of degrees, or a number followed by "deg", "grad" or "rad".
bool TryParseAngle(std::string_view text, float& value);

/// Four lengths separated by blanks: (x, y, x + width, y + height).
bool TryParseViewBox(std::string_view text, TRectF& rect);

/// "#" with 3, 6 or 8 hex digits (other lengths are read as a hex number).
/// False for a text without "#"; raises EConvertError "'%s' is not a valid
/// integer value" (quoting the "$" text) for a "#" text that is not hex.
bool TryParseHexColor(std::string_view text, TAlphaColor& color);

}  // namespace ovr
