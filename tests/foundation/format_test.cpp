#include "foundation/format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>

#include "foundation/exceptions.h"
#include "foundation/numbers.h"

namespace ovr {
namespace {

TEST(Format, HasTheFrameworkSemantics) {
  EXPECT_EQ(Format("%f", 1.5), "1.50");
  EXPECT_EQ(Format("%.3f", 2.0f), "2.000");
  EXPECT_EQ(Format("%g", 12.0), "12");
  EXPECT_EQ(Format("%g", double(0.1f)), "0.100000001490116");
  EXPECT_EQ(Format("%x", 255), "FF");
  EXPECT_EQ(Format("%s%.2x%.2x%.2x%.2x", "#", 0x80, 0xFF, 0, 10), "#80FF000A");
  EXPECT_EQ(Format("%d|%5d|%-5d|%.3d", -7, 42, 42, 5), "-7|   42|42   |005");
  EXPECT_EQ(Format("%u", 4294967295u), "4294967295");
  EXPECT_EQ(Format("%s=%s", std::string("a"), std::string_view("b")), "a=b");
  EXPECT_EQ(Format("%.2s|%4s", "абв", "я"), "аб|   я");
  EXPECT_EQ(Format("100%%"), "100%");
  EXPECT_EQ(Format("%n", 1234567.891), "1,234,567.89");
  EXPECT_EQ(Format("%e", 1000.0), "1.00000000000000E+003");
  EXPECT_EQ(Format("%s", 'x'), "x");
}

TEST(Format, RaisesOnAMismatchInsteadOfMisreading) {
  const auto raises = [](auto&& call) {
    try {
      call();
    } catch (const EConvertError& e) {
      return std::string(e.Message());
    }
    return std::string("no exception");
  };
  EXPECT_EQ(raises([] { Format("%d", 1.5); }), "Format '%d' invalid or incompatible with argument");
  EXPECT_EQ(raises([] { Format("%f", 1); }), "Format '%f' invalid or incompatible with argument");
  EXPECT_EQ(raises([] { Format("%s", 3); }), "Format '%s' invalid or incompatible with argument");
  EXPECT_EQ(raises([] { Format("%s %s", "a"); }),
            "Format '%s %s' invalid or incompatible with argument");
  EXPECT_EQ(raises([] { Format("%q", 1); }), "Format '%q' invalid or incompatible with argument");
  EXPECT_EQ(raises([] { Format("50%"); }), "Format '50%' invalid or incompatible with argument");
}

TEST(Format, OutsideTextIsNeverAFormat) {
  // An argument that looks like a format is copied, not interpreted.
  EXPECT_EQ(Format("'%s'", "%s%d%n"), "'%s%d%n'");
}

// Every text form must read the same on a machine whose locale writes decimal
// commas. A comma locale is generated for the test when the machine can.
TEST(Format, IsTheSameUnderACommaDecimalLocale) {
  const std::string expected = Format("%f|%g|%.3f", 1.25, 0.5, -3.75) + "|" +
                               FormatPattern3(12.5f) + "|" + FormatSignificant15(0.3f) + "|" +
                               FormatJsonNumber(2.5);
  double scanned = 0;
  ASSERT_EQ(ScanNumber("1.5", scanned), TNumberScan::Ok);

  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kestrin-locale";
  std::filesystem::create_directories(dir);
  const std::string command =
      "localedef -i de_DE -f UTF-8 " + (dir / "de_DE.UTF-8").string() + " >/dev/null 2>&1";
  if (!std::filesystem::exists(dir / "de_DE.UTF-8") && std::system(command.c_str()) != 0)
    GTEST_SKIP() << "cannot generate a de_DE.UTF-8 locale with localedef here";
  setenv("LOCPATH", dir.c_str(), 1);
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "the generated locale does not load";
  const bool comma = std::string(std::localeconv()->decimal_point) == ",";
  const std::string actual = Format("%f|%g|%.3f", 1.25, 0.5, -3.75) + "|" + FormatPattern3(12.5f) +
                             "|" + FormatSignificant15(0.3f) + "|" + FormatJsonNumber(2.5);
  double scannedUnderLocale = 0;
  const TNumberScan scan = ScanNumber("1.5", scannedUnderLocale);
  std::setlocale(LC_ALL, "C");
  unsetenv("LOCPATH");
  ASSERT_TRUE(comma) << "the generated locale should write decimal commas";
  EXPECT_EQ(actual, expected);
  EXPECT_EQ(scan, TNumberScan::Ok);
  EXPECT_EQ(scannedUnderLocale, 1.5);
}

}  // namespace
}  // namespace ovr
