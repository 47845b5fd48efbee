// GUIDs and the interfaces they identify.
//
// A framework interface is an abstract class that derives virtually from
// `IInterface` and names itself with `static constexpr TGUID IID` and
// `static constexpr const char* Name`. The virtual base lets one object carry
// several interfaces without two `IInterface` parts, and lets `dynamic_cast`
// cross from any of them to any other.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace ovr {

/// A 128-bit identifier in the layout of its text: one 32-bit group, two
/// 16-bit groups and eight bytes.
struct TGUID {
  uint32_t D1 = 0;
  uint16_t D2 = 0;
  uint16_t D3 = 0;
  uint8_t D4[8] = {};

  /// Reads "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (hex digits in either case);
  /// false, and `guid` untouched, for any other text.
  static constexpr bool TryParse(std::string_view text, TGUID& guid) noexcept;
  /// The identifier of a text known when compiling; a malformed text does not compile.
  static consteval TGUID Parse(std::string_view text);
  /// A new random identifier (version 4, variant 1).
  static TGUID NewGuid();

  /// All sixteen bytes are zero.
  constexpr bool IsEmpty() const noexcept { return *this == TGUID(); }
  /// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with upper-case digits.
  std::string ToString() const;

  friend constexpr bool operator==(const TGUID&, const TGUID&) = default;
  friend constexpr std::strong_ordering operator<=>(const TGUID&, const TGUID&) = default;
};

namespace guid_detail {

constexpr int HexValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads `count` hex digits at `position`; -1 when one of them is not a digit.
constexpr long long HexField(std::string_view text, size_t position, size_t count) noexcept {
  long long value = 0;
  for (size_t i = 0; i < count; ++i) {
    const int digit = HexValue(text[position + i]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

// Not constexpr on purpose: reaching it while compiling `TGUID::Parse` makes
// a malformed literal a compile error.
void MalformedGuidLiteral();

}  // namespace guid_detail

constexpr bool TGUID::TryParse(std::string_view text, TGUID& guid) noexcept {
  if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' ||
      text[19] != '-' || text[24] != '-')
    return false;
  using guid_detail::HexField;
  TGUID result;
  const long long d1 = HexField(text, 1, 8);
  const long long d2 = HexField(text, 10, 4);
  const long long d3 = HexField(text, 15, 4);
  if (d1 < 0 || d2 < 0 || d3 < 0) return false;
  result.D1 = static_cast<uint32_t>(d1);
  result.D2 = static_cast<uint16_t>(d2);
  result.D3 = static_cast<uint16_t>(d3);
  // The last two groups are the eight bytes, split 2 + 6 by the dash.
  constexpr size_t kBytePositions[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (size_t i = 0; i < 8; ++i) {
    const long long byte = HexField(text, kBytePositions[i], 2);
    if (byte < 0) return false;
    result.D4[i] = static_cast<uint8_t>(byte);
  }
  guid = result;
  return true;
}

consteval TGUID TGUID::Parse(std::string_view text) {
  TGUID guid;
  if (!TryParse(text, guid)) guid_detail::MalformedGuidLiteral();
  return guid;
}

/// The base of every framework interface.
class IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{00000000-0000-0000-C000-000000000046}");
  static constexpr const char* Name = "IInterface";

  virtual ~IInterface() = default;
  /// The part of this object that implements the interface `iid`, or nullptr.
  /// The answer for an interface I must be `static_cast<I*>(this)` seen as
  /// `void*`, so that `Supports` can cast it back.
  virtual void* QueryInterface(const TGUID& iid) noexcept {
    (void)iid;
    return nullptr;
  }
};

/// Answers `QueryInterface` for `IInterface` and each listed interface, so
/// that a registry keyed by GUID can check an object at run time.
template <class... Interfaces>
class TInterfacedObject : public virtual IInterface, public Interfaces... {
 public:
  void* QueryInterface(const TGUID& iid) noexcept override {
    void* result = nullptr;
    // The cast keeps clang from calling a fold of one interface an unused value.
    (void)((iid == Interfaces::IID ? (result = static_cast<Interfaces*>(this), true) : false) ||
           ...);
    if (!result && iid == IInterface::IID) result = static_cast<IInterface*>(this);
    return result;
  }
};

/// The interface I of `object`, or nullptr: the object's own `QueryInterface`
/// first, `dynamic_cast` for classes that implement I without answering it.
template <class I, class T>
I* Supports(T* object) noexcept {
  if (!object) return nullptr;
  IInterface* base = nullptr;
  if constexpr (std::is_base_of_v<IInterface, std::remove_cv_t<T>>)
    base = const_cast<std::remove_cv_t<T>*>(object);
  else if constexpr (std::is_polymorphic_v<T>)
    base = dynamic_cast<IInterface*>(const_cast<std::remove_cv_t<T>*>(object));
  if (base)
    if (void* answer = base->QueryInterface(I::IID)) return static_cast<I*>(answer);
  if constexpr (std::is_polymorphic_v<T>)
    return dynamic_cast<I*>(const_cast<std::remove_cv_t<T>*>(object));
  else
    return nullptr;
}

/// The interface I of a shared object, sharing its ownership; empty when unsupported.
template <class I, class T>
std::shared_ptr<I> Supports(const std::shared_ptr<T>& object) noexcept {
  I* answer = Supports<I>(object.get());
  return answer ? std::shared_ptr<I>(object, answer) : std::shared_ptr<I>();
}

}  // namespace ovr

template <>
struct std::hash<ovr::TGUID> {
  size_t operator()(const ovr::TGUID& guid) const noexcept;
};
