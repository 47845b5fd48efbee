// The heap as this test program's own operator new sees it: how many blocks a
// piece of work allocates and how high its use climbs. Deterministic costs of
// work and memory for tests; no timing. A program that links this file counts
// every allocation made through operator new.
#pragma once

#include <cstddef>
#include <functional>

namespace ovr::test {

/// What one piece of work did to the heap.
struct THeapUse {
  /// Blocks allocated.
  size_t Allocations = 0;
  /// The highest use above what was in use when the work began, in bytes.
  size_t Peak = 0;
};

/// Runs `work` and counts its use of the heap. Not reentrant.
THeapUse MeasureHeap(const std::function<void()>& work);

}  // namespace ovr::test
