// Asset names come from configuration files, so a file can choose names that
// collide under an unseeded hash, and a table keyed by them then costs the
// square of their number. The names here collide under libstdc++'s
// std::hash<std::string> whatever its seed: the manager must not care.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "tests/assets/assets_fixture.h"
#include "tests/assets/test_asset.h"
#include "tests/support/watchdog.h"

namespace ovr {
namespace {

// libstdc++'s string hash (MurmurHash64A) mixes each 8-byte block into the
// state as `state = (state ^ Mix(block)) * kMul`. Two blocks whose mixes
// differ only in the top bit leave states that differ only in the top bit
// (the multiplier is odd), and a second pair of blocks with the same top-bit
// difference brings both back to one state, whatever came before. Each such
// 16-byte choice doubles the number of colliding names.
constexpr uint64_t kMul = (uint64_t(0xc6a4a793) << 32) + 0x5bd1e995;
constexpr uint64_t kTop = uint64_t(1) << 63;

constexpr uint64_t ShiftMix(uint64_t v) {
  return v ^ (v >> 47);
}

constexpr uint64_t Inverse(uint64_t odd) {
  uint64_t inverse = odd;  // Newton's iteration: each step doubles the correct bits
  for (int i = 0; i < 6; ++i) inverse *= 2 - odd * inverse;
  return inverse;
}

constexpr uint64_t Mix(uint64_t block) {
  return ShiftMix(block * kMul) * kMul;
}

// The block whose mix is `mix` (ShiftMix by 47 bits is its own inverse).
constexpr uint64_t Unmix(uint64_t mix) {
  return ShiftMix(mix * Inverse(kMul)) * Inverse(kMul);
}

std::string Block(uint64_t value) {
  std::string text(8, '\0');
  std::memcpy(text.data(), &value, 8);
  return text;
}

// 2^bits names of 16 × bits bytes with one std::hash value.
std::vector<std::string> CollidingNames(int bits) {
  std::vector<std::string> choices[2];
  for (int i = 0; i < bits; ++i) {
    const uint64_t first = 0x4E414D4530303030 + uint64_t(i);  // any block will do
    const uint64_t second = 0x4B45595330303030 + uint64_t(i);
    choices[0].push_back(Block(first) + Block(second));
    choices[1].push_back(Block(Unmix(Mix(first) ^ kTop)) + Block(Unmix(Mix(second) ^ kTop)));
  }
  std::vector<std::string> names;
  for (uint64_t n = 0; n < (uint64_t(1) << bits); ++n) {
    std::string name;
    for (int i = 0; i < bits; ++i) name += choices[(n >> i) & 1][size_t(i)];
    names.push_back(std::move(name));
  }
  return names;
}

class AssetNameFloodTest : public test::AssetsTest {};

TEST_F(AssetNameFloodTest, NamesThatCollideUnderTheUnseededHashCostNoMoreThanOthers) {
  const std::vector<std::string> names = CollidingNames(16);
  // They do collide, and so do their ids, which share the suffix.
  const std::hash<std::string> unseeded;
  const std::string suffix = "-universal-universal";
  for (const std::string& name : names) {
    ASSERT_EQ(unseeded(name), unseeded(names[0]));
    ASSERT_EQ(unseeded(name + suffix), unseeded(names[0] + suffix));
  }
  // Far above an honest run; the square of 65,536 names is far beyond it.
  test::TWatchdog watchdog("colliding asset names", std::chrono::seconds(60));
  Owned<TovAssetsManager> manager = Make<TovAssetsManager>();
  for (const std::string& name : names) test::AddTestAsset(*manager, name);
  size_t found = 0;
  for (const std::string& name : names) found += manager->Contains(name) ? 1 : 0;
  EXPECT_EQ(found, names.size());
  EXPECT_EQ(manager->GetAssetsNames().size(), names.size());
}

}  // namespace
}  // namespace ovr
