#include "foundation/seeded_hash.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

namespace ovr {
namespace {

TEST(SeededHash, FoldsOnlyAsciiLettersForNames) {
  EXPECT_EQ(SeededHashAsciiUpper("Button1_x"), SeededHash("BUTTON1_X"));
  EXPECT_EQ(SeededHashAsciiUpper("\xC3\xA9"), SeededHash("\xC3\xA9"));  // é is not folded
  EXPECT_NE(SeededHash("a"), SeededHash("A"));
}

TEST(SeededHash, EveryLengthAndEveryByteCounts) {
  // Lengths around the 8-byte blocks, and texts that differ in one byte or
  // only in length (trailing NULs), must not meet.
  std::unordered_set<uint64_t> seen;
  std::string text;
  for (int length = 0; length < 40; ++length) {
    EXPECT_TRUE(seen.insert(SeededHash(text)).second) << length;
    std::string other = text;
    for (size_t i = 0; i < other.size(); ++i) {
      other[i] ^= 1;
      EXPECT_NE(SeededHash(other), SeededHash(text)) << length << " " << i;
      other[i] ^= 1;
    }
    text.push_back('\0');
  }
}

}  // namespace
}  // namespace ovr
