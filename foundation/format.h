// Format with the framework's printf semantics, independent of the process
// locale: "%f" has two decimals, "%g" 15 significant digits, "%x" upper-case
// digits, "." is always the decimal point. Outside text is passed as an
// argument, never as the format.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace ovr {

/// One argument of `Format`, kept by kind so that a specifier of the wrong kind
/// raises instead of reading the argument as something it is not.
struct TFormatArg {
  enum class TKind { Integer, Unsigned, Float, Text, Pointer };
  TKind Kind;
  long long Integer = 0;
  unsigned long long Unsigned = 0;
  long double Float = 0;
  std::string_view Text;
  const void* Pointer = nullptr;
  size_t Size = sizeof(long long);  ///< bytes of an integer argument's own type

  template <class T>
  requires(std::is_integral_v<T>&& std::is_signed_v<T> && !std::is_same_v<T, char> &&
           !std::is_same_v<T, bool>) TFormatArg(T value)
      : Kind(TKind::Integer), Integer(value), Size(sizeof(T)) {}
  template <class T>
  requires(std::is_integral_v<T>&& std::is_unsigned_v<T> && !std::is_same_v<T, bool>)
      TFormatArg(T value)
      : Kind(TKind::Unsigned), Unsigned(value), Size(sizeof(T)) {}
  template <std::floating_point T>
  TFormatArg(T value) : Kind(TKind::Float), Float(value) {}
  TFormatArg(std::string_view value) : Kind(TKind::Text), Text(value) {}
  TFormatArg(const std::string& value) : Kind(TKind::Text), Text(value) {}
  TFormatArg(const char* value) : Kind(TKind::Text), Text(value ? value : "") {}
  TFormatArg(const char& value) : Kind(TKind::Text), Text(&value, 1) {}
  TFormatArg(const void* value) : Kind(TKind::Pointer), Pointer(value) {}
};

/// Formats `format` with `args`. Specifiers: %[-][width][.precision]type with
/// type d, u, x, e, f, g, n, p or s (either case), and %%. A specifier whose
/// kind does not match its argument, or that has no argument, raises
/// EConvertError "Format '%s' invalid or incompatible with argument".
std::string FormatArgs(std::string_view format, std::span<const TFormatArg> args);

template <class... Args>
std::string Format(std::string_view format, const Args&... args) {
  const TFormatArg list[] = {TFormatArg(args)..., TFormatArg(std::string_view())};
  return FormatArgs(format, std::span<const TFormatArg>(list, sizeof...(Args)));
}

}  // namespace ovr
