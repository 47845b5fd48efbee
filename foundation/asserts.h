// Assertions (unit OVR.Asserts), the exception for broken invariants and the
// messages shared across the framework.
//
// Every check of `TovAssert` is empty in this system: it examines nothing,
// raises nothing and writes nothing, and a failing condition passes silently.
// Callers keep writing them because they document the invariant at the place
// it must hold. Real failures are raised directly: `EovAssertError` for a
// value that a switch over an enumeration does not know or another impossible
// state, `EovException` (types.h) for framework rules broken by a caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <typeinfo>

#include "foundation/exceptions.h"
#include "foundation/guid.h"
#include "foundation/object.h"

namespace ovr {

OVR_DECLARE_EXCEPTION(EovAssertError, EAccessViolation);
/// Raised by the flex manager, which lays controls out over Yoga.
OVR_DECLARE_EXCEPTION(EovFlexManager, Exception);
/// Raised by the native-control factory when a control cannot get its presentation.
OVR_DECLARE_EXCEPTION(EovPresentation, Exception);

/// "Unknown value", formatted with the name of the enumeration type.
inline constexpr const char* SUnknownValue = "Неизвестное значение: type=\"%s\"";
/// "Failure", formatted with the failure's detail.
inline constexpr const char* SFailure = "Неудача. %s";
/// A state value destroyed while still updating: the client missed an EndUpdate.
inline constexpr const char* SStateValueStillUpdating =
    "При удалении объекта состояния TovStateValue обнаружено, что он находится в состоянии "
    "обновления. Это вызвано тем, что клиент не вызвал парный EndUpdate метод";

/// Raises `EovAssertError` with `SUnknownValue` for the enumeration `typeName`.
[[noreturn]] void RaiseUnknownValue(std::string_view typeName);
/// Raises `EovAssertError` with `SFailure` and `detail`.
[[noreturn]] void RaiseFailure(std::string_view detail);

/// A class reference as the checks take it.
using TClassRef = const std::type_info*;

/// The framework's checks. All are empty; see the file comment.
class TovAssert {
 public:
  TovAssert() = delete;

  static void IsTrue(bool, std::string_view) noexcept {}
  static void IsFalse(bool, std::string_view) noexcept {}
  static void IsMainThread(std::string_view) noexcept {}
  static void IsNotMainThread(std::string_view) noexcept {}

  static void IsNotNil(const IInterface*, std::string_view) noexcept {}
  static void IsNotNil(const TObject*, std::string_view) noexcept {}
  static void IsNotNil(TClassRef, std::string_view) noexcept {}
  static void IsNotNil(const void*, std::string_view) noexcept {}
  /// A literal nil would fit every pointer overload equally well.
  static void IsNotNil(std::nullptr_t, std::string_view) noexcept {}

  static void IsNil(const IInterface*, std::string_view) noexcept {}
  static void IsNil(const TObject*, std::string_view) noexcept {}
  static void IsNil(TClassRef, std::string_view) noexcept {}
  static void IsNil(const void*, std::string_view) noexcept {}
  static void IsNil(std::nullptr_t, std::string_view) noexcept {}

  static void IsClass(const TObject*, TClassRef, std::string_view) noexcept {}
  static void IsNotClass(const TObject*, TClassRef, std::string_view) noexcept {}
  static void Implements(const TObject*, const TGUID&, std::string_view) noexcept {}

  static void AreEqual(int32_t, int32_t, std::string_view) noexcept {}
  static void AreEqual(long double, long double, std::string_view) noexcept {}
  static void AreEqual(float, float, std::string_view) noexcept {}

  static void InRange(int32_t, int32_t, int32_t, std::string_view) noexcept {}
  static void InRange(long double, long double, long double, std::string_view) noexcept {}
  static void InRange(float, float, float, std::string_view) noexcept {}

  static void StrickLessThan(int32_t, int32_t, std::string_view) noexcept {}
  static void StrickLessThan(long double, long double, std::string_view) noexcept {}
  static void StrickLessThan(float, float, std::string_view) noexcept {}

  static void StrickMoreThan(int32_t, int32_t, std::string_view) noexcept {}
  static void StrickMoreThan(long double, long double, std::string_view) noexcept {}
  static void StrickMoreThan(float, float, std::string_view) noexcept {}

  static void LessAndEqualThan(int32_t, int32_t, std::string_view) noexcept {}
  static void LessAndEqualThan(long double, long double, std::string_view) noexcept {}
  static void LessAndEqualThan(float, float, std::string_view) noexcept {}

  static void MoreAndEqualThan(int32_t, int32_t, std::string_view) noexcept {}
  static void MoreAndEqualThan(long double, long double, std::string_view) noexcept {}
  static void MoreAndEqualThan(float, float, std::string_view) noexcept {}

  static void Fail(std::string_view) noexcept {}
  static void NotImplemented(std::string_view) noexcept {}
};

}  // namespace ovr
