// Objects owned by a table keyed by GUID, in one flat array.
//
// A node per entry (`std::unordered_map`) costs a lookup three or four
// scattered reads (the bucket, the node before, the node itself) and an
// allocation of 48 bytes per entry; with 100,000 entries the nodes outgrow
// the caches and every lookup misses them several times. Here an object's
// address is one slot of a power-of-two array, found by linear probing from
// its key's home slot: a lookup reads the array and the object it wants (and
// rarely another), and an entry costs 16 to 32 bytes of the array.
//
// `T` is an object that names its own key with `const TGUID& Id() const`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "foundation/guid.h"
#include "foundation/object.h"

namespace ovr {

template <class T>
class TGuidTable {
 public:
  TGuidTable() = default;
  TGuidTable(const TGuidTable&) = delete;
  TGuidTable& operator=(const TGuidTable&) = delete;
  /// Frees the objects still in the table.
  ~TGuidTable() { Clear(); }

  size_t Size() const noexcept { return FSize; }
  bool Empty() const noexcept { return FSize == 0; }

  /// The object filed under `key`, or nullptr.
  T* Find(const TGUID& key) const noexcept {
    if (FSize == 0) return nullptr;
    for (size_t i = Home(key);; i = Next(i)) {
      T* const item = FSlots[i];
      if (!item || item->Id() == key) return item;
    }
  }
  bool Contains(const TGUID& key) const noexcept { return Find(key) != nullptr; }

  /// Files `item` under its key, which must not be in the table. Raises
  /// (out of memory) only before it changes anything: `item` then stays with
  /// the caller.
  void Insert(Owned<T>& item) {
    Reserve(FSize + 1);
    size_t i = Home(item->Id());
    while (FSlots[i]) i = Next(i);
    FSlots[i] = item.release();
    ++FSize;
  }

  /// Takes the object filed under `key` out of the table; null when none is.
  Owned<T> Extract(const TGUID& key) noexcept {
    if (FSize == 0) return nullptr;
    size_t hole = Home(key);
    for (;; hole = Next(hole)) {
      if (!FSlots[hole]) return nullptr;
      if (FSlots[hole]->Id() == key) break;
    }
    Owned<T> taken(FSlots[hole]);
    // Entries after the hole that could not sit in it when they came move
    // back, so that every entry stays reachable from its home slot without
    // marks for the removed ones, which would lengthen every later search.
    const size_t mask = FSlots.size() - 1;
    for (size_t i = Next(hole); FSlots[i]; i = Next(i)) {
      const size_t home = Home(FSlots[i]->Id());
      if (((i - home) & mask) >= ((i - hole) & mask)) {
        FSlots[hole] = FSlots[i];
        hole = i;
      }
    }
    FSlots[hole] = nullptr;
    --FSize;
    return taken;
  }

  /// Frees every object. The table is emptied first, so that a destructor
  /// that looks into it finds it consistent.
  void Clear() noexcept {
    while (!FSlots.empty()) {
      std::vector<T*> old;
      old.swap(FSlots);
      FSize = 0;
      FShift = 64;
      for (T* item : old) Owned<T>(item).reset();
    }
  }

  void Swap(TGuidTable& other) noexcept {
    FSlots.swap(other.FSlots);
    std::swap(FSize, other.FSize);
    std::swap(FShift, other.FShift);
  }

 private:
  static constexpr size_t kLeastSlots = 16;

  /// Multiplied out and taken from the top bits, so that keys that differ
  /// only in some of their bits still spread over the whole array.
  size_t Home(const TGUID& key) const noexcept {
    return static_cast<size_t>((uint64_t{std::hash<TGUID>()(key)} * 0x9E3779B97F4A7C15ULL) >>
                               FShift);
  }
  size_t Next(size_t i) const noexcept { return (i + 1) & (FSlots.size() - 1); }

  /// Room for `count` entries at most half full; a table that has shrunk to
  /// an eighth of its room gives half of it back.
  void Reserve(size_t count) {
    size_t slots = FSlots.size();
    if (slots == 0) slots = kLeastSlots;
    while (count * 2 > slots) slots *= 2;
    while (slots > kLeastSlots && count * 8 < slots) slots /= 2;
    if (slots == FSlots.size()) return;
    std::vector<T*> old(slots);
    old.swap(FSlots);
    FShift = 64;
    for (size_t s = slots; s > 1; s /= 2) --FShift;
    for (T* item : old)
      if (item) {
        size_t i = Home(item->Id());
        while (FSlots[i]) i = Next(i);
        FSlots[i] = item;
      }
  }

  std::vector<T*> FSlots;  ///< owned, null where free; a power of two in size, or empty
  size_t FSize = 0;
  unsigned FShift = 64;  ///< 64 less the bits of a slot's index
};

}  // namespace ovr
