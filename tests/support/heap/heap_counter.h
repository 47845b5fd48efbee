// The heap as this test program's own operator new sees it: how many blocks a
// piece of work allocates and how high its use climbs. Deterministic costs of
// work and memory for tests; no timing. Only the test programs that measure
// link this library, since its operator new replaces the one of the whole
// program; under a sanitizer it is left out, so that the sanitizer keeps its
// own operator new and its checks of how each block is freed.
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

/// Whether this program counts its heap; false under a sanitizer, where
/// `MeasureHeap` only runs the work and a test of the counts skips them.
bool HeapIsCounted() noexcept;

/// Runs `work` and counts its use of the heap. Not reentrant.
THeapUse MeasureHeap(const std::function<void()>& work);

}  // namespace ovr::test
