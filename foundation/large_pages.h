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

}  // namespace ovr
