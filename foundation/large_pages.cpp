#include "foundation/large_pages.h"

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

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

namespace {

// glibc's own defaults: blocks from 128 KiB on are mapped apart, and the
// heap's top is given back from 128 KiB on.
constexpr int kDefaultMmapThreshold = 128 << 10;
constexpr int kDefaultTrimThreshold = 128 << 10;
// The highest mapping threshold glibc takes, and a block well below it with
// the allocator's own header added.
constexpr int kMostMmapThreshold = 32 << 20;
constexpr size_t kHeapBlock = size_t{31} << 20;
constexpr size_t kMostRoom = size_t{1} << 30;

}  // namespace

TLargeHeapRoom::TLargeHeapRoom(size_t bytes) noexcept {
  if (bytes < kLargePageSize) return;
  // Blocks below the mapping threshold come from the heap, and freeing them
  // at its top only moves the top back while trimming is off: the grown
  // heap stays, advised, for the small blocks that follow.
  if (mallopt(M_MMAP_THRESHOLD, kMostMmapThreshold) == 0) return;
  mallopt(M_TRIM_THRESHOLD, INT32_MAX);
  FGrown = true;
  std::array<char*, kMostRoom / kHeapBlock + 1> blocks{};
  size_t count = 0;
  // Neighbouring blocks are advised as one span, so that the large pages
  // across their seams are advised too.
  char* spanBegin = nullptr;
  char* spanEnd = nullptr;
  for (size_t room = 0; room < std::min(bytes, kMostRoom) && count < blocks.size();
       room += kHeapBlock) {
    char* block = static_cast<char*>(malloc(kHeapBlock));
    if (!block) break;
    blocks[count++] = block;
    constexpr ptrdiff_t kMostSeam = 64;
    if (spanEnd && block >= spanEnd && block - spanEnd <= kMostSeam) {
      spanEnd = block + kHeapBlock;
      continue;
    }
    if (spanBegin) AdviseLargePages(spanBegin, static_cast<size_t>(spanEnd - spanBegin));
    spanBegin = block;
    spanEnd = block + kHeapBlock;
  }
  if (spanBegin) AdviseLargePages(spanBegin, static_cast<size_t>(spanEnd - spanBegin));
  // Last first, so that each joins the top as it is freed.
  while (count > 0) free(blocks[--count]);
  mallopt(M_MMAP_THRESHOLD, kDefaultMmapThreshold);
}

TLargeHeapRoom::~TLargeHeapRoom() {
  if (!FGrown) return;
  mallopt(M_TRIM_THRESHOLD, kDefaultTrimThreshold);
  // The threshold acts only at a later free, and a process that goes on
  // after a large conversion would hold the grown heap's free top until then:
  // give it back now, as a heap that was never grown would have.
  malloc_trim(kDefaultTrimThreshold);
}

std::pmr::memory_resource* LargeBufferResource() noexcept {
  // Never destroyed: arenas in objects with static storage may still give
  // their buffers back after this unit's statics are gone.
  static TLargeBufferResource* const resource = new TLargeBufferResource;
  return resource;
}

}  // namespace ovr
