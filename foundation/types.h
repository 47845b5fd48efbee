// Shared value types of the framework (unit OVR.Types): colours, optional
// values and the framework's own exception.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "foundation/exceptions.h"
#include "foundation/geometry.h"

namespace ovr {

/// 32-bit colour with alpha; read as a number it is AARRGGBB.
using TAlphaColor = uint32_t;

/// The framework's exception for rules broken by a caller.
OVR_DECLARE_EXCEPTION(EovException, Exception);

/// Text of the failure when an empty optional value is read.
inline constexpr const char* SNoSuchValue = "No such value";

/// An optional value: reading an empty one raises "No such value".
template <class T>
class TovNullable {
 public:
  TovNullable() = default;
  TovNullable(T value) : FValue(std::move(value)), FHasValue(true) {}
  static TovNullable Create(T value) { return TovNullable(std::move(value)); }
  static TovNullable Empty() { return TovNullable(); }

  bool HasValue() const noexcept { return FHasValue; }
  /// The value; raises Exception "No such value" when there is none.
  const T& Get() const {
    if (!FHasValue) throw Exception(SNoSuchValue);
    return FValue;
  }
  /// The value, or `fallback` when there is none.
  T GetOr(T fallback) const { return FHasValue ? FValue : fallback; }
  friend bool operator==(const TovNullable&, const TovNullable&) = default;

 private:
  T FValue{};
  bool FHasValue = false;
};

}  // namespace ovr
