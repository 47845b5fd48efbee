#include "vectorimage/svg_colors.h"

#include <gtest/gtest.h>

namespace ovr {
namespace {

TEST(TsvgColors, HoldsTheSvgKeywordsAndNone) {
  EXPECT_EQ(TsvgColors::Count(), 149u);
}

TEST(TsvgColors, GivesTheStandardValues) {
  const std::pair<const char*, const char*> cases[] = {
      {"aliceblue", "#FFF0F8FF"},
      {"black", "#FF000000"},
      {"yellowgreen", "#FF9ACD32"},
      {"none", "#00000000"},
      {"gray", "#FF808080"},
      {"grey", "#FF808080"},
      {"cyan", "#FF00FFFF"},
      {"aqua", "#FF00FFFF"},
      {"lightgoldenrodyellow", "#FFFAFAD2"},
      // These four differ in X11's colour data; the SVG values are meant.
      {"green", "#FF008000"},
      {"maroon", "#FF800000"},
      {"purple", "#FF800080"},
      {"darkgrey", "#FFA9A9A9"},
      // The one keyword that CSS Color 4 adds.
      {"rebeccapurple", "#FF663399"},
  };
  for (const auto& [name, expected] : cases) {
    std::string color = "stale";
    EXPECT_TRUE(TsvgColors::TryGetValue(name, color)) << name;
    EXPECT_EQ(color, expected) << name;
  }
}

TEST(TsvgColors, IgnoresAsciiLetterCaseOnly) {
  for (const char* name : {"Red", "RED", "red", "rEd"}) {
    std::string color;
    EXPECT_TRUE(TsvgColors::TryGetValue(name, color)) << name;
    EXPECT_EQ(color, "#FFFF0000") << name;
  }
}

TEST(TsvgColors, MissesLeaveTheColourEmpty) {
  const char* misses[] = {
      "",
      " red",
      "red;",
      "red ",
      "#ff0000",
      "transparent",
      "currentColor",
      "lightgoldenrodyellowx",
      "r\xC3\xA9"
      "d",
  };
  for (const char* name : misses) {
    std::string color = "stale";
    EXPECT_FALSE(TsvgColors::TryGetValue(name, color)) << name;
    EXPECT_EQ(color, "") << name;
  }
  // A name with an embedded NUL is not the keyword before it.
  std::string color;
  EXPECT_FALSE(TsvgColors::TryGetValue(std::string_view("red\0x", 5), color));
}

}  // namespace
}  // namespace ovr
