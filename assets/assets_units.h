// The start-up table of the assets layer, for programs and tests built on the
// framework. The converter does not link this layer: its own table (app/)
// lists only the units of the conversion.
#pragma once

#include <span>

#include "foundation/startup.h"

namespace ovr {

/// The run time's units and the assets layer's, in link order: the
/// reader/writer registry, the asset kinds registering under their type
/// texts, then the manager.
std::span<const TUnitEntry> AssetsUnits();

}  // namespace ovr
