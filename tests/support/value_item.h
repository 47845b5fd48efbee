// A collection item with one published number: what the stream tests put in
// their components' collections.
#pragma once

#include <cstdint>

#include "foundation/class_info.h"
#include "foundation/classes.h"

namespace ovr::test {

class TValueItem : public TCollectionItem {
  OVR_PERSISTENT(TValueItem)

 public:
  using TCollectionItem::TCollectionItem;
  int32_t Value() const noexcept { return FValue; }
  void SetValue(int32_t value) noexcept { FValue = value; }

  static const TPropInfo PublishedProperties[];

 private:
  int32_t FValue = 0;
};

}  // namespace ovr::test
