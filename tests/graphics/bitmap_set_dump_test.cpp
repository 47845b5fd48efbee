#include "graphics/bitmap_set_dump.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace ovr {
namespace {

TEST(BitmapSetDump, TheSetsNameMakesFoldersBelowTheDumpFolder) {
  struct Case {
    const char* Name;
    std::optional<std::string> Folder;
  };
  const Case cases[] = {
      {"logo", "/cache/logo"},
      {"Icons\\logo", "/cache/Icons/logo"},
      {"Icons/logo", "/cache/Icons/logo"},
      {"a\\b/c", "/cache/a/b/c"},
      {"..logo..", "/cache/..logo.."},
      // Everything that would climb out, stay, or name the folder itself.
      {"..\\..\\x", std::nullopt},
      {"a\\..\\..\\x", std::nullopt},
      {"../x", std::nullopt},
      {".", std::nullopt},
      {"a\\.\\b", std::nullopt},
      {"\\x", std::nullopt},
      {"/etc/x", std::nullopt},
      {"a\\\\b", std::nullopt},
      {"a\\", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(BitmapSetDumpFolder("/cache", c.Name), c.Folder) << c.Name;
  EXPECT_EQ(BitmapSetDumpFolder("/cache", std::string("a\0b", 3)), std::nullopt);
  EXPECT_EQ(BitmapSetDumpFolder("/cache/", "logo"), "/cache/logo");
  // No dump folder: nothing is dumped.
  EXPECT_EQ(BitmapSetDumpFolder("", "logo"), std::nullopt);
}

TEST(BitmapSetDump, FileNamesCarryTheDeviceAndTheScaleTimesTen) {
  EXPECT_EQ(BitmapDumpFileName("android-phone", 1.5f), "android-phone@15x.png");
  EXPECT_EQ(BitmapDumpFileName("universal-universal", 2), "universal-universal@20x.png");
  // Truncated: two scales may share a name, which the set must not dump over.
  EXPECT_EQ(BitmapScaleSuffix(1.55f), "15");
  // The product is a single: 2.3 is a little below 2.3, yet gives 23.
  EXPECT_EQ(BitmapScaleSuffix(2.3f), "23");
  EXPECT_EQ(BitmapScaleSuffix(0.05f), "0");
  EXPECT_EQ(BitmapScaleSuffix(std::numeric_limits<float>::quiet_NaN()), "0");
  EXPECT_EQ(BitmapScaleSuffix(std::numeric_limits<float>::max()), "9223372036854775807");
}

}  // namespace
}  // namespace ovr
