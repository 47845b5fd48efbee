// Sets of enumeration values, as the run time keeps state flags and options.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace ovr {

/// A set of values of the enumeration `E`, whose values lie in 0..63.
template <class E>
class TSet {
  static_assert(std::is_enum_v<E>);

 public:
  constexpr TSet() noexcept = default;
  constexpr TSet(std::initializer_list<E> values) noexcept {
    for (const E value : values) Include(value);
  }

  constexpr bool Contains(E value) const noexcept { return (FBits & Bit(value)) != 0; }
  constexpr bool IsEmpty() const noexcept { return FBits == 0; }
  constexpr TSet& Include(E value) noexcept {
    FBits |= Bit(value);
    return *this;
  }
  constexpr TSet& Exclude(E value) noexcept {
    FBits &= ~Bit(value);
    return *this;
  }
  /// The values in both sets.
  constexpr TSet operator*(TSet other) const noexcept { return FromBits(FBits & other.FBits); }
  /// The values in either set.
  constexpr TSet operator+(TSet other) const noexcept { return FromBits(FBits | other.FBits); }
  friend constexpr bool operator==(TSet, TSet) noexcept = default;

  /// Bit n stands for the member of ordinal n.
  constexpr uint64_t Bits() const noexcept { return FBits; }
  static constexpr TSet FromBits(uint64_t bits) noexcept {
    TSet set;
    set.FBits = bits;
    return set;
  }

 private:
  static constexpr uint64_t Bit(E value) noexcept {
    const auto index = static_cast<int64_t>(static_cast<std::underlying_type_t<E>>(value));
    return index >= 0 && index < 64 ? uint64_t{1} << index : 0;
  }
  uint64_t FBits = 0;
};

}  // namespace ovr
