/*
 * Tests the large-page helpers, starting with LargePagesWithin's arithmetic on address ranges. On
 * kernels that take the advice, it then checks that the buffer resource, file reading and a
 * TLargeHeapRoom place their memory in advised regions. The room tests also use glibc's mallinfo2
 * to show that the heap shrinks back once a room ends. They skip under sanitizers, whose
 * allocators ignore glibc's settings.
 */
#include "foundation/large_pages.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include <memory>
#include <string>
#include <vector>

#include "foundation/files.h"
#include "tests/support/large_pages.h"

namespace ovr {
namespace {

constexpr uintptr_t kPage = kLargePageSize;

TEST(LargePagesWithin, KeepsOnlyTheWholeAlignedPages) {
  struct TCase {
    const char* Name;
    uintptr_t Address;
    size_t Size;
    uintptr_t Begin;
    uintptr_t End;
  };
  // The span keeps only the whole pages inside [Address, Address + Size), or 0 to 0 when none fit.
  // For example, 4·kPage+16 with size 3·kPage ends at 7·kPage+16, so the start rounds up to
  // 5·kPage and the end rounds down to 7·kPage. With SIZE_MAX the range is cut at the top of the
  // address space, and the top page, whose end would wrap to zero, is left out.
  const TCase cases[] = {
      {"nothing", 4 * kPage, 0, 0, 0},
      {"less than a page", 4 * kPage, kPage - 1, 0, 0},
      {"one aligned page", 4 * kPage, kPage, 4 * kPage, 5 * kPage},
      {"a page, misaligned", 4 * kPage + 16, kPage, 0, 0},
      {"rounded in at both ends", 4 * kPage + 16, 3 * kPage, 5 * kPage, 7 * kPage},
      {"ends one byte short", 4 * kPage, 2 * kPage - 1, 4 * kPage, 5 * kPage},
      {"runs past the top", UINTPTR_MAX - 3 * kPage, SIZE_MAX, UINTPTR_MAX - 3 * kPage + 1,
       UINTPTR_MAX - kPage + 1},
      {"starts in the top page", UINTPTR_MAX - 16, SIZE_MAX, 0, 0},
  };
  for (const TCase& c : cases) {
    const TLargePageSpan span = LargePagesWithin(c.Address, c.Size);
    EXPECT_EQ(span.Begin, c.Begin) << c.Name;
    EXPECT_EQ(span.End, c.End) << c.Name;
  }
}

// The buffers that a large drawing fills: each large one is advised before
// its first byte is written.
class LargeBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test in this fixture skips instead of failing where the kernel offers no large-page
    // advice.
    if (!test::KernelTakesLargePageAdvice()) GTEST_SKIP() << "no large pages on this kernel";
  }
};

TEST_F(LargeBufferTest, ResourceAdvisesItsLargeBuffers) {
  std::pmr::memory_resource* resource = LargeBufferResource();
  constexpr size_t kSize = size_t{8} << 20;
  void* buffer = resource->allocate(kSize, 16);
  // The middle byte is probed because it lies well away from the block's possibly unaligned ends.
  EXPECT_TRUE(test::AdvisedForLargePages(static_cast<char*>(buffer) + kSize / 2));
  resource->deallocate(buffer, kSize, 16);
}

TEST_F(LargeBufferTest, FileTextIsAdvised) {
  const std::filesystem::path path =
      std::filesystem::path(::testing::TempDir()) / "kestrin-large-pages.txt";
  {
    std::ofstream file(path, std::ios::binary);
    const std::string block(size_t{6} << 20, 'x');
    file.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  const std::string text = ReadFileContent(path);
  // The file is removed before any assertion, so a failing check does not leave the 6 MiB file
  // behind.
  std::filesystem::remove(path);
  ASSERT_EQ(text.size(), size_t{6} << 20);
  EXPECT_TRUE(test::AdvisedForLargePages(text.data() + text.size() / 2));
}

// The sanitizers bring allocators of their own, which glibc's settings do not
// reach.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kGlibcAllocator = false;
#else
constexpr bool kGlibcAllocator = true;
#endif

TEST_F(LargeBufferTest, SmallBlocksMadeInAHeapRoomLieInLargePages) {
  if (!kGlibcAllocator) GTEST_SKIP() << "the sanitizer's allocator takes no heap advice";
  constexpr size_t kRoom = size_t{64} << 20;
  constexpr size_t kBlock = 1000;
  // blocks is declared outside the room's scope, so its blocks are freed only after the room has
  // ended.
  std::vector<std::unique_ptr<char[]>> blocks;
  {
    const TLargeHeapRoom room(kRoom);
    // More than the heap held before: the later blocks come from the room.
    for (size_t made = 0; made < kRoom / 2; made += kBlock)
      blocks.push_back(std::make_unique<char[]>(kBlock));
    EXPECT_TRUE(test::AdvisedForLargePages(blocks.back().get()));
  }
}

// A conversion's blocks are freed before its room ends; what the room grew
// must not stay with the process afterwards.
TEST_F(LargeBufferTest, AHeapRoomGivesBackItsFreeMemoryWhenItEnds) {
  if (!kGlibcAllocator) GTEST_SKIP() << "the sanitizer's allocator takes no heap advice";
  constexpr size_t kRoom = size_t{64} << 20;
  // arena is glibc's count of bytes the main heap has taken from the system, so comparing it
  // before and after measures what the room leaves behind.
  const size_t before = mallinfo2().arena;
  {
    const TLargeHeapRoom room(kRoom);
    // blocks is declared after room, so it is destroyed first and every block is freed while the
    // room still stands.
    std::vector<std::unique_ptr<char[]>> blocks;
    for (size_t made = 0; made < kRoom / 2; made += 1000)
      blocks.push_back(std::make_unique<char[]>(1000));
  }
  // The room grew the heap by more than 32 MiB of blocks, so staying within 4 MiB of the starting
  // size shows that most of it was returned.
  EXPECT_LT(mallinfo2().arena, before + (size_t{4} << 20));
}

}  // namespace
}  // namespace ovr
