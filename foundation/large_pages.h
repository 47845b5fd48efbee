// Large buffers that are filled once and soon: the input text, the trees made
// from it and the output text. Each page of fresh memory costs a fault the
// first time it is written, and on a virtual machine a fault costs more than
// filling the page does; a 2 MiB page takes the faults of 512 small ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory_resource>

namespace ovr {

/// The size of a large page on Linux x86-64 and arm64 with 4 KiB pages.
inline constexpr size_t kLargePageSize = size_t{2} << 20;

/// The whole large pages inside `size` bytes from address `address`: the
/// first aligned address and the end of the last whole page; empty (`Begin`
/// == `End`) when no whole page fits. Never wraps around the address space.
struct TLargePageSpan {
  uintptr_t Begin = 0;
  uintptr_t End = 0;
};
TLargePageSpan LargePagesWithin(uintptr_t address, size_t size) noexcept;

/// Asks the kernel to back the whole large pages of a buffer with large pages
/// when they are first written. Only advice: the buffer works the same if
/// the kernel declines, and nothing happens to buffers below a large page.
void AdviseLargePages(const void* data, size_t size) noexcept;

/// A memory resource over `new` and `delete` that gives its large buffers
/// that advice: the upstream of the arenas that trees are built in.
std::pmr::memory_resource* LargeBufferResource() noexcept;

/// Room on the heap for a road that is about to make some `bytes` of small
/// blocks (trees, commands, texts): the heap grows once by that much, with
/// the large-page advice, and is not trimmed while the room lives, so that
/// the small blocks fill large pages instead of faulting in page by page.
/// Below a large page, or above 1 GiB, it asks for no more. Meant for the
/// main thread's heap of a one-shot road; the allocator's thresholds are set
/// back to glibc's defaults (fixed, no longer adapting) when it ends, and the
/// heap's free memory is given back to the system then.
class TLargeHeapRoom {
 public:
  explicit TLargeHeapRoom(size_t bytes) noexcept;
  ~TLargeHeapRoom();
  TLargeHeapRoom(const TLargeHeapRoom&) = delete;
  TLargeHeapRoom& operator=(const TLargeHeapRoom&) = delete;

 private:
  bool FGrown = false;
};

}  // namespace ovr
