// Objects owned by a table keyed by GUID, in one flat array.
//
// A node per entry (`std::unordered_map`) costs a lookup three or four
// scattered reads (the bucket, the node before, the node itself) and an
// allocation of 48 bytes per entry; with 100,000 entries the nodes outgrow
// the caches and every lookup misses them several times. Here an object's
// address and its key's hash share one slot of a power-of-two array, found
// by linear probing from the key's home slot: a lookup reads the array and
// only the object it wants, growing reads the array alone, and an entry
// costs 32 to 64 bytes of the array and no allocation of its own.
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
    const size_t i = Place(key);
    return i == kAbsent ? nullptr : FSlots[i].Item;
  }
  bool Contains(const TGUID& key) const noexcept { return Place(key) != kAbsent; }

  /// Files `item` under its key, which must not be in the table. Raises
  /// (out of memory) only before it changes anything: `item` then stays with
  /// the caller.
  void Insert(Owned<T>& item) {
    Reserve(FSize + 1);
    const uint64_t hash = Mixed(item->Id());
    size_t i = Home(hash);
    while (FSlots[i].Item) i = Next(i);
    FSlots[i] = {hash, item.release()};
    ++FSize;
  }

  /// Takes the object filed under `key` out of the table; null when none is.
  Owned<T> Extract(const TGUID& key) noexcept {
    size_t hole = Place(key);
    if (hole == kAbsent) return nullptr;
    Owned<T> taken(FSlots[hole].Item);
    // Entries after the hole that could not sit in it when they came move
    // back, so that every entry stays reachable from its home slot without
    // marks for the removed ones, which would lengthen every later search.
    const size_t mask = FSlots.size() - 1;
    for (size_t i = Next(hole); FSlots[i].Item; i = Next(i)) {
      const size_t home = Home(FSlots[i].Hash);
      if (((i - home) & mask) >= ((i - hole) & mask)) {
        FSlots[hole] = FSlots[i];
        hole = i;
      }
    }
    FSlots[hole] = {};
    --FSize;
    return taken;
  }

  /// Frees every object. The table is emptied first, so that a destructor
  /// that looks into it finds it consistent.
  void Clear() noexcept {
    while (!FSlots.empty()) {
      std::vector<TSlot> old;
      old.swap(FSlots);
      FSize = 0;
      FShift = 64;
      for (const TSlot& slot : old) Owned<T>(slot.Item).reset();
    }
  }

  void Swap(TGuidTable& other) noexcept {
    FSlots.swap(other.FSlots);
    std::swap(FSize, other.FSize);
    std::swap(FShift, other.FShift);
  }

 private:
  struct TSlot {
    uint64_t Hash = 0;  ///< `Mixed` of the item's key
    T* Item = nullptr;  ///< owned; null for a free slot
  };

  static constexpr size_t kLeastSlots = 16;
  static constexpr size_t kAbsent = SIZE_MAX;

  /// Multiplied out, so that the top bits, which choose the home slot,
  /// depend on every bit of the key: keys that differ only in a few of
  /// their bits still spread over the whole array.
  static uint64_t Mixed(const TGUID& key) noexcept {
    return uint64_t{std::hash<TGUID>()(key)} * 0x9E3779B97F4A7C15ULL;
  }
  size_t Home(uint64_t hash) const noexcept { return static_cast<size_t>(hash >> FShift); }
  size_t Next(size_t i) const noexcept { return (i + 1) & (FSlots.size() - 1); }

  /// The slot of `key`, or `kAbsent`. Only an entry of the same hash is
  /// looked into.
  size_t Place(const TGUID& key) const noexcept {
    if (FSize == 0) return kAbsent;
    const uint64_t hash = Mixed(key);
    for (size_t i = Home(hash);; i = Next(i)) {
      const TSlot& slot = FSlots[i];
      if (!slot.Item) return kAbsent;
      if (slot.Hash == hash && slot.Item->Id() == key) return i;
    }
  }

  /// Room for `count` entries at most half full; a table that has shrunk to
  /// an eighth of its room gives half of it back.
  void Reserve(size_t count) {
    size_t slots = FSlots.size();
    if (slots == 0) slots = kLeastSlots;
    while (count * 2 > slots) slots *= 2;
    while (slots > kLeastSlots && count * 8 < slots) slots /= 2;
    if (slots == FSlots.size()) return;
    std::vector<TSlot> old(slots);
    old.swap(FSlots);
    FShift = 64;
    for (size_t s = slots; s > 1; s /= 2) --FShift;
    for (const TSlot& slot : old)
      if (slot.Item) {
        size_t i = Home(slot.Hash);
        while (FSlots[i].Item) i = Next(i);
        FSlots[i] = slot;
      }
  }

  std::vector<TSlot> FSlots;  ///< a power of two in size, or empty
  size_t FSize = 0;
  unsigned FShift = 64;  ///< 64 less the bits of a slot's index
};

}  // namespace ovr
