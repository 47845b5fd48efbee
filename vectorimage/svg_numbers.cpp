/*
 * Parses SVG numbers, lengths, angles, view boxes and hex colours on top of ScanNumber. The strict
 * readers narrow to single and fail outside its range, TryReadNumber clamps instead, and
 * ParseFloat and TryParseHexColor raise on bad input rather than return false.
 */
#include "vectorimage/svg_numbers.h"

#include <limits>
#include <string>

#include "foundation/numbers.h"
#include "foundation/strings.h"

namespace ovr {
namespace {

// The number grammar, narrowed to single; a finite value beyond the single
// range fails like any other text that is not a number.
bool TryNumber(std::string_view text, float& value) {
  double wide = 0;
  float narrow = 0;
  if (ScanNumber(text, wide) != TNumberScan::Ok || !TryNarrowToSingle(wide, narrow)) return false;
  value = narrow;
  return true;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool TryNumberBeforeSuffix(std::string_view text, std::string_view suffix, float& value) {
  return EndsWith(text, suffix) &&
         TryNumber(Trim(text.substr(0, text.size() - suffix.size())), value);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

float ParseFloat(std::string_view text) {
  float value = 0;
  if (!TryNumber(text, value)) rtl::RaiseInvalidFloat(text);
  return value;
}

bool TryReadNumber(std::string_view text, float& value) {
  double wide = 0;
  if (ScanNumber(text, wide) != TNumberScan::Ok) return false;
  float narrow = 0;
  // Unlike TryNumber, a finite value out of range is kept at the float extreme of its sign: 1e300
  // reads as the largest float.
  if (!TryNarrowToSingle(wide, narrow))
    narrow = wide < 0 ? -std::numeric_limits<float>::max() : std::numeric_limits<float>::max();
  value = narrow;
  return true;
}

bool TryReadPercent(std::string_view text, float& value) {
  text = Trim(text);
  float percent = 0;
  if (!text.ends_with('%') || !TryReadNumber(Trim(text.substr(0, text.size() - 1)), percent))
    return false;
  // Divided in double: " 12.5 % " gives 0.125 after both trims.
  value = static_cast<float>(static_cast<double>(percent) / 100);
  return true;
}

bool TryParseLength(std::string_view text, float& value) {
  if (TryNumber(text, value)) return true;
  // The two-letter unit is stripped and the number kept as written, so "12px" reads as 12.
  if (EndsWith(text, "px") || EndsWith(text, "cm"))
    return TryNumberBeforeSuffix(text, text.substr(text.size() - 2), value);
  // Reached only when the text as written failed: ".5" is retried as "0.5", and "-.5" as "-0.5".
  if (text.starts_with(".")) return TryNumber("0" + std::string(text), value);
  if (text.starts_with("-.")) return TryNumber("-0" + std::string(text.substr(1)), value);
  return false;
}

bool TryParseAngle(std::string_view text, float& value) {
  if (TryNumber(text, value)) return true;
  float number = 0;
  if (TryNumberBeforeSuffix(text, "deg", number)) {
    value = number;
    return true;
  }
  // "grad" before "rad": every "grad" text also ends with "rad".
  if (TryNumberBeforeSuffix(text, "grad", number)) {
    // A turn is 400 grads: "100grad" reads as 90.
    value = static_cast<float>(static_cast<long double>(number) * 360 / 400);
    return true;
  }
  if (TryNumberBeforeSuffix(text, "rad", number)) {
    // Degrees per radian, 180 over pi: "1rad" reads as about 57.3, and a product past the float
    // range fails.
    const long double degrees = static_cast<long double>(number) * 57.29577951308232L;
    float narrow = 0;
    if (!TryNarrowToSingle(static_cast<double>(degrees), narrow)) return false;
    value = narrow;
    return true;
  }
  return false;
}

bool TryParseViewBox(std::string_view text, TRectF& rect) {
  // Blanks, commas, or both part the four numbers.
  const auto pieces = SplitNonEmpty(text, " ,\t\r\n", 5);
  if (pieces.size() != 4) return false;
  float v[4];
  for (int i = 0; i < 4; ++i)
    if (!TryParseLength(pieces[i], v[i])) return false;
  // Width and height become the far edges: "0 0 24 24" gives left 0, top 0, right 24, bottom 24.
  rect = {v[0], v[1], v[0] + v[2], v[1] + v[3]};
  return true;
}

bool TryParseHexColor(std::string_view text, TAlphaColor& color) {
  if (!text.starts_with("#")) return false;
  const std::string_view h = text.substr(1);
  std::string hex;
  // Six digits gain opaque alpha, so "#336699" reads as 0xFF336699; three digits are doubled
  // first, so "#abc" reads as 0xFFAABBCC.
  if (h.size() == 6) {
    hex = "$FF" + std::string(h);
  } else if (h.size() == 3) {
    hex = "$FF";
    for (char c : h) hex.append(2, c);
  } else {
    // Any other length is taken as it is, so eight digits are already AARRGGBB and four digits
    // read as a plain number.
    hex = "$" + std::string(h);
  }
  const std::string_view digits = std::string_view(hex).substr(1);
  // No digits, or more than eight, cannot fit 32 bits and raise, as does a non-hex digit below;
  // false comes back only for a text without "#".
  if (digits.empty() || digits.size() > 8) rtl::RaiseInvalidInteger(hex);
  uint32_t value = 0;
  for (char c : digits) {
    const int d = HexDigit(c);
    if (d < 0) rtl::RaiseInvalidInteger(hex);
    value = value << 4 | static_cast<uint32_t>(d);
  }
  color = value;
  return true;
}

}  // namespace ovr
