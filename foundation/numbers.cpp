#include "foundation/numbers.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace ovr {
namespace {

bool EqualsIgnoreCase(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != b[i]) return false;
  }
  return true;
}

bool IsDigit(char c) noexcept {
  return c >= '0' && c <= '9';
}

const char* SpecialText(long double value) noexcept {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  return nullptr;
}

// For a number text (no sign) that is out of every floating range: whether
// its magnitude is below 1, judged from the first significant digit and the
// exponent.
bool DecimalExponentIsNegative(const char* first, const char* last) noexcept {
  const char* e = std::find_if(first, last, [](char c) { return c == 'e' || c == 'E'; });
  long long intDigits = 0, fractionZeros = 0;
  bool significant = false, inFraction = false;
  for (const char* c = first; c != e; ++c) {
    if (*c == '.') {
      inFraction = true;
    } else if (!inFraction) {
      if (significant || *c != '0') significant = true, ++intDigits;
    } else if (!significant) {
      if (*c == '0')
        ++fractionZeros;
      else
        significant = true;
    }
  }
  if (!significant) return true;  // all zeros
  const long long position = intDigits > 0 ? intDigits - 1 : -(fractionZeros + 1);
  long long exponent = 0;
  if (e != last) {
    const char* p = e + 1;
    bool negative = false;
    if (p != last && (*p == '+' || *p == '-')) negative = *p++ == '-';
    for (; p != last; ++p) exponent = std::min(exponent * 10 + (*p - '0'), 1000000000000LL);
    if (negative) exponent = -exponent;
  }
  return position + exponent < 0;
}

// Rounds the decimal digits digits[0, count) (no sign, no point) to their
// first `keep` digits, half away from zero. Returns true when the carry ran out
// of the front ("999" became "1000"), in which case there is one digit more:
// `digits` must have room for count + 1 characters.
bool RoundDigits(char* digits, size_t& count, size_t keep) noexcept {
  if (keep >= count) return false;
  const bool up = digits[keep] >= '5';
  count = keep;
  if (!up) return false;
  for (size_t i = keep; i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  std::memmove(digits + 1, digits, count);
  digits[0] = '1';
  ++count;
  return true;
}

// Extra digits asked of to_chars beyond the ones kept, so that the rounding of
// the kept digits sees the value's own digits and not to_chars' rounding.
constexpr int kGuardDigits = 30;

// Powers of ten that a double holds exactly.
constexpr int kExactPowersOf10 = 23;
constexpr double kPowersOf10[kExactPowersOf10] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Appends the fixed text of units / 10^decimals; no minus sign for zero units.
void AppendFixedUnits(std::string& out, uint64_t units, int decimals, bool negative) {
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, units);
  (void)ec;
  const size_t count = static_cast<size_t>(end - digits);
  const size_t width = static_cast<size_t>(decimals);
  if (negative && units != 0) out += '-';
  if (count <= width) {
    out += '0';
    if (width > 0) out += '.';
    out.append(width - count, '0');
    out.append(digits, count);
    return;
  }
  out.append(digits, count - width);
  if (width > 0) {
    out += '.';
    out.append(digits + count - width, width);
  }
}

// The usual number, up to 15 digits and a small exponent, without the
// general conversion: its digits as an integer and the power of ten are
// both exact doubles, so one multiplication or division rounds as the
// conversion does. [first, last) follows the grammar, without a sign.
bool TryScanShortNumber(const char* first, const char* last, double& value) noexcept {
  uint64_t digits = 0;
  int significant = 0;
  int scale = 0;
  bool fraction = false;
  const char* c = first;
  for (; c != last && *c != 'e' && *c != 'E'; ++c) {
    if (*c == '.') {
      fraction = true;
      continue;
    }
    if (digits != 0 || *c != '0') ++significant;
    if (significant > 15) return false;
    digits = digits * 10 + static_cast<uint64_t>(*c - '0');
    if (fraction) --scale;
  }
  if (c != last) {
    ++c;
    bool negativeExponent = false;
    if (*c == '+' || *c == '-') negativeExponent = *c++ == '-';
    int exponent = 0;
    for (; c != last; ++c) {
      exponent = exponent * 10 + (*c - '0');
      if (exponent > 1000) return false;
    }
    scale += negativeExponent ? -exponent : exponent;
  }
  if (scale < -22 || scale > 22) return false;
  const auto whole = static_cast<double>(digits);
  value = scale < 0 ? whole / kPowersOf10[-scale] : whole * kPowersOf10[scale];
  return true;
}

// The exact road below works on a long double's own bits: every finite
// value is m × 2^e with a 64-bit m.
static_assert(std::numeric_limits<long double>::digits <= 64);

constexpr uint64_t kPowers10[20] = {1ull,
                                    10ull,
                                    100ull,
                                    1000ull,
                                    10000ull,
                                    100000ull,
                                    1000000ull,
                                    10000000ull,
                                    100000000ull,
                                    1000000000ull,
                                    10000000000ull,
                                    100000000000ull,
                                    1000000000000ull,
                                    10000000000000ull,
                                    100000000000000ull,
                                    1000000000000000ull,
                                    10000000000000000ull,
                                    100000000000000000ull,
                                    1000000000000000000ull,
                                    10000000000000000000ull};

using TWide = unsigned __int128;

// A positive finite magnitude times 10^scale, 0 <= scale < 20, exactly: the
// product of the 64-bit mantissa and the power fits 128 bits, and the binary
// exponent only shifts it. False where the exponent leaves no fraction to
// shift out or more than 128 bits of it; the callers take the long road.
struct TScaled {
  TWide Floor;    ///< the product rounded down
  TWide Rounded;  ///< the product rounded half up: away from zero for a magnitude
};

// A positive finite magnitude as mantissa × 2^-shift.
struct TBinary {
  uint64_t Mantissa;
  int Shift;
};

// The value as a double when it is one exactly. False beyond the double range,
// where a conversion would be undefined, and when bits would be lost.
bool TryExactDouble(long double value, double& result) noexcept {
  if (!(std::fabs(value) <= std::numeric_limits<double>::max())) return false;
  result = static_cast<double>(value);
  return result == value;
}

TBinary Decompose(long double magnitude) noexcept {
  // Nearly every value is a double (a widened single, mostly), whose bits
  // say it without a call into the C library.
  double asDouble = 0;
  if (TryExactDouble(magnitude, asDouble) && std::isnormal(asDouble)) {
    const auto bits = std::bit_cast<uint64_t>(asDouble);
    const int biased = static_cast<int>(bits >> 52);
    const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    // value = mantissa × 2^(biased - 1075) = (mantissa << 11) × 2^(biased - 1086)
    return {mantissa << 11, 1086 - biased};
  }
  int exponent = 0;
  const long double fraction = std::frexp(magnitude, &exponent);
  return {static_cast<uint64_t>(std::ldexp(fraction, 64)), 64 - exponent};
}

bool ScaleExactly(TBinary binary, int scale, TScaled& result) noexcept {
  const auto [mantissa, shift] = binary;
  if (shift <= 0 || shift >= 128) return false;
  const TWide product = static_cast<TWide>(mantissa) * kPowers10[scale];
  result.Floor = product >> shift;
  result.Rounded = (product + (static_cast<TWide>(1) << (shift - 1))) >> shift;
  return true;
}

// Up to 20 decimal digits of `value` into `digits`; their count.
size_t WriteDigits(uint64_t value, char* digits) noexcept {
  const auto [end, ec] = std::to_chars(digits, digits + 20, value);
  (void)ec;
  return static_cast<size_t>(end - digits);
}

// `FormatGeneral` for the common case, without any decimal conversion: a
// value whose text has no exponent, at most 15 digits. False: not this case.
bool TryAppendGeneralExactly(std::string& out, long double value, int precision) {
  if (value == 0) {
    out += '0';
    return true;
  }
  if (precision > 15 || !std::isfinite(value)) return false;
  const TBinary binary = Decompose(std::fabs(value));
  // The decimal exponent from the binary one (the magnitude is at least
  // 2^(63 - shift)), corrected by the exact digits.
  int exponent = static_cast<int>(std::floor((63 - binary.Shift) * 0.30102999566398120));
  TScaled scaled;
  for (int attempt = 0;; ++attempt) {
    const int scale = precision - 1 - exponent;
    if (attempt == 3 || scale < 0 || scale >= 20 || !ScaleExactly(binary, scale, scaled))
      return false;
    if (scaled.Floor >= kPowers10[precision])
      ++exponent;
    else if (scaled.Floor < kPowers10[precision - 1])
      --exponent;
    else
      break;
  }
  auto units = static_cast<uint64_t>(scaled.Rounded);
  if (units == kPowers10[precision]) {
    units /= 10;
    ++exponent;
  }
  if (exponent < -5 || exponent >= precision) return false;
  char digits[20];
  size_t count = WriteDigits(units, digits);
  while (count > 1 && digits[count - 1] == '0') --count;
  if (value < 0) out += '-';
  if (exponent < 0) {
    out += "0.";
    out.append(static_cast<size_t>(-exponent - 1), '0');
    out.append(digits, count);
    return true;
  }
  const size_t intDigits = static_cast<size_t>(exponent) + 1;
  if (count <= intDigits) {
    out.append(digits, count);
    out.append(intDigits - count, '0');
  } else {
    out.append(digits, intDigits);
    out += '.';
    out.append(digits + intDigits, count - intDigits);
  }
  return true;
}

// `FormatFixed` for values whose rounded units fit 64 bits. False: not this case.
bool TryAppendFixedExactly(std::string& out, long double value, int decimals) {
  if (decimals >= 20 || !std::isfinite(value)) return false;
  const long double magnitude = std::fabs(value);
  uint64_t units = 0;
  if (magnitude != 0) {
    TScaled scaled;
    if (!ScaleExactly(Decompose(magnitude), decimals, scaled) || (scaled.Rounded >> 64) != 0)
      return false;
    units = static_cast<uint64_t>(scaled.Rounded);
  }
  AppendFixedUnits(out, units, decimals, std::signbit(value));
  return true;
}

}  // namespace

bool ScanInteger32(std::string_view text, int32_t& value) noexcept {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return false;
  // The magnitude of INT32_MIN is one more than INT32_MAX; anything larger
  // stops the loop before it could overflow 64 bits.
  constexpr int64_t kLimit = int64_t{1} << 31;
  int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return false;
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > kLimit) return false;
  }
  if (!negative && magnitude == kLimit) return false;
  value = static_cast<int32_t>(negative ? -magnitude : magnitude);
  return true;
}

TNumberScan ScanNumber(std::string_view text, double& value) noexcept {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const size_t body = i;
  size_t digits = 0;
  while (i < n && IsDigit(text[i])) ++i, ++digits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && IsDigit(text[i])) ++i, ++digits;
  }
  bool ok = digits > 0;
  if (ok && i < n && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
    size_t expDigits = 0;
    while (j < n && IsDigit(text[j])) ++j, ++expDigits;
    if (expDigits == 0) ok = false;
    i = j;
  }
  const size_t end = i;
  while (i < n && text[i] == ' ') ++i;
  if (!ok || i != n) {
    if (EqualsIgnoreCase(text, "NAN")) {
      value = std::numeric_limits<double>::quiet_NaN();
      return TNumberScan::Ok;
    }
    if (EqualsIgnoreCase(text, "INF") || EqualsIgnoreCase(text, "+INF")) {
      value = std::numeric_limits<double>::infinity();
      return TNumberScan::Ok;
    }
    if (EqualsIgnoreCase(text, "-INF")) {
      value = -std::numeric_limits<double>::infinity();
      return TNumberScan::Ok;
    }
    return TNumberScan::NotANumber;
  }
  // from_chars takes no "+"; the sign is applied here.
  double magnitude = 0;
  const char* first = text.data() + body;
  const char* last = text.data() + end;
  if (TryScanShortNumber(first, last, magnitude)) {
    value = negative ? -magnitude : magnitude;
    return TNumberScan::Ok;
  }
  auto [ptr, ec] = std::from_chars(first, last, magnitude, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Beyond or below the double range: the long double range usually tells
    // which; beyond even that, the decimal exponent does.
    long double wide = 0;
    auto [wideEnd, wideEc] = std::from_chars(first, last, wide, std::chars_format::general);
    (void)wideEnd;
    if (wideEc == std::errc()) {
      if (std::fabs(wide) > std::numeric_limits<double>::max()) return TNumberScan::Overflow;
      magnitude = static_cast<double>(wide);
    } else if (DecimalExponentIsNegative(first, last)) {
      magnitude = 0;
    } else {
      return TNumberScan::Overflow;
    }
  } else if (ec != std::errc() || ptr != last) {
    return TNumberScan::NotANumber;
  }
  value = negative ? -magnitude : magnitude;
  return TNumberScan::Ok;
}

bool TryNarrowToSingle(double value, float& result) noexcept {
  constexpr float kMax = std::numeric_limits<float>::max();
  // Halfway between the largest single and the next power of two, 2^128: a
  // tie, which rounds to the even neighbour, the infinity.
  constexpr double kHalfwayToInfinity = 0x1.ffffffp127;
  if (std::isfinite(value) && std::fabs(value) > kMax) {
    if (std::fabs(value) >= kHalfwayToInfinity) return false;
    result = std::signbit(value) ? -kMax : kMax;
    return true;
  }
  result = static_cast<float>(value);
  return true;
}

float NarrowToSingle(double value) noexcept {
  float result = 0;
  if (TryNarrowToSingle(value, result)) return result;
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  return value > 0 ? kInfinity : -kInfinity;
}

void AppendFixed(std::string& out, long double value, int decimals) {
  decimals = std::clamp(decimals, 0, 60);
  if (!TryAppendFixedExactly(out, value, decimals)) out += FormatFixed(value, decimals);
}

void AppendGeneral(std::string& out, long double value, int precision) {
  precision = std::clamp(precision, 1, 40);
  if (!TryAppendGeneralExactly(out, value, precision)) out += FormatGeneral(value, precision);
}

std::string FormatFixed(long double value, int decimals) {
  if (const char* special = SpecialText(value)) return special;
  decimals = std::clamp(decimals, 0, 60);
  const bool negative = std::signbit(value);
  const long double magnitude = std::fabs(value);
  // When the value times 10^decimals is exact in a double (a widened single
  // with few decimals always is) and below 2^53, one exact std::round gives
  // the rounded digits, half away from zero, without any decimal conversion.
  double asDouble = 0;
  if (TryExactDouble(magnitude, asDouble) && decimals < kExactPowersOf10) {
    const double scaled = asDouble * kPowersOf10[decimals];
    if (scaled < 0x1p53 && std::fma(asDouble, kPowersOf10[decimals], -scaled) == 0) {
      std::string text;
      AppendFixedUnits(text, static_cast<uint64_t>(std::round(scaled)), decimals, negative);
      return text;
    }
  }
  std::string exact;
  if (TryAppendFixedExactly(exact, value, decimals)) return exact;
  // Beyond 1e18 no fraction is left to round, so the guard digits are not needed.
  const int guard = magnitude < 1e18L ? kGuardDigits : 0;
  // Both overloads give the exact digits, but the long double one goes through
  // the C library's multi-precision printf and is many times slower; nearly
  // every value formatted here is a widened single. A double has at most 309
  // integer digits, so its text fits the stack buffer.
  char small[512];
  std::string large;
  std::to_chars_result written{};
  if (asDouble == magnitude) {
    written = std::to_chars(small, small + sizeof small, asDouble, std::chars_format::fixed,
                            decimals + guard);
  } else {
    large.resize(5000 + decimals + guard);
    written = std::to_chars(large.data(), large.data() + large.size(), magnitude,
                            std::chars_format::fixed, decimals + guard);
  }
  // The digits are rounded in place, the point taken out first: that leaves
  // the one character of room a carry out of the front needs.
  char* digits = large.empty() ? small : large.data();
  size_t count = static_cast<size_t>(written.ptr - digits);
  size_t intDigits = count;
  if (char* point = static_cast<char*>(std::memchr(digits, '.', count))) {
    intDigits = static_cast<size_t>(point - digits);
    std::memmove(point, point + 1, count - intDigits - 1);
    --count;
  }
  if (RoundDigits(digits, count, intDigits + decimals)) ++intDigits;
  const bool allZero = std::all_of(digits, digits + count, [](char c) { return c == '0'; });
  std::string result;
  result.reserve(count + 2);
  if (negative && !allZero) result += '-';
  result.append(digits, intDigits);
  if (decimals > 0) {
    result += '.';
    result.append(digits + intDigits, count - intDigits);
  }
  return result;
}

namespace {

// The first `precision` significant decimal digits of `magnitude` (positive,
// finite), rounded half away from zero, into `digits` (room for 128), and the
// decimal exponent of the first one. Returns the number of digits.
size_t SignificantDigits(long double magnitude, int precision, char* digits, int& exponent) {
  char buffer[128];
  // Both overloads give the exact digits, but the long double one goes through
  // the C library's multi-precision printf and is several times slower; the
  // writers format many values that are doubles (widened singles).
  double asDouble = 0;
  auto [end, ec] = TryExactDouble(magnitude, asDouble)
                       ? std::to_chars(buffer, buffer + sizeof buffer, asDouble,
                                       std::chars_format::scientific, precision - 1 + kGuardDigits)
                       : std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                       std::chars_format::scientific, precision - 1 + kGuardDigits);
  (void)ec;
  // buffer: d.ddddde±xx
  const char* e = std::find(buffer, end, 'e');
  size_t count = 0;
  for (const char* c = buffer; c != e; ++c)
    if (*c != '.') digits[count++] = *c;
  exponent = 0;
  std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
  if (RoundDigits(digits, count, static_cast<size_t>(precision))) {
    ++exponent;
    --count;
  }
  return count;
}

}  // namespace

std::string FormatGeneral(long double value, int precision) {
  if (const char* special = SpecialText(value)) return special;
  precision = std::clamp(precision, 1, 40);
  std::string exact;
  if (TryAppendGeneralExactly(exact, value, precision)) return exact;
  const bool negative = value < 0;
  const long double magnitude = std::fabs(value);
  if (magnitude == 0) return "0";
  char digits[128];
  int exponent = 0;
  size_t count = SignificantDigits(magnitude, precision, digits, exponent);
  while (count > 1 && digits[count - 1] == '0') --count;

  // At most a sign, 40 digits, "0." and five zeros, or an exponent of 5 digits.
  char text[128];
  size_t length = 0;
  auto put = [&](char c) { text[length++] = c; };
  auto putDigits = [&](size_t from, size_t to) {
    std::memcpy(text + length, digits + from, to - from);
    length += to - from;
  };
  if (negative) put('-');
  if (exponent < -5 || exponent >= precision) {
    put(digits[0]);
    if (count > 1) {
      put('.');
      putDigits(1, count);
    }
    put('E');
    if (exponent < 0) put('-');
    const auto [exponentEnd, exponentError] =
        std::to_chars(text + length, text + sizeof text, exponent < 0 ? -exponent : exponent);
    (void)exponentError;
    length = static_cast<size_t>(exponentEnd - text);
  } else if (exponent < 0) {
    put('0');
    put('.');
    for (int i = -exponent - 1; i > 0; --i) put('0');
    putDigits(0, count);
  } else {
    const size_t intDigits = static_cast<size_t>(exponent) + 1;
    if (count <= intDigits) {
      putDigits(0, count);
      for (size_t i = count; i < intDigits; ++i) put('0');
    } else {
      putDigits(0, intDigits);
      put('.');
      putDigits(intDigits, count);
    }
  }
  return std::string(text, length);
}

std::string FormatScientific(long double value, int precision) {
  if (const char* special = SpecialText(value)) return special;
  precision = std::clamp(precision, 1, 40);
  const long double magnitude = std::fabs(value);
  char digits[128];
  int exponent = 0;
  size_t count = 0;
  if (magnitude == 0) {
    count = static_cast<size_t>(precision);
    std::fill(digits, digits + count, '0');
  } else {
    count = SignificantDigits(magnitude, precision, digits, exponent);
  }
  std::string text;
  if (std::signbit(value)) text += '-';
  text += digits[0];
  if (count > 1) {
    text += '.';
    text.append(digits + 1, count - 1);
  }
  text += exponent < 0 ? "E-" : "E+";
  const std::string power = std::to_string(exponent < 0 ? -exponent : exponent);
  if (power.size() < 3) text.append(3 - power.size(), '0');
  text += power;
  return text;
}

std::string FormatPattern3(float value) {
  std::string text = FormatFixed(value, 3);
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  if (text == "-0") text = "0";
  return text;
}

std::string FormatSignificant15(double value) {
  return FormatGeneral(value, 15);
}

std::string FormatJsonNumber(double value) {
  if (value == 0 && std::signbit(value)) return "-0.0";
  std::string text = FormatGeneral(value, 17);
  if (std::isfinite(value) && text.find('.') == std::string::npos &&
      text.find('E') == std::string::npos)
    text += ".0";
  return text;
}

namespace {

// A whole number held as long double, as int64: NaN gives 0 and values beyond
// the 64-bit range saturate, where a plain cast would be undefined.
int64_t SaturateWhole(long double whole) noexcept {
  if (std::isnan(whole)) return 0;
  if (whole >= 9223372036854775807.0L) return std::numeric_limits<int64_t>::max();
  if (whole <= -9223372036854775808.0L) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(whole);
}

}  // namespace

int64_t RoundHalfEven(long double value) noexcept {
  return SaturateWhole(std::nearbyint(value));
}

int64_t Trunc(long double value) noexcept {
  return SaturateWhole(std::trunc(value));
}

uint8_t RoundToByte(long double value) noexcept {
  return static_cast<uint8_t>(std::clamp<int64_t>(RoundHalfEven(value), 0, 255));
}

bool SameSingle(float a, float b) noexcept {
  return a == b || std::fabs(a - b) <= 1.4e-45f;
}

bool SameValue(float a, float b) noexcept {
  const float tolerance = std::max(std::min(std::fabs(a), std::fabs(b)) * 0.0001f, 0.0001f);
  return a == b || std::fabs(a - b) <= tolerance;
}

bool SameRelative(float a, float b) noexcept {
  if (a == b) return true;
  // An infinity would make the tolerance infinite and equal to everything.
  if (!std::isfinite(a) || !std::isfinite(b)) return false;
  const double x = a, y = b;
  return std::fabs(x - y) <= 1.25e-6 * std::max(std::fabs(x), std::fabs(y));
}

}  // namespace ovr
