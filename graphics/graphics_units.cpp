/*
 * Builds once, on the first call, the assets layer's units followed by the canvas types and canvas
 * units, and returns a span over that static list.
 */
#include "graphics/graphics_units.h"

#include <vector>

#include "assets/assets_units.h"
#include "graphics/canvas.h"
#include "graphics/canvas_types.h"

namespace ovr {

std::span<const TUnitEntry> GraphicsUnits() {
  static const std::vector<TUnitEntry> units = [] {
    std::vector<TUnitEntry> all(AssetsUnits().begin(), AssetsUnits().end());
    all.push_back(CanvasTypesUnit);
    all.push_back(CanvasUnit);
    return all;
  }();
  return units;
}

}  // namespace ovr
