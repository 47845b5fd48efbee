#include "foundation/startup.h"

#include <exception>

namespace ovr {

TUnitsScope::TUnitsScope(std::span<const TUnitEntry> units) : FUnits(units) {
  try {
    for (const TUnitEntry& unit : FUnits) {
      if (unit.Initialization) unit.Initialization();
      ++FStarted;
    }
  } catch (...) {
    // The start-up failure is the one worth reporting; a shut-down failure
    // on the way out would only hide it.
    try {
      Shutdown();
    } catch (...) {
    }
    throw;
  }
}

TUnitsScope::~TUnitsScope() {
  try {
    Shutdown();
  } catch (...) {
    // An exception never leaves a destructor; callers that want to see it
    // call Shutdown themselves.
  }
}

void TUnitsScope::Shutdown() {
  std::exception_ptr first;
  while (FStarted > 0) {
    const TUnitEntry& unit = FUnits[--FStarted];
    if (!unit.Finalization) continue;
    try {
      unit.Finalization();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

}  // namespace ovr
