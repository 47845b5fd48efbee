// The start-up table of the interface layer, for programs and tests built on
// the whole framework.
#pragma once

#include <span>

#include "foundation/startup.h"

namespace ovr {

/// The graphics layer's units (and the assets layer's below them), then the
/// interface layer's, each after the units it needs.
std::span<const TUnitEntry> UIUnits();

}  // namespace ovr
