/*
 * Checks how FindNearestScale picks, from a list of scales, the one closest to a screen scale, and
 * that SortedScales orders scales ascending.
 */
#include "graphics/bitmap_set_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace ovr {
namespace {

// A tie goes to the lower scale: 2.5 lies 0.5 from both 2 and 3 and gives 2, and 1.5 gives 1;
// screens beyond either end take the nearest end, so 0.5 gives 1 and 4 gives 3.
TEST(BitmapSetScale, NearestScaleTiesToTheLower) {
  const std::vector<float> scales{1, 2, 3};
  struct Case {
    float Screen;
    float Expected;
  };
  const Case cases[] = {
      {2, 2}, {2.4f, 2}, {2.5f, 2}, {2.6f, 3}, {0.5f, 1}, {4, 3}, {1, 1}, {3, 3}, {1.5f, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(FindNearestScale(scales, c.Screen), c.Expected) << c.Screen;
  EXPECT_EQ(FindNearestScale(std::vector<float>{1.5f}, 3), 1.5f);
  // NaN is expected to pick the last scale, 3, while minus infinity picks the first, 1.
  EXPECT_EQ(FindNearestScale(scales, std::numeric_limits<float>::quiet_NaN()), 3);
  EXPECT_EQ(FindNearestScale(scales, -std::numeric_limits<float>::infinity()), 1);
}

TEST(BitmapSetScale, SortsAscending) {
  const std::vector<float> sorted = SortedScales({3, 1, 2.5f, 0.75f});
  EXPECT_EQ(sorted, (std::vector<float>{0.75f, 1, 2.5f, 3}));
}

}  // namespace
}  // namespace ovr
