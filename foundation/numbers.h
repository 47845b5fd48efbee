// The one locale-free number module: every number the system reads or writes as
// text goes through here, so no output depends on the process locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ovr {

/// Outcome of scanning a number text.
enum class TNumberScan {
  NotANumber,  ///< the text does not follow the number grammar
  Ok,          ///< the value was read
  Overflow,    ///< a number text whose finite value is beyond the double range
};

/// Strict number scanner. The whole text must be: blanks (U+0020 only), an
/// optional sign, digits with an optional "." and fraction (at least one digit
/// in all), an optional exponent, blanks. "NAN", "INF", "+INF" and "-INF" in any
/// letter case, without blanks, give a not-a-number or an infinity.
/// A value below the double range reads as zero.
TNumberScan ScanNumber(std::string_view text, double& value) noexcept;

/// Strict 32-bit integer scanner: an optional sign and decimal digits, nothing
/// else (no blanks, no hex prefix), with a value inside the 32-bit range.
/// False, and `value` untouched, for any other text.
bool ScanInteger32(std::string_view text, int32_t& value) noexcept;

/// Narrows a double to single precision, to the nearest single; false for a
/// finite value that no finite single is nearest to (such a conversion is
/// undefined in C++). A value just beyond the largest single that rounds to it
/// is that single, as a C library reads its text. NaN and infinities pass.
bool TryNarrowToSingle(double value, float& result) noexcept;

/// Narrows a double to single as the hardware's conversion would, defined for
/// every value: beyond the single range the infinity of its sign.
float NarrowToSingle(double value) noexcept;

/// Fixed notation with exactly `decimals` decimals, "." as separator; exact
/// ties round away from zero. "NaN", "INF" and "-INF" for the special values.
std::string FormatFixed(long double value, int decimals);

/// General notation with at most `precision` significant digits, trailing zeros
/// and a bare "." dropped; scientific ("1.5E-7", "1E20") when the decimal
/// exponent is below -5 or at least `precision`. Exact ties round away from zero.
std::string FormatGeneral(long double value, int precision);

/// Scientific notation with exactly `precision` significant digits and an
/// exponent of at least three digits ("1.25E-001"); exact ties round away
/// from zero, as the other forms do. "NaN", "INF" and "-INF" for the special
/// values.
std::string FormatScientific(long double value, int precision);

/// `FormatFixed` appended to `out`, without a text of its own.
void AppendFixed(std::string& out, long double value, int decimals);

/// `FormatGeneral` appended to `out`, without a text of its own.
void AppendGeneral(std::string& out, long double value, int precision);

/// The writer's "0.###" form: at most three decimals, trailing zeros dropped, no
/// minus sign on a value that rounds to zero.
std::string FormatPattern3(float value);

/// The 15-significant-digit form of a single widened to double ("V").
std::string FormatSignificant15(double value);

/// A JSON number: 17 significant digits, ".0" appended to a whole number;
/// a negative zero keeps its sign ("-0.0").
std::string FormatJsonNumber(double value);

/// Rounds to the nearest integer, halves to even. NaN gives 0; values beyond the
/// 64-bit range saturate.
int64_t RoundHalfEven(long double value) noexcept;

/// Drops the fraction. NaN gives 0; values beyond the 64-bit range saturate.
int64_t Trunc(long double value) noexcept;

/// Rounds half to even and clamps into 0..255; NaN gives 0.
uint8_t RoundToByte(long double value) noexcept;

/// Single equality of the settings objects: the values differ by at most 1.4E-45.
bool SameSingle(float a, float b) noexcept;

/// The run time's default tolerance: |a - b| <= max(min(|a|, |b|) * 0.0001, 0.0001).
bool SameValue(float a, float b) noexcept;

/// Relative equality of computed sizes: |a - b| <= 1.25E-6 * max(|a|, |b|),
/// worked out in double so that no product underflows. Two zeros (and two
/// infinities of one sign) are equal; a NaN equals nothing.
bool SameRelative(float a, float b) noexcept;

}  // namespace ovr
