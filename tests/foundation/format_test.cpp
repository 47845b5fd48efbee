/*
 * Tests Format, whose printf-like specifiers differ from C's. %f defaults to two decimals, %g
 * gives up to 15 significant digits and %x writes uppercase digits. %n groups thousands, and %e
 * writes a 15-digit mantissa with a three-digit exponent. Hex shows the width of the argument's
 * own type. A specifier that does not match its argument raises EConvertError, and the output must
 * not change under a locale that writes decimal commas.
 */
#include "foundation/format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "foundation/exceptions.h"
#include "foundation/numbers.h"

namespace ovr {
namespace {

TEST(Format, HasTheFrameworkSemantics) {
  EXPECT_EQ(Format("%f", 1.5), "1.50");
  EXPECT_EQ(Format("%.3f", 2.0f), "2.000");
  EXPECT_EQ(Format("%g", 12.0), "12");
  // The float nearest 0.1 widened to double is shown to 15 significant digits, so its error
  // becomes visible.
  EXPECT_EQ(Format("%g", double(0.1f)), "0.100000001490116");
  EXPECT_EQ(Format("%x", 255), "FF");
  // %.2x pads to two digits: 0 becomes "00" and 10 becomes "0A".
  EXPECT_EQ(Format("%s%.2x%.2x%.2x%.2x", "#", 0x80, 0xFF, 0, 10), "#80FF000A");
  EXPECT_EQ(Format("%d|%5d|%-5d|%.3d", -7, 42, 42, 5), "-7|   42|42   |005");
  EXPECT_EQ(Format("%u", 4294967295u), "4294967295");
  EXPECT_EQ(Format("%s=%s", std::string("a"), std::string_view("b")), "a=b");
  // Precision and width count characters, not UTF-8 bytes: "я" is two bytes but gets three spaces
  // to reach width 4.
  EXPECT_EQ(Format("%.2s|%4s", "абв", "я"), "аб|   я");
  EXPECT_EQ(Format("100%%"), "100%");
  EXPECT_EQ(Format("%n", 1234567.891), "1,234,567.89");
  // The mantissa has 15 significant digits, 1 plus 14 decimals, and the exponent has three digits.
  EXPECT_EQ(Format("%e", 1000.0), "1.00000000000000E+003");
  EXPECT_EQ(Format("%s", 'x'), "x");
}

TEST(Format, ScientificRoundsTiesAsTheOtherFormsDo) {
  // Exact ties away from zero, as %f and %g; the exponent has three digits.
  const struct {
    const char* Format;
    double Value;
    const char* Text;
  } cases[] = {
      {"%.2e", 0.125, "1.3E-001"},          {"%.2g", 0.125, "0.13"},
      {"%.2e", -0.125, "-1.3E-001"},        {"%.1e", 2.5, "3E+000"},
      {"%.3e", 9.9996, "1.00E+001"},        {"%.2e", 0.0, "0.0E+000"},
      {"%.2e", 1.5e300, "1.5E+300"},        {"%.3e", 1e-310, "1.00E-310"},
      {"%.2e", double(1.005f), "1.0E+000"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Format(c.Format, c.Value), c.Text) << c.Format << " " << c.Value;
  // Infinity has no digits and is written as INF.
  EXPECT_EQ(Format("%e", std::numeric_limits<double>::infinity()), "INF");
}

TEST(Format, HexShowsTheBitsOfTheArgumentsOwnType) {
  EXPECT_EQ(Format("%x", int32_t(-1)), "FFFFFFFF");
  // int16_t(-2) shows 16 bits, FFFE, not the 32-bit FFFFFFFE a promotion to int would give.
  EXPECT_EQ(Format("%x", int16_t(-2)), "FFFE");
  EXPECT_EQ(Format("%x", int8_t(-128)), "80");
  EXPECT_EQ(Format("%x", int64_t(-1)), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(Format("%x", uint32_t(0xFFFFFFFF)), "FFFFFFFF");
  EXPECT_EQ(Format("%.8x", int32_t(-16)), "FFFFFFF0");
}

TEST(Format, RaisesOnAMismatchInsteadOfMisreading) {
  const auto raises = [](auto&& call) {
    try {
      call();
    } catch (const EConvertError& e) {
      // The message quotes the whole format string, not only the specifier that failed.
      return std::string(e.Message());
    }
    return std::string("no exception");
  };
  EXPECT_EQ(raises([] { Format("%d", 1.5); }), "Format '%d' invalid or incompatible with argument");
  EXPECT_EQ(raises([] { Format("%f", 1); }), "Format '%f' invalid or incompatible with argument");
  EXPECT_EQ(raises([] { Format("%s", 3); }), "Format '%s' invalid or incompatible with argument");
  // Too few arguments fail the same way as a wrong type.
  EXPECT_EQ(raises([] { Format("%s %s", "a"); }),
            "Format '%s %s' invalid or incompatible with argument");
  EXPECT_EQ(raises([] { Format("%q", 1); }), "Format '%q' invalid or incompatible with argument");
  // A lone % at the end counts as an invalid format.
  EXPECT_EQ(raises([] { Format("50%"); }), "Format '50%' invalid or incompatible with argument");
}

TEST(Format, OutsideTextIsNeverAFormat) {
  // An argument that looks like a format is copied, not interpreted.
  EXPECT_EQ(Format("'%s'", "%s%d%n"), "'%s%d%n'");
}

// Every text form must read the same on a machine whose locale writes decimal
// commas. A comma locale is generated for the test when the machine can.
TEST(Format, IsTheSameUnderACommaDecimalLocale) {
  // The expected text and scan are taken under the C locale first, before any locale change.
  const std::string expected = Format("%f|%g|%.3f", 1.25, 0.5, -3.75) + "|" +
                               FormatPattern3(12.5f) + "|" + FormatSignificant15(0.3f) + "|" +
                               FormatJsonNumber(2.5);
  double scanned = 0;
  ASSERT_EQ(ScanNumber("1.5", scanned), TNumberScan::Ok);

  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kestrin-locale";
  std::filesystem::create_directories(dir);
  const std::string command =
      "localedef -i de_DE -f UTF-8 " + (dir / "de_DE.UTF-8").string() + " >/dev/null 2>&1";
  // A locale generated on an earlier run is reused, so localedef only runs when the files are
  // absent.
  if (!std::filesystem::exists(dir / "de_DE.UTF-8") && std::system(command.c_str()) != 0)
    GTEST_SKIP() << "cannot generate a de_DE.UTF-8 locale with localedef here";
  // LOCPATH makes the C library look for the locale in the generated directory.
  setenv("LOCPATH", dir.c_str(), 1);
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "the generated locale does not load";
  const bool comma = std::string(std::localeconv()->decimal_point) == ",";
  const std::string actual = Format("%f|%g|%.3f", 1.25, 0.5, -3.75) + "|" + FormatPattern3(12.5f) +
                             "|" + FormatSignificant15(0.3f) + "|" + FormatJsonNumber(2.5);
  double scannedUnderLocale = 0;
  const TNumberScan scan = ScanNumber("1.5", scannedUnderLocale);
  // The C locale and LOCPATH are restored before any assertion, so a failing check cannot leave
  // later tests under the comma locale.
  std::setlocale(LC_ALL, "C");
  unsetenv("LOCPATH");
  // Without a comma decimal point the comparison below would prove nothing.
  ASSERT_TRUE(comma) << "the generated locale should write decimal commas";
  EXPECT_EQ(actual, expected);
  EXPECT_EQ(scan, TNumberScan::Ok);
  EXPECT_EQ(scannedUnderLocale, 1.5);
}

}  // namespace
}  // namespace ovr
