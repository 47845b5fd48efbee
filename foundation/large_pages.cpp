#include "foundation/large_pages.h"

#include <sys/mman.h>

namespace ovr {

TLargePageSpan LargePagesWithin(uintptr_t address, size_t size) noexcept {
  constexpr uintptr_t kMask = kLargePageSize - 1;
  // Both ends are checked against the top of the address space, so that
  // neither rounding nor the sum can wrap.
  if (size < kLargePageSize || address > UINTPTR_MAX - kMask) return {};
  const uintptr_t begin = (address + kMask) & ~kMask;
  const uintptr_t end =
      size > UINTPTR_MAX - address ? UINTPTR_MAX & ~kMask : (address + size) & ~kMask;
  if (end <= begin) return {};
  return {begin, end};
}

void AdviseLargePages(const void* data, size_t size) noexcept {
  const TLargePageSpan span = LargePagesWithin(reinterpret_cast<uintptr_t>(data), size);
  if (span.Begin == span.End) return;
  // Advice: a kernel without large pages refuses it, and the buffer is
  // then backed as before.
  ::madvise(reinterpret_cast<void*>(span.Begin), span.End - span.Begin, MADV_HUGEPAGE);
}

namespace {

class TLargeBufferResource final : public std::pmr::memory_resource {
 private:
  void* do_allocate(size_t bytes, size_t alignment) override {
    void* buffer = std::pmr::new_delete_resource()->allocate(bytes, alignment);
    AdviseLargePages(buffer, bytes);
    return buffer;
  }
  void do_deallocate(void* buffer, size_t bytes, size_t alignment) override {
    std::pmr::new_delete_resource()->deallocate(buffer, bytes, alignment);
  }
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
    return this == &other;
  }
};

}  // namespace

std::pmr::memory_resource* LargeBufferResource() noexcept {
  // Never destroyed: arenas in objects with static storage may still give
  // their buffers back after this unit's statics are gone.
  static TLargeBufferResource* const resource = new TLargeBufferResource;
  return resource;
}

}  // namespace ovr
