// One number of path data read whole, as the converter's check reads it and
// as the framework's path parser converts the numbers it has collected.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "vectorimage/svg_path_data.h"

namespace ovr {
namespace {

TEST(ScanPathNumber, ReadsOneWholeNumberNarrowedToSingle) {
  struct TCase {
    const char* Text;
    TNumberScan Scan;
    float Value;
  };
  const TCase cases[] = {
      {"1", TNumberScan::Ok, 1},
      {"+2.5", TNumberScan::Ok, 2.5f},
      {"-.5", TNumberScan::Ok, -0.5f},
      {"1.", TNumberScan::Ok, 1},
      {"007", TNumberScan::Ok, 7},
      {"1e2", TNumberScan::Ok, 100},
      {"1E-1", TNumberScan::Ok, 0.1f},
      {"3.4028234e38", TNumberScan::Ok, 3.4028234e38f},
      // Below the single range a number reads as zero.
      {"1e-50", TNumberScan::Ok, 0},
      {"-1e-99999999999", TNumberScan::Ok, -0.0f},
      // Beyond it no single holds the number.
      {"3.5e38", TNumberScan::Overflow, 0},
      {"-1e39", TNumberScan::Overflow, 0},
      {"1e99999999999", TNumberScan::Overflow, 0},
      // Anything but exactly one number.
      {"", TNumberScan::NotANumber, 0},
      {".", TNumberScan::NotANumber, 0},
      {"-", TNumberScan::NotANumber, 0},
      {"+.", TNumberScan::NotANumber, 0},
      {"1e", TNumberScan::NotANumber, 0},
      {"1e+-5", TNumberScan::NotANumber, 0},
      {"1 ", TNumberScan::NotANumber, 0},
      {" 1", TNumberScan::NotANumber, 0},
      {"1,", TNumberScan::NotANumber, 0},
      {"0x10", TNumberScan::NotANumber, 0},
      {"INF", TNumberScan::NotANumber, 0},
      {"NaN", TNumberScan::NotANumber, 0},
      {"\xD9\xA1", TNumberScan::NotANumber, 0},  // ARABIC-INDIC DIGIT ONE
  };
  for (const TCase& c : cases) {
    float value = 42;
    EXPECT_EQ(ScanPathNumber(c.Text, value), c.Scan) << c.Text;
    if (c.Scan == TNumberScan::Ok) {
      EXPECT_EQ(value, c.Value) << c.Text;
      EXPECT_EQ(std::signbit(value), std::signbit(c.Value)) << c.Text;
    } else {
      EXPECT_EQ(value, 42) << c.Text << ": written on failure";
    }
  }
}

}  // namespace
}  // namespace ovr
