// What the component reader and writer share of the JSON layout; not part of
// the unit's interface.
#pragma once

#include <deque>
#include <nlohmann/json.hpp>

#include "foundation/liveness.h"

namespace ovr::streaming_detail {

/// Streams keep the order of their keys.
using TJson = nlohmann::ordered_json;

// The keys of one component.
inline constexpr const char* kClassKey = "class";
inline constexpr const char* kNameKey = "name";
inline constexpr const char* kInheritedKey = "inherited";
inline constexpr const char* kPropertiesKey = "properties";
inline constexpr const char* kDefinedKey = "defined";
inline constexpr const char* kChildrenKey = "children";

// A single that JSON has no number for.
inline constexpr const char* kNaNText = "NaN";
inline constexpr const char* kInfinityText = "INF";
inline constexpr const char* kNegativeInfinityText = "-INF";

/// Objects watched across calls into user code, each with its guard. Guards
/// of one object must end innermost first, so they end in the reverse order
/// of their making.
template <class T>
class TGuardedList {
 public:
  struct TEntry {
    explicit TEntry(T& object, TLiveness& liveness) noexcept : Object(&object), Alive(liveness) {}
    T* Object;
    TLivenessGuard Alive;
  };

  TGuardedList() = default;
  TGuardedList(const TGuardedList&) = delete;
  TGuardedList& operator=(const TGuardedList&) = delete;
  ~TGuardedList() {
    while (!FEntries.empty()) FEntries.pop_back();
  }

  void Add(T& object, TLiveness& liveness) { FEntries.emplace_back(object, liveness); }
  const TEntry& Back() const noexcept { return FEntries.back(); }
  auto begin() const noexcept { return FEntries.begin(); }
  auto end() const noexcept { return FEntries.end(); }
  auto rbegin() const noexcept { return FEntries.rbegin(); }
  auto rend() const noexcept { return FEntries.rend(); }

 private:
  // A deque never moves what it holds, and a guard cannot move.
  std::deque<TEntry> FEntries;
};

}  // namespace ovr::streaming_detail
