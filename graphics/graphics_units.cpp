#include "graphics/graphics_units.h"

#include <vector>

#include "assets/assets_units.h"
#include "graphics/assets_bitmap_set.h"
#include "graphics/canvas.h"

namespace ovr {

std::span<const TUnitEntry> GraphicsUnits() {
  static const std::vector<TUnitEntry> units = [] {
    const std::span<const TUnitEntry> assets = AssetsUnits();
    std::vector<TUnitEntry> list(assets.begin(), assets.end());
    list.push_back(AssetsBitmapSetUnit);
    list.push_back(CanvasUnit);
    return list;
  }();
  return units;
}

}  // namespace ovr
