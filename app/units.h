// The program's units in link order, started before the main program and
// shut down after it in reverse.
#pragma once

#include <span>

#include "foundation/startup.h"

namespace kestrin {

/// Every unit of the program that has start-up or shut-down work, in link order.
std::span<const ovr::TUnitEntry> ProgramUnits();

}  // namespace kestrin
