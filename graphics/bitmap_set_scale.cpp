/*
 * Picks a bitmap set's scale for a screen scale from an ascending list, such as the one
 * SortedScales returns.
 */
#include "graphics/bitmap_set_scale.h"

#include <algorithm>
#include <cmath>

namespace ovr {

float FindNearestScale(std::span<const float> scales, float screenScale) {
  const auto above = std::find_if(scales.begin(), scales.end(),
                                  [screenScale](float scale) { return scale > screenScale; });
  if (above == scales.end()) return scales.back();
  if (above == scales.begin()) return scales.front();
  const float low = *(above - 1), high = *above;
  // In double: the distances of singles are exact there.
  const double toLow = double(screenScale) - low, toHigh = double(high) - screenScale;
  // Ties go to the lower scale: for {1, 2, 3} and a screen scale of 1.5, both distances are 0.5,
  // so 1 is returned.
  return toHigh < toLow ? high : low;
}

std::vector<float> SortedScales(std::vector<float> scales) {
  std::sort(scales.begin(), scales.end(), [](float a, float b) {
    // NaN is never less than anything and every number is less than NaN, so NaN sorts last.
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
  });
  return scales;
}

}  // namespace ovr
