#include "tests/support/hostile_runs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace ovr::test {
namespace {

// The replay variables change what runs; the run must not depend on anything
// but the seed.
TEST(HostileRuns, EachSeedRunsOnceAndGivesTheSameSequence) {
  std::vector<uint64_t> seeds;
  std::vector<size_t> draws;
  RunHostileSequences("self-test", 5, [&](uint64_t seed) {
    seeds.push_back(seed);
    THostileRandom random(seed);
    draws.push_back(random.Below(1000));
  });
  if (std::getenv("KESTRIN_HOSTILE_RUNS") || std::getenv("KESTRIN_HOSTILE_SEED")) GTEST_SKIP();
  EXPECT_EQ(seeds, (std::vector<uint64_t>{1, 2, 3, 4, 5}));
  THostileRandom again(3);
  EXPECT_EQ(draws[2], again.Below(1000));
  EXPECT_EQ(THostileRandom(7).Below(0), 0u);
}

}  // namespace
}  // namespace ovr::test
