/*
 * Replaces the program's global operator new and delete, unless a sanitizer is detected, with
 * versions that count blocks, bytes in use and peak bytes in three relaxed atomics. MeasureHeap
 * takes a snapshot of the counters, resets the peak to the current use, runs the work and reports
 * the differences. Under a sanitizer none of this is compiled, and HeapIsCounted answers false.
 */
#include "tests/support/heap/heap_counter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

// GCC names the sanitizers by macros, clang by features.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KESTRIN_HEAP_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KESTRIN_HEAP_UNDER_SANITIZER 1
#endif
#endif

namespace {

std::atomic<size_t> gAllocations{0};
std::atomic<size_t> gInUse{0};
std::atomic<size_t> gPeak{0};

#ifndef KESTRIN_HEAP_UNDER_SANITIZER
void* Allocate(size_t size) {
  // A size of zero asks malloc for one byte. Bytes are counted by malloc_usable_size, the same
  // measure Release subtracts, so the in-use total returns to its start once every block is freed.
  void* block = std::malloc(size ? size : 1);
  if (!block) throw std::bad_alloc();
  const size_t usable = malloc_usable_size(block);
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  const size_t now = gInUse.fetch_add(usable, std::memory_order_relaxed) + usable;
  size_t peak = gPeak.load(std::memory_order_relaxed);
  // Raises gPeak only when now is higher; a failed exchange reloads peak, so the loop also ends
  // once another thread has stored a value at least as high.
  while (now > peak && !gPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
  return block;
}

void Release(void* block) noexcept {
  if (!block) return;
  gInUse.fetch_sub(malloc_usable_size(block), std::memory_order_relaxed);
  std::free(block);
}
#endif

}  // namespace

#ifndef KESTRIN_HEAP_UNDER_SANITIZER
void* operator new(size_t size) {
  return Allocate(size);
}
void* operator new[](size_t size) {
  return Allocate(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* block) noexcept {
  Release(block);
}
void operator delete[](void* block) noexcept {
  Release(block);
}
void operator delete(void* block, size_t) noexcept {
  Release(block);
}
void operator delete[](void* block, size_t) noexcept {
  Release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  Release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  Release(block);
}
#endif

namespace ovr::test {

bool HeapIsCounted() noexcept {
#ifdef KESTRIN_HEAP_UNDER_SANITIZER
  return false;
#else
  return true;
#endif
}

THeapUse MeasureHeap(const std::function<void()>& work) {
  const size_t allocations = gAllocations.load();
  const size_t before = gInUse.load();
  // Resetting the peak to current use makes the result a climb: with 1000 bytes in use, work that
  // holds at most 64 more reports a Peak of 64.
  gPeak.store(before);
  work();
  return {gAllocations.load() - allocations, gPeak.load() - before};
}

}  // namespace ovr::test
