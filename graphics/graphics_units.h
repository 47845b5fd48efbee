// The start-up table of the graphics layer, for programs and tests built on
// the framework: the assets layer's units, the asset kinds that need
// bitmaps, and the canvas.
#pragma once

#include <span>

#include "foundation/startup.h"

namespace ovr {

/// `AssetsUnits`, then the bitmap-set and SVG kinds registering their
/// reader/writers, then the canvas.
std::span<const TUnitEntry> GraphicsUnits();

}  // namespace ovr
