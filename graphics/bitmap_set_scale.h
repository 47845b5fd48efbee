// The choice of a bitmap set among its scales: pure rules, without the set.
#pragma once

#include <span>
#include <vector>

namespace ovr {

/// The scale of `scales` (ascending, not empty) nearest to `screenScale`: the
/// smallest one above it is taken only when it is strictly nearer than the
/// largest one at or below it, so ties go to the lower scale. Below the
/// smallest scale it is the smallest, above the largest the largest. A NaN
/// screen scale is above no scale and gives the largest.
float FindNearestScale(std::span<const float> scales, float screenScale);

/// `scales` in ascending order; NaN (which no set holds) last.
std::vector<float> SortedScales(std::vector<float> scales);

}  // namespace ovr
