// Seeded sequences for the hostile-handler tests: handlers that free, add and
// remove at random at every call out. The ordinary run takes a few hundred
// sequences; KESTRIN_HOSTILE_RUNS asks for more (a long run by hand, which
// KESTRIN_HOSTILE_FIRST lets start at a later seed, so that several processes
// share it), and KESTRIN_HOSTILE_SEED replays one seed. The seed being run is printed when a
// sequence fails, and also when a sanitizer report, an abort or the watchdog
// ends the process, so every failure can be replayed.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>

namespace ovr::test {

/// A small deterministic random source for one sequence.
class THostileRandom {
 public:
  explicit THostileRandom(uint64_t seed) : FEngine(seed) {}
  /// A number in [0, bound); 0 for a bound of 0.
  size_t Below(size_t bound) {
    return bound ? std::uniform_int_distribution<size_t>(0, bound - 1)(FEngine) : 0;
  }
  /// True with the given chance in [0, 1].
  bool Chance(double p) { return std::bernoulli_distribution(p)(FEngine); }

 private:
  std::mt19937_64 FEngine;
};

/// Runs `sequence` once per seed: `ordinary` seeds from 1 (or from
/// KESTRIN_HOSTILE_FIRST), or as many as KESTRIN_HOSTILE_RUNS says, or only
/// KESTRIN_HOSTILE_SEED. Stops at the first
/// sequence that records a test failure and names its seed. `what` names the
/// subsystem in the messages.
void RunHostileSequences(const std::string& what, int ordinary,
                         const std::function<void(uint64_t seed)>& sequence);

}  // namespace ovr::test
