// The keys of one JSON object while it is read, so that a repeated key is
// found at once instead of among all the keys before it. The keys come from
// outside text, so the hash is keyed per process (seeded_hash.h): no file can
// make its keys collide on purpose, and an object of n keys costs O(n)
// expected probes whatever its keys are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/seeded_hash.h"

namespace ovr {

/// Positions of the distinct keys of one object, in the order they came.
class TJsonKeyIndex {
 public:
  /// The hash of the keys; outside text must not choose its collisions.
  using THash = TSeededHash;
  /// Up to this many keys are compared one by one, without a table.
  static constexpr uint32_t kSmall = 16;

  /// The position of `key` among the keys added so far, or, when it is new,
  /// the position it is added at (the count before it). `keyAt(i)` gives the
  /// key at position i.
  template <class TKeyAt>
  uint32_t FindOrAdd(std::string_view key, const TKeyAt& keyAt) {
    if (FSlots.empty()) {
      for (uint32_t i = 0; i < FCount; ++i) {
        ++FProbes;
        if (keyAt(i) == key) return i;
      }
      if (FCount < kSmall) return FCount++;
      Grow(keyAt);
    }
    size_t slot = Slot(key);
    while (FSlots[slot] != 0) {
      ++FProbes;
      if (keyAt(FSlots[slot] - 1) == key) return FSlots[slot] - 1;
      slot = (slot + 1) & (FSlots.size() - 1);
    }
    // A new key: the table grows first, over the keys it holds.
    if (2 * (static_cast<size_t>(FCount) + 1) > FSlots.size()) {
      Grow(keyAt);
      slot = Slot(key);
      while (FSlots[slot] != 0) slot = (slot + 1) & (FSlots.size() - 1);
    }
    FSlots[slot] = ++FCount;
    return FCount - 1;
  }

  /// The number of distinct keys.
  uint32_t Count() const noexcept { return FCount; }
  /// Keys compared so far: the cost of the lookups, for tests of the worst case.
  uint64_t Probes() const noexcept { return FProbes; }

 private:
  size_t Slot(std::string_view key) const noexcept { return THash{}(key) & (FSlots.size() - 1); }

  // A table at most half full, filled again from the keys.
  template <class TKeyAt>
  void Grow(const TKeyAt& keyAt) {
    size_t capacity = 64;
    while (capacity < 4 * static_cast<size_t>(FCount)) capacity <<= 1;
    FSlots.assign(capacity, 0);
    for (uint32_t i = 0; i < FCount; ++i) {
      size_t slot = Slot(keyAt(i));
      while (FSlots[slot] != 0) slot = (slot + 1) & (capacity - 1);
      FSlots[slot] = i + 1;
    }
  }

  std::vector<uint32_t> FSlots;  ///< position + 1 of a key; 0 for a free slot
  uint32_t FCount = 0;
  uint64_t FProbes = 0;
};

}  // namespace ovr
