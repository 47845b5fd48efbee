// Unit start-up and shut-down.
//
// Nothing of the framework starts by itself: no static object has a
// constructor with side effects. Each unit with start-up or shut-down work
// exposes one entry; the program lists the entries in link order and runs them
// inside one `TUnitsScope`, as do test fixtures that need a unit started.
#pragma once

#include <cstddef>
#include <span>

namespace ovr {

/// One unit's start-up and shut-down work; either may be null.
struct TUnitEntry {
  const char* Name;
  void (*Initialization)();
  void (*Finalization)();
};

/// Runs the initializations in order on construction, and the finalizations
/// of the units whose initialization completed in reverse order at the end.
///
/// When an initialization throws, the units started before it are finalized
/// and the exception propagates; the failing unit is not finalized: like a
/// constructor, an initialization that fails undoes its own work.
class TUnitsScope {
 public:
  explicit TUnitsScope(std::span<const TUnitEntry> units);
  ~TUnitsScope();
  TUnitsScope(const TUnitsScope&) = delete;
  TUnitsScope& operator=(const TUnitsScope&) = delete;

  /// Finalizes now instead of at the end of the scope. Every started unit is
  /// finalized even when one of them throws; the first exception is then
  /// raised again. A second call does nothing.
  void Shutdown();

 private:
  std::span<const TUnitEntry> FUnits;
  size_t FStarted = 0;  ///< units whose initialization completed and that are not finalized
};

}  // namespace ovr
