/*
 * Checks the numeric text and rounding helpers. This covers the grammar, overflow and special
 * words that ScanNumber accepts, narrowing doubles to singles, and the fixed, general,
 * fifteen-digit, three-decimal and JSON writers. It also covers saturating integer rounding,
 * tolerant float comparisons and strict 32-bit integer scanning. Fixed tables pin the edge cases.
 * Seeded xorshift generators feed thousands of random inputs, checked against strtod or against
 * reference rounders built on the exact digits printed by the C library. The generators are seeded
 * with constants, so each run checks the same inputs.
 */
#include "foundation/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace ovr {
namespace {

// One scan case: the text, the expected result, and the value, which is compared only when the
// result is Ok.
struct ScanCase {
  const char* text;
  TNumberScan scan;
  double value;
};

TEST(ScanNumber, FollowsTheGrammar) {
  // Only spaces may surround a number; tabs, newlines, separators, hex and words other than the
  // special ones are NotANumber. Underflow such as 1e-400 is Ok and reads as 0, and so does a zero
  // mantissa with a huge exponent, while a huge exponent on a nonzero mantissa overflows.
  const ScanCase cases[] = {
      {"12", TNumberScan::Ok, 12},
      {"  12  ", TNumberScan::Ok, 12},
      {"+5", TNumberScan::Ok, 5},
      {"-5.", TNumberScan::Ok, -5},
      {".5", TNumberScan::Ok, 0.5},
      {"-.5", TNumberScan::Ok, -0.5},
      {"1e3", TNumberScan::Ok, 1000},
      {"1E+3", TNumberScan::Ok, 1000},
      {"2.5e-1", TNumberScan::Ok, 0.25},
      {"1e-400", TNumberScan::Ok, 0},
      {"0.0000e999999999999999", TNumberScan::Ok, 0},
      {"1e400", TNumberScan::Overflow, 0},
      {"-1e999999999999", TNumberScan::Overflow, 0},
      {"123456789e-999999", TNumberScan::Ok, 0},
      {"", TNumberScan::NotANumber, 0},
      {" ", TNumberScan::NotANumber, 0},
      {".", TNumberScan::NotANumber, 0},
      {"-", TNumberScan::NotANumber, 0},
      {"+-1", TNumberScan::NotANumber, 0},
      {"1e", TNumberScan::NotANumber, 0},
      {"1e+", TNumberScan::NotANumber, 0},
      {"\t1", TNumberScan::NotANumber, 0},
      {"1\n", TNumberScan::NotANumber, 0},
      {"1,5", TNumberScan::NotANumber, 0},
      {"1 000", TNumberScan::NotANumber, 0},
      {"0x10", TNumberScan::NotANumber, 0},
      {"12px", TNumberScan::NotANumber, 0},
      {" INF", TNumberScan::NotANumber, 0},
      {"infinity", TNumberScan::NotANumber, 0},
  };
  for (const auto& c : cases) {
    // -42 marks the variable, but it is checked only for Ok, so these cases leave open what the
    // other results write.
    double value = -42;
    EXPECT_EQ(ScanNumber(c.text, value), c.scan) << '"' << c.text << '"';
    if (c.scan == TNumberScan::Ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

// Number texts as files write them: a few digits, a point, an exponent,
// leading and trailing zeros; a value must be the correctly rounded one.
std::string RandomNumberText(uint64_t (&next)()) {
  // Each '#' becomes 1 to 18 random digits and other characters are copied, with a minus in front
  // of about a third of the texts. For example, shape "#.#e-#" with counts 2, 1 and 3 could give
  // "37.0e-005".
  static const char* const shapes[] = {"#", "#.#", ".#", "#.", "0.0#", "#e#", "#.#e-#", "#E+#"};
  std::string text = next() % 3 == 0 ? "-" : "";
  for (const char* c = shapes[next() % 8]; *c; ++c) {
    if (*c != '#') {
      text += *c;
      continue;
    }
    const int count = static_cast<int>(next() % 18) + 1;
    for (int i = 0; i < count; ++i) text += static_cast<char>('0' + next() % 10);
  }
  return text;
}

// Xorshift with shifts 13, 7 and 17. The state is static, so each call continues the same
// sequence.
uint64_t NextState() {
  static uint64_t state = 0x9E3779B97F4A7C15ull;
  state ^= state << 13, state ^= state >> 7, state ^= state << 17;
  return state;
}

TEST(ScanNumber, ReadsShortAndLongNumbersCorrectlyRounded) {
  for (int i = 0; i < 50000; ++i) {
    const std::string text = RandomNumberText(NextState);
    double value = 0;
    // Exponents of up to 18 digits can overflow. Those texts are skipped, so only Ok results are
    // compared with strtod, which gives the correctly rounded value.
    if (ScanNumber(text, value) != TNumberScan::Ok) continue;  // beyond the range
    EXPECT_EQ(value, std::strtod(text.c_str(), nullptr)) << text;
  }
}

TEST(ScanNumber, ReadsTheSpecialWordsInAnyCase) {
  double value = 0;
  // The words are accepted in any case and with a sign, and yield NaN or an infinity of that sign.
  ASSERT_EQ(ScanNumber("nan", value), TNumberScan::Ok);
  EXPECT_TRUE(std::isnan(value));
  ASSERT_EQ(ScanNumber("Inf", value), TNumberScan::Ok);
  EXPECT_EQ(value, std::numeric_limits<double>::infinity());
  ASSERT_EQ(ScanNumber("+INF", value), TNumberScan::Ok);
  EXPECT_EQ(value, std::numeric_limits<double>::infinity());
  ASSERT_EQ(ScanNumber("-inf", value), TNumberScan::Ok);
  EXPECT_EQ(value, -std::numeric_limits<double>::infinity());
}

TEST(TryNarrowToSingle, RefusesOnlyFiniteValuesBeyondTheSingleRange) {
  float f = 7;
  // A finite value beyond the single range returns false and leaves f at 7. Tiny values that flush
  // to 0, infinities and NaN all succeed.
  EXPECT_FALSE(TryNarrowToSingle(1e39, f));
  EXPECT_FALSE(TryNarrowToSingle(-1e39, f));
  EXPECT_EQ(f, 7);
  EXPECT_TRUE(TryNarrowToSingle(3.4e38, f));
  EXPECT_TRUE(TryNarrowToSingle(1e-50, f));
  EXPECT_EQ(f, 0);
  EXPECT_TRUE(TryNarrowToSingle(std::numeric_limits<double>::infinity(), f));
  EXPECT_TRUE(std::isinf(f));
  EXPECT_TRUE(TryNarrowToSingle(std::nan(""), f));
  EXPECT_TRUE(std::isnan(f));
}

TEST(TryNarrowToSingle, ReadsAValueThatRoundsToTheLargestSingleAsThatSingle) {
  constexpr float kMax = std::numeric_limits<float>::max();
  // The shortest text of the largest single is, as a double, just above it;
  // up to halfway to 2^128 a value rounds to it, from there to the infinity.
  const struct {
    double Value;
    bool Narrows;
    float Single;
  } cases[] = {
      {3.4028235e38, true, kMax}, {-3.4028235e38, true, -kMax}, {0x1.fffffefffffffp127, true, kMax},
      {0x1.ffffffp127, false, 0}, {-0x1.ffffffp127, false, 0},
  };
  // 0x1.fffffefffffffp127 lies just under halfway between the largest single and 2^128 and narrows
  // to the largest single. 0x1.ffffffp127 is exactly that halfway point and counts as beyond the
  // range.
  for (const auto& c : cases) {
    float f = 0;
    EXPECT_EQ(TryNarrowToSingle(c.Value, f), c.Narrows) << c.Value;
    if (c.Narrows) {
      EXPECT_EQ(f, c.Single) << c.Value;
    }
  }
  // NarrowToSingle rounds the same way, but gives the infinity where TryNarrowToSingle refuses.
  EXPECT_EQ(NarrowToSingle(3.4028235e38), kMax);
  EXPECT_EQ(NarrowToSingle(0x1.ffffffp127), std::numeric_limits<float>::infinity());
}

TEST(NarrowToSingle, GivesTheInfinityOfItsSignBeyondTheSingleRange) {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  EXPECT_EQ(NarrowToSingle(1e39), kInfinity);
  EXPECT_EQ(NarrowToSingle(-1e39), -kInfinity);
  EXPECT_EQ(NarrowToSingle(-std::numeric_limits<double>::infinity()), -kInfinity);
  EXPECT_EQ(NarrowToSingle(0.1), 0.1f);
  // -1e-50 narrows to a negative zero, which compares equal to 0.
  EXPECT_EQ(NarrowToSingle(-1e-50), 0);
  EXPECT_TRUE(std::isnan(NarrowToSingle(std::nan(""))));
}

TEST(FormatPattern3, WritesAtMostThreeDecimals) {
  // At most three decimals, rounded, with trailing zeros dropped. 0.0625 is exact in a single, so
  // the tie goes away from zero to 0.063. 99.9996 carries into the integer part to give 100, and
  // -0.0001 rounds to zero and loses its sign.
  const std::pair<float, const char*> cases[] = {
      {24.0f, "24"},        {0.3f, "0.3"},           {12.34567f, "12.346"},
      {1.0005f, "1"},       {0.0005f, "0.001"},      {-2.5f, "-2.5"},
      {0.0f, "0"},          {-0.0001f, "0"},         {0.0625f, "0.063"},
      {-0.0625f, "-0.063"}, {1234567.0f, "1234567"}, {99.9996f, "100"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(FormatPattern3(value), text) << value;
  EXPECT_EQ(FormatPattern3(std::nanf("")), "NaN");
  // NaN and infinities have fixed spellings, with the sign kept on the infinity.
  EXPECT_EQ(FormatPattern3(-std::numeric_limits<float>::infinity()), "-INF");
}

TEST(FormatSignificant15, WritesFifteenSignificantDigits) {
  // Widened singles show their binary error at fifteen digits. Magnitudes below 1e-5 and from 1e15
  // up switch to E with no plus sign or padding, so 0.00001 stays plain but 0.000001 becomes 1E-6.
  const std::pair<double, const char*> cases[] = {
      {1.0, "1"},
      {0.5, "0.5"},
      {45.0, "45"},
      {double(0.3f), "0.300000011920929"},
      {double(0.7f), "0.699999988079071"},
      {double(0.1f), "0.100000001490116"},
      {-12.25, "-12.25"},
      {0.00001, "0.00001"},
      {0.0000123, "0.0000123"},
      {0.000001, "1E-6"},
      {1.5e-7, "1.5E-7"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E15"},
      {2.5e20, "2.5E20"},
      {0.0, "0"},
      {9.9999999999999999, "10"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(FormatSignificant15(value), text) << value;
  EXPECT_EQ(FormatSignificant15(std::nan("")), "NaN");
  EXPECT_EQ(FormatSignificant15(std::numeric_limits<double>::infinity()), "INF");
}

TEST(FormatJsonNumber, WritesSeventeenDigitsAndMarksWholeNumbers) {
  // Whole numbers end in ".0", and other values keep up to seventeen significant digits without
  // trailing zeros.
  EXPECT_EQ(FormatJsonNumber(24), "24.0");
  EXPECT_EQ(FormatJsonNumber(0), "0.0");
  EXPECT_EQ(FormatJsonNumber(0.5), "0.5");
  EXPECT_EQ(FormatJsonNumber(double(0.3f)), "0.30000001192092896");
  EXPECT_EQ(FormatJsonNumber(-3), "-3.0");
  // A negative zero reads back as one.
  EXPECT_EQ(FormatJsonNumber(-0.0), "-0.0");
}

TEST(FormatFixed, RoundsExactTiesAwayFromZero) {
  // Exact binary ties such as 0.125 round away from zero to 0.13, while 1.005f is really slightly
  // below 1.005 and rounds down. A negative value that rounds to zero loses its sign, as -0.001
  // gives "0.00".
  EXPECT_EQ(FormatFixed(1.5L, 2), "1.50");
  EXPECT_EQ(FormatFixed(-3, 2), "-3.00");
  EXPECT_EQ(FormatFixed(0.125L, 2), "0.13");
  EXPECT_EQ(FormatFixed(-0.125L, 2), "-0.13");
  EXPECT_EQ(FormatFixed(double(1.005f), 2), "1.00");  // 1.00499999523...
  EXPECT_EQ(FormatFixed(9.999L, 2), "10.00");
  EXPECT_EQ(FormatFixed(2.5L, 0), "3");
  EXPECT_EQ(FormatFixed(1e20L, 2), "100000000000000000000.00");
  EXPECT_EQ(FormatFixed(-0.001L, 2), "0.00");
}

// Rounds the exact decimal text of `value` (from the C library, which writes
// every digit exactly) half away from zero: the rule FormatFixed must follow.
std::string ReferenceFixed(double value, int decimals) {
  // %.80f is enough for the full expansion of every value fed to it here, including 0.1 and 24-bit
  // mantissas scaled by up to 2^-39.
  char exact[512];
  std::snprintf(exact, sizeof exact, "%.80f", std::fabs(value));
  std::string digits(exact);
  const size_t point = digits.find('.');
  digits.erase(point, 1);
  // The point is removed, and keep counts the digits that stay; the digit after them decides the
  // rounding. For 0.125 at 2 decimals, digits "0125…", point 1 and keep 3 leave "012", which the
  // '5' rounds up to "013", giving "0.13".
  const size_t keep = point + static_cast<size_t>(decimals);
  const bool up = digits[keep] >= '5';
  digits.resize(keep);
  size_t intDigits = point;
  if (up) {
    size_t i = keep;
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0)
      digits.insert(digits.begin(), '1'), ++intDigits;
    else
      ++digits[i - 1];
  }
  // The sign is written only when some digit is nonzero, matching the "0.00" of -0.001.
  const bool zero = digits.find_first_not_of('0') == std::string::npos;
  std::string text = value < 0 && !zero ? "-" : "";
  text += digits.substr(0, intDigits);
  if (decimals > 0) text += "." + digits.substr(intDigits);
  return text;
}

// Widened singles of every magnitude the writers meet, exact ties (k/8, k/16)
// among them, against the reference rounding.
TEST(FormatFixed, RoundsWidenedSinglesAsTheirExactDigitsSay) {
  uint64_t state = 88172645463325252ull;
  auto next = [&state] {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    return state;
  };
  for (int i = 0; i < 20000; ++i) {
    const int decimals = static_cast<int>(next() % 7);
    float value;
    switch (i % 4) {
      case 0:
        // Sixteenths make exact binary ties, e.g. 0.0625 at three decimals. The later branches use
        // thousandths with rounding error and 24-bit mantissas scaled down or up by as much as
        // 2^39.
        value = static_cast<float>(static_cast<int64_t>(next() % 200001) - 100000) / 16;
        break;
      case 1:
        value = static_cast<float>(static_cast<int64_t>(next() % 2000001) - 1000000) / 1000;
        break;
      case 2:
        value = std::ldexp(static_cast<float>(next() % (1u << 24)), -static_cast<int>(next() % 40));
        break;
      default:
        value = std::ldexp(static_cast<float>(next() % (1u << 24)), static_cast<int>(next() % 40));
        break;
    }
    EXPECT_EQ(FormatFixed(value, decimals), ReferenceFixed(value, decimals))
        << value << " with " << decimals;
  }
  // Doubles whose product with the power of ten is inexact take the long road.
  EXPECT_EQ(FormatFixed(0.1, 20), ReferenceFixed(0.1, 20));
  EXPECT_EQ(FormatFixed(1.0 / 3, 6), "0.333333");
  // 4503599627370495.5 is 2^52 - 0.5, which is exactly representable, so it is a true tie and
  // rounds away from zero to …496.
  EXPECT_EQ(FormatFixed(4503599627370495.5, 0), "4503599627370496");
}

// Rounds the exact decimal digits of `value` (from the C library) to
// `precision` significant digits half away from zero and lays them out as
// FormatGeneral must: trailing zeros dropped, an exponent below -5 or from
// `precision` on.
std::string ReferenceGeneral(long double value, int precision) {
  // %.60Le prints one digit, a point, 60 digits and the exponent. The code joins the leading digit
  // with the rest and reads the exponent. For 1234.5 at precision 4 the digits are "12345…" with
  // exponent 3, the '5' rounds them up to "1235", and since 3 < 4 the text stays plain: "1235".
  if (value == 0) return "0";
  char exact[128];
  std::snprintf(exact, sizeof exact, "%.60Le", std::fabs(value));
  std::string digits(exact, 1);
  const char* e = std::strchr(exact, 'e');
  digits.append(exact + 2, static_cast<size_t>(e - (exact + 2)));
  int exponent = std::atoi(e + 1);
  const bool up = digits[static_cast<size_t>(precision)] >= '5';
  digits.resize(static_cast<size_t>(precision));
  if (up) {
    size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0)
      digits.insert(digits.begin(), '1'), digits.pop_back(), ++exponent;
    else
      ++digits[i - 1];
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string text = value < 0 ? "-" : "";
  // E notation is used below 1e-5 or from 10^precision up, so at precision 15 1E15 switches while
  // 999999999999999 stays plain.
  if (exponent < -5 || exponent >= precision) {
    text += digits.substr(0, 1);
    if (digits.size() > 1) text += "." + digits.substr(1);
    return text + "E" + std::to_string(exponent);
  }
  // For 0.0000123 the exponent is -5, so -exponent - 1 gives four zeros after "0." and then the
  // digits "123".
  if (exponent < 0)
    return text + "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  const size_t intDigits = static_cast<size_t>(exponent) + 1;
  if (digits.size() <= intDigits)
    return text + digits + std::string(intDigits - digits.size(), '0');
  return text + digits.substr(0, intDigits) + "." + digits.substr(intDigits);
}

// The shape writers format singles and their sums and differences in long
// double, of every magnitude, near powers of ten and with exact ties.
TEST(FormatGeneral, RoundsSumsOfSinglesAsTheirExactDigitsSay) {
  uint64_t state = 2463534242ull;
  auto next = [&state] {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    return state;
  };
  // Draws hundredths, small or large scaled 24-bit mantissas, or signed powers of ten from 1e-10
  // to 1e19.
  auto single = [&next] {
    switch (next() % 4) {
      case 0:
        return static_cast<float>(static_cast<int64_t>(next() % 2000001) - 1000000) / 100;
      case 1:
        return std::ldexp(static_cast<float>(next() % (1u << 24)), -static_cast<int>(next() % 50));
      case 2:
        return std::ldexp(static_cast<float>(next() % (1u << 24)), static_cast<int>(next() % 40));
      default:
        return static_cast<float>(std::pow(10.0, static_cast<int>(next() % 30) - 10)) *
               (next() % 2 ? 1.0f : -1.0f);
    }
  };
  for (int i = 0; i < 20000; ++i) {
    const long double a = single(), b = single();
    // A third of the rounds use precision 15 and the others 1 to 17.
    const int precision = i % 3 == 0 ? 15 : static_cast<int>(next() % 17) + 1;
    for (const long double value : {a, a + b, a - b, 2 * a}) {
      EXPECT_EQ(FormatGeneral(value, precision), ReferenceGeneral(value, precision))
          << static_cast<double>(value) << " at " << precision;
      std::string appended = "x";
      // AppendGeneral must add the same text after what the string already holds.
      AppendGeneral(appended, value, precision);
      EXPECT_EQ(appended, "x" + ReferenceGeneral(value, precision));
    }
  }
  // Next to the powers of ten where the notation and the digit count change.
  for (int exponent = -8; exponent <= 17; ++exponent) {
    const long double power = std::pow(10.0L, exponent);
    // Each power of ten is checked with its neighbours and with values just under it, where
    // rounding can carry into a new digit and switch the notation.
    for (const long double value :
         {std::nextafter(power, 0.0L), power, std::nextafter(power, 1e30L), power * (1 - 5e-16L),
          power * (1 - 4e-16L)})
      EXPECT_EQ(FormatGeneral(value, 15), ReferenceGeneral(value, 15)) << exponent;
  }
  // 999999999999999.5 rounds away to 1E15 and moves to E form, while …998.5 rounds up to …999 and
  // stays plain. Negative zero loses its sign.
  const std::pair<long double, const char*> edges[] = {
      {999999999999999.5L, "1E15"},
      {999999999999998.5L, "999999999999999"},
      {-0.0L, "0"},
      {1e15L - 1, "999999999999999"},
  };
  for (const auto& [value, text] : edges) EXPECT_EQ(FormatGeneral(value, 15), text);
}

// Doubles and long doubles take different roads to their digits; the largest
// of each must come out whole, with every decimal asked for.
TEST(FormatFixed, WritesEveryDigitOfTheLargestValues) {
  const std::string largestDouble = FormatFixed(std::numeric_limits<double>::max(), 60);
  // 309 integer digits, then the point and 60 zeros.
  EXPECT_EQ(largestDouble.size(), 309u + 1 + 60);
  EXPECT_EQ(largestDouble.substr(0, 17), "17976931348623157");
  EXPECT_EQ(largestDouble.substr(309), "." + std::string(60, '0'));
  EXPECT_EQ(FormatFixed(-std::numeric_limits<double>::max(), 0).size(), 1u + 309);
  // 1e400 is beyond the double range; the expected text has 401 integer digits and one decimal.
  const std::string beyondDouble = FormatFixed(1e400L, 1);
  EXPECT_EQ(beyondDouble.size(), 401u + 2);
  EXPECT_EQ(beyondDouble.substr(0, 3), "100");
  EXPECT_EQ(beyondDouble.substr(401), ".0");
}

// Extended values beyond the double range must not pass through a double:
// that conversion is undefined.
TEST(FormatFixed, HandlesExtendedValuesBeyondTheDoubleRange) {
  const std::string fixed = FormatFixed(1e400L, 2);
  EXPECT_EQ(fixed.substr(0, 4), "1000");
  EXPECT_EQ(fixed.size(), 401u + 3u);
  EXPECT_EQ(FormatGeneral(-1e400L, 15), "-1E400");
  EXPECT_EQ(FormatGeneral(2.5e-400L, 15), "2.5E-400");
}

TEST(Rounding, IsDefinedForEveryInput) {
  // Ties go to the even integer: 127.5 gives 128, 0.5 gives 0 and -2.5 gives -2. NaN gives 0, and
  // values out of range saturate at the int64 limits.
  EXPECT_EQ(RoundHalfEven(127.5), 128);
  EXPECT_EQ(RoundHalfEven(0.5), 0);
  EXPECT_EQ(RoundHalfEven(-2.5), -2);
  EXPECT_EQ(RoundHalfEven(std::nan("")), 0);
  EXPECT_EQ(RoundHalfEven(1e300), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(RoundHalfEven(-std::numeric_limits<double>::infinity()),
            std::numeric_limits<int64_t>::min());
  EXPECT_EQ(Trunc(2.9), 2);
  EXPECT_EQ(Trunc(-2.9), -2);
  EXPECT_EQ(Trunc(std::nan("")), 0);
  EXPECT_EQ(Trunc(1e30), std::numeric_limits<int64_t>::max());
  // Clamped to 0..255 after rounding half to even, so 76.5 gives 76 and 382.5 gives 255.
  EXPECT_EQ(RoundToByte(382.5), 255);
  EXPECT_EQ(RoundToByte(-4), 0);
  EXPECT_EQ(RoundToByte(76.5), 76);
  EXPECT_EQ(RoundToByte(std::nan("")), 0);
}

TEST(FloatEquality, UsesTheNamedTolerances) {
  EXPECT_TRUE(SameSingle(1.0f, 1.0f));
  EXPECT_FALSE(SameSingle(1.0f, std::nextafter(1.0f, 2.0f)));
  EXPECT_TRUE(
      SameSingle(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()));
  // 0.99995 and 1 count as the same while 0.9998 and 1 do not; the 10000 case shows the tolerance
  // growing with the magnitude. NaN never equals NaN.
  EXPECT_TRUE(SameValue(0.99995f, 1.0f));
  EXPECT_FALSE(SameValue(0.9998f, 1.0f));
  EXPECT_TRUE(SameValue(0.00005f, 0.0f));
  EXPECT_TRUE(SameValue(10000.0f, 10000.9f));  // relative: 10000 * 0.0001 = 1
  EXPECT_FALSE(SameValue(std::nanf(""), std::nanf("")));
}

TEST(FloatEquality, RelativeToleranceScalesWithTheLargerMagnitude) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const struct {
    float a, b;
    bool same;
  } cases[] = {
      {0.0f, 0.0f, true},
      {0.0f, -0.0f, true},
      {1e6f, 1e6f + 1.0f, true},  // 1.25 apart is allowed at a million
      {1e6f, 1e6f + 2.0f, false},
      {100.0f, 100.0001f, true},
      {100.0f, 100.001f, false},
      {1e-30f, 1.0000005e-30f, true},  // relative, not absolute: tiny values still compare
      {1e-30f, 2e-30f, false},
      {1e-40f, 0.0f, false},  // a denormal is not zero
      {kInf, kInf, true},
      {kInf, 1e30f, false},
      {kInf, -kInf, false},
      {std::nanf(""), std::nanf(""), false},
      {std::nanf(""), 1.0f, false},
  };
  // Each case is checked in both orders, so the comparison must be symmetric. Infinities equal
  // only the same-signed infinity, and NaN equals nothing.
  for (const auto& c : cases) {
    EXPECT_EQ(SameRelative(c.a, c.b), c.same) << c.a << " vs " << c.b;
    EXPECT_EQ(SameRelative(c.b, c.a), c.same) << c.b << " vs " << c.a;
  }
}

TEST(IntegerScan, AcceptsOnlyASignAndDecimalDigitsInThe32BitRange) {
  const struct {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"16", true, 16},
      {"-4", true, -4},
      {"+7", true, 7},
      {"007", true, 7},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"99999999999999999999999", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"+", false, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"1.0", false, 0},
      {"1e3", false, 0},
      {"0x10", false, 0},
      {"$10", false, 0},
      {"--1", false, 0},
      {"a", false, 0},
  };
  // 12345 marks the variable. These cases expect it untouched after every failure, with only the
  // parsed value written on success. Leading zeros are accepted, while spaces, hex, a dollar sign
  // and values beyond the int32 range are refused.
  for (const auto& c : cases) {
    int32_t value = 12345;
    EXPECT_EQ(ScanInteger32(c.text, value), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(value, c.ok ? c.value : 12345) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace ovr
