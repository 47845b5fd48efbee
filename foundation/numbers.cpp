#include "foundation/numbers.h"

#include <algorithm>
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

// Rounds the decimal digits in `digits` (no sign, no point) to their first
// `keep` digits, half away from zero. Returns true when the carry ran out of the
// front ("999" became "1000"), in which case `digits` has one digit more.
bool RoundDigits(std::string& digits, size_t keep) {
  if (keep >= digits.size()) return false;
  const bool up = digits[keep] >= '5';
  digits.resize(keep);
  if (!up) return false;
  for (size_t i = keep; i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
  return true;
}

// Extra digits asked of to_chars beyond the ones kept, so that the rounding of
// the kept digits sees the value's own digits and not to_chars' rounding.
constexpr int kGuardDigits = 30;

}  // namespace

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
  if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) return false;
  result = static_cast<float>(value);
  return true;
}

std::string FormatFixed(long double value, int decimals) {
  if (const char* special = SpecialText(value)) return special;
  decimals = std::clamp(decimals, 0, 60);
  const bool negative = std::signbit(value);
  const long double magnitude = std::fabs(value);
  // Beyond 1e18 no fraction is left to round, so the guard digits are not needed.
  const int guard = magnitude < 1e18L ? kGuardDigits : 0;
  // Both overloads give the exact digits, but the long double one goes through
  // the C library's multi-precision printf and is many times slower; nearly
  // every value formatted here is a widened single. A double has at most 309
  // integer digits, so its text fits the stack buffer.
  const double asDouble = static_cast<double>(magnitude);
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
  const char* first = large.empty() ? small : large.data();
  const std::string_view buffer(first, static_cast<size_t>(written.ptr - first));
  const size_t point = buffer.find('.');
  std::string digits(buffer);
  size_t intDigits = buffer.size();
  if (point != std::string_view::npos) {
    digits.erase(point, 1);
    intDigits = point;
  }
  if (RoundDigits(digits, intDigits + decimals)) ++intDigits;
  std::string result;
  result.reserve(digits.size() + 2);
  bool allZero = std::all_of(digits.begin(), digits.end(), [](char c) { return c == '0'; });
  if (negative && !allZero) result += '-';
  result.append(digits, 0, intDigits);
  if (decimals > 0) {
    result += '.';
    result.append(digits, intDigits, std::string::npos);
  }
  return result;
}

std::string FormatGeneral(long double value, int precision) {
  if (const char* special = SpecialText(value)) return special;
  precision = std::clamp(precision, 1, 40);
  const bool negative = value < 0;
  const long double magnitude = std::fabs(value);
  if (magnitude == 0) return "0";
  char buffer[128];
  // Both overloads give the exact digits, but the long double one goes through
  // the C library's multi-precision printf and is several times slower; the
  // writers format many values that are doubles (widened singles).
  const double asDouble = static_cast<double>(magnitude);
  auto [end, ec] = asDouble == magnitude
                       ? std::to_chars(buffer, buffer + sizeof buffer, asDouble,
                                       std::chars_format::scientific, precision - 1 + kGuardDigits)
                       : std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                       std::chars_format::scientific, precision - 1 + kGuardDigits);
  (void)ec;
  // buffer: d.ddddde±xx
  const char* e = std::find(buffer, end, 'e');
  std::string digits;
  digits.reserve(e - buffer);
  for (const char* c = buffer; c != e; ++c)
    if (*c != '.') digits += *c;
  int exponent = 0;
  std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
  if (RoundDigits(digits, precision)) {
    ++exponent;
    digits.pop_back();
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string result;
  if (negative) result += '-';
  if (exponent < -5 || exponent >= precision) {
    result += digits[0];
    if (digits.size() > 1) {
      result += '.';
      result.append(digits, 1, std::string::npos);
    }
    result += 'E';
    if (exponent < 0) result += '-';
    result += std::to_string(exponent < 0 ? -exponent : exponent);
  } else if (exponent < 0) {
    result += "0.";
    result.append(static_cast<size_t>(-exponent - 1), '0');
    result += digits;
  } else {
    const size_t intDigits = static_cast<size_t>(exponent) + 1;
    if (digits.size() <= intDigits) {
      result += digits;
      result.append(intDigits - digits.size(), '0');
    } else {
      result.append(digits, 0, intDigits);
      result += '.';
      result.append(digits, intDigits, std::string::npos);
    }
  }
  return result;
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
  std::string text = FormatGeneral(value, 17);
  if (std::isfinite(value) && text.find('.') == std::string::npos &&
      text.find('E') == std::string::npos)
    text += ".0";
  return text;
}

int64_t RoundHalfEven(long double value) noexcept {
  if (std::isnan(value)) return 0;
  const long double rounded = std::nearbyint(value);
  if (rounded >= 9223372036854775807.0L) return std::numeric_limits<int64_t>::max();
  if (rounded <= -9223372036854775808.0L) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(rounded);
}

int64_t Trunc(long double value) noexcept {
  if (std::isnan(value)) return 0;
  const long double truncated = std::trunc(value);
  if (truncated >= 9223372036854775807.0L) return std::numeric_limits<int64_t>::max();
  if (truncated <= -9223372036854775808.0L) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(truncated);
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

}  // namespace ovr
