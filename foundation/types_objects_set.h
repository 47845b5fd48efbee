// Generic sets (unit OVR.Types.ObjectsSet): what the autorelease pool records
// as pending.
#pragma once

#include <cstddef>
#include <functional>
#include <unordered_set>

#include "foundation/object.h"

namespace ovr {

/// A hash set of values: object addresses or interface references. A set of
/// references (`std::shared_ptr`) keeps each element alive while it is in the
/// set. No lock.
template <class T, class Hash = std::hash<T>>
class TovSet : public TObject {
  OVR_CLASS(TovSet)
 public:
  /// The value is in the set.
  bool Contains(const T& value) const { return FItems.contains(value); }
  /// Adds the value; a value already there stays one element.
  void Include(const T& value) { FItems.insert(value); }
  /// Removes the value; an absent one is ignored.
  void Exclude(const T& value) { FItems.erase(value); }
  size_t Count() const noexcept { return FItems.size(); }

 private:
  std::unordered_set<T, Hash> FItems;
};

}  // namespace ovr
