// The start-up table of the graphics layer, for programs and tests built on
// the framework.
#pragma once

#include <span>

#include "foundation/startup.h"

namespace ovr {

/// The assets layer's units, then the graphics layer's, in link order.
std::span<const TUnitEntry> GraphicsUnits();

}  // namespace ovr
