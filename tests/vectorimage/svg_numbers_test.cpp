/*
 * Tests the number readers for SVG attributes: lengths, numbers, percentages, angles, viewBox, hex
 * colours and ParseFloat. The Try readers return false and leave the seeded output (-7) untouched
 * on failure. ParseFloat and TryParseHexColor, given a hash text with bad digits, raise
 * EConvertError with a message that quotes the text.
 */
#include "vectorimage/svg_numbers.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/exceptions.h"

namespace ovr {
namespace {

// value is only compared when ok is true.
struct FloatCase {
  const char* text;
  bool ok;
  float value;
};

TEST(TryParseLength, AcceptsNumbersPixelsAndCentimetres) {
  // Units are case-sensitive and may follow a blank. "1.5cm" reads as 1.5, unconverted. A lone "."
  // reads as 0. Values beyond the single range fail.
  const FloatCase cases[] = {
      {"12", true, 12},     {" 12 ", true, 12}, {"12px", true, 12},  {"12 px", true, 12},
      {"1.5cm", true, 1.5}, {".", true, 0},     {"-.5", true, -0.5}, {"1e3", true, 1000},
      {"50%", false, 0},    {"12PX", false, 0}, {"1,5", false, 0},   {"12em", false, 0},
      {"", false, 0},       {"px", false, 0},   {"1e39", false, 0},  {"-1e39px", false, 0},
  };
  for (const auto& c : cases) {
    float value = -7;
    EXPECT_EQ(TryParseLength(c.text, value), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(value, c.ok ? c.value : -7) << '"' << c.text << '"';
  }
}

TEST(TryReadNumber, ClampsBeyondTheSingleRangeInsteadOfFailing) {
  // "1e39" clamps to the largest single, but "1e400" still fails, as do units and percentages.
  const FloatCase cases[] = {
      {" 1E0 ", true, 1},
      {"-0.5", true, -0.5},
      {"1e39", true, 3.40282347e38f},
      {"-1e39", true, -3.40282347e38f},
      {"1e400", false, 0},
      {"1px", false, 0},
      {"50%", false, 0},
      {"", false, 0},
  };
  for (const auto& c : cases) {
    float value = -7;
    EXPECT_EQ(TryReadNumber(c.text, value), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(value, c.ok ? c.value : -7) << '"' << c.text << '"';
  }
  float value = 0;
  // An infinity written out stays infinite, unclamped.
  ASSERT_TRUE(TryReadNumber("-INF", value));
  EXPECT_TRUE(std::isinf(value) && value < 0);
}

TEST(TryReadPercent, ReadsAPercentageAsItsFraction) {
  // The number is divided by 100, with blanks allowed around it and before "%". "-1e1%" gives
  // -0.1, and 150% is not capped.
  const FloatCase cases[] = {
      {"50%", true, 0.5},  {" 25 % ", true, 0.25}, {"-1e1%", true, -0.1},
      {"150%", true, 1.5}, {"50", false, 0},       {"%", false, 0},
      {"5%%", false, 0},   {"1e400%", false, 0},   {"50px%", false, 0},
  };
  for (const auto& c : cases) {
    float value = -7;
    EXPECT_EQ(TryReadPercent(c.text, value), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(value, c.ok ? c.value : -7) << '"' << c.text << '"';
  }
}

TEST(TryParseAngle, ReadsDegreesRadiansAndGradians) {
  // Results are in degrees: 100grad gives 90. "1e38rad", about 5.7e39 degrees, fails. Unit letters
  // must be lowercase.
  const FloatCase cases[] = {
      {"45", true, 45},    {"45deg", true, 45}, {"45 deg", true, 45},  {"100grad", true, 90},
      {"45DEG", false, 0}, {"rad", false, 0},   {"1e38rad", false, 0}, {"1 2 3", false, 0},
  };
  for (const auto& c : cases) {
    float value = -7;
    EXPECT_EQ(TryParseAngle(c.text, value), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(value, c.ok ? c.value : -7) << '"' << c.text << '"';
  }
  float value = 0;
  ASSERT_TRUE(TryParseAngle("3.14159rad", value));
  EXPECT_NEAR(value, 180, 0.001);
}

TEST(TryParseViewBox, NeedsExactlyFourLengthsPartedByBlanksOrCommas) {
  // Read as x, y, width, height into Left, Top, Right, Bottom: "10 20 30 40" gives {10, 20, 40,
  // 60}.
  const std::pair<const char*, TRectF> cases[] = {
      {"0 0 24 24", {0, 0, 24, 24}},     {"10  20  30  40", {10, 20, 40, 60}},
      {"0,0,200,200", {0, 0, 200, 200}}, {"0, 0,\t24 ,24", {0, 0, 24, 24}},
      {"0\n0 24 24", {0, 0, 24, 24}},
  };
  for (const auto& [text, expected] : cases) {
    TRectF rect{1, 2, 3, 4};
    EXPECT_TRUE(TryParseViewBox(text, rect)) << text;
    EXPECT_EQ(rect, expected) << text;
  }
  // A wrong count or non-numbers leaves the rectangle as it was.
  for (const char* bad : {"0 0 24", "0 0 24 24 1", "0,0,24", "a b c d"}) {
    TRectF kept{1, 2, 3, 4};
    EXPECT_FALSE(TryParseViewBox(bad, kept)) << bad;
    EXPECT_EQ(kept, (TRectF{1, 2, 3, 4})) << bad;
  }
}

TEST(TryParseHexColor, ReadsThreeSixAndEightDigits) {
  // Three digits double each one, and six digits gain FF alpha. "#1" is read as a plain hex
  // integer with no alpha added.
  const std::pair<const char*, TAlphaColor> cases[] = {
      {"#ff0000", 0xFFFF0000}, {"#f00", 0xFFFF0000}, {"#80ff0000", 0x80FF0000},
      {"#12AB34", 0xFF12AB34}, {"#1", 0x00000001},
  };
  for (const auto& [text, expected] : cases) {
    TAlphaColor color = 0;
    EXPECT_TRUE(TryParseHexColor(text, color)) << text;
    EXPECT_EQ(color, expected) << text;
  }
  TAlphaColor kept = 42;
  EXPECT_FALSE(TryParseHexColor("red", kept));
  EXPECT_EQ(kept, 42u);
}

TEST(TryParseHexColor, RaisesForHashTextsThatAreNotHex) {
  // The messages show the text after three-digit expansion ("xyz" becomes "FFxxyyzz"), behind a
  // "$".
  const std::pair<const char*, const char*> cases[] = {
      {"#", "'$' is not a valid integer value"},
      {"#xyz", "'$FFxxyyzz' is not a valid integer value"},
      {"#123456789", "'$123456789' is not a valid integer value"},
  };
  for (const auto& [text, message] : cases) {
    TAlphaColor color = 0;
    try {
      TryParseHexColor(text, color);
      ADD_FAILURE() << text << " did not raise";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), message);
    }
  }
}

TEST(ParseFloat, RaisesForEverythingButAPlainSingle) {
  EXPECT_EQ(ParseFloat(" -2.5 "), -2.5f);
  EXPECT_TRUE(std::isnan(ParseFloat("NaN")));
  EXPECT_TRUE(std::isinf(ParseFloat("-INF")));
  // Units, percentages, two numbers, empty text and finite values past the single range all raise.
  for (const char* bad : {"", "10px", "10%", "1 2", "1e39"}) {
    try {
      ParseFloat(bad);
      ADD_FAILURE() << bad << " did not raise";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), "'" + std::string(bad) + "' is not a valid floating point value");
    }
  }
}

}  // namespace
}  // namespace ovr
