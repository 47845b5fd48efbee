// Colour helpers (unit OVR.Types.Color): channel access, luminance, grayscale,
// opacity, the pixel bytes of every bitmap pixel format and the hexadecimal
// text of a `TAlphaColor`.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/types.h"

namespace ovr {

/// The layout of one pixel in memory; every format but `Alpha` and `Gray`
/// takes four bytes, `RGB24` included (its filler byte comes first).
enum class TovBitmapPixelFormat : uint8_t {
  Unknown = 0,
  Alpha = 1,  ///< A
  Gray = 2,   ///< V, read as an opaque grey
  ARGB = 3,   ///< A, R, G, B
  RGBA = 4,   ///< R, G, B, A
  RGB = 5,    ///< R, G, B, filler (255 when written)
  RGB24 = 6,  ///< filler (255 when written), R, G, B
};

/// Value operations on a colour; the colour is the first argument.
class TovAlphaColorHelper {
 public:
  TovAlphaColorHelper() = delete;

  static constexpr uint8_t GetAlpha(TAlphaColor color) noexcept { return color >> 24; }
  static constexpr uint8_t GetRed(TAlphaColor color) noexcept { return (color >> 16) & 0xFF; }
  static constexpr uint8_t GetGreen(TAlphaColor color) noexcept { return (color >> 8) & 0xFF; }
  static constexpr uint8_t GetBlue(TAlphaColor color) noexcept { return color & 0xFF; }
  static constexpr void SetAlpha(TAlphaColor& color, uint8_t value) noexcept {
    color = (color & 0x00FFFFFF) | (TAlphaColor{value} << 24);
  }
  static constexpr void SetRed(TAlphaColor& color, uint8_t value) noexcept {
    color = (color & 0xFF00FFFF) | (TAlphaColor{value} << 16);
  }
  static constexpr void SetGreen(TAlphaColor& color, uint8_t value) noexcept {
    color = (color & 0xFFFF00FF) | (TAlphaColor{value} << 8);
  }
  static constexpr void SetBlue(TAlphaColor& color, uint8_t value) noexcept {
    color = (color & 0xFFFFFF00) | value;
  }

  /// 0.2126 r + 0.7152 g + 0.0722 b of the channels scaled to 0..1.
  static float Luminance(TAlphaColor color) noexcept;
  /// Luminance above 0.5.
  static bool IsLight(TAlphaColor color) noexcept;
  /// Not light: a luminance of exactly 0.5 is dark.
  static bool IsDark(TAlphaColor color) noexcept;
  /// Red, green and blue are equal.
  static bool IsGray(TAlphaColor color) noexcept;
  /// The same alpha with red, green and blue all set to the weighted grey
  /// level 0.299 r + 0.587 g + 0.114 b; a grey colour is returned unchanged.
  static TAlphaColor ToGrayscale(TAlphaColor color) noexcept;
  /// A copy whose alpha is multiplied by `opacity`. SVG input can hold any
  /// opacity, so it is clamped into 0..1 first and NaN counts as 0.
  static TAlphaColor MultiplyOpacity(TAlphaColor color, float opacity) noexcept;
  /// The prefix followed by alpha, red, green and blue as two upper-case hex digits each.
  static std::string ToHexString(TAlphaColor color, char prefix);

  /// Reads one pixel of `format` at `data`, un-premultiplied when asked.
  /// Raises EovAssertError for an unknown format, before reading anything.
  static TAlphaColor FromPixel(const void* data, TovBitmapPixelFormat format, bool unpremultiply);
  /// Writes `color` as one pixel of `format` at `data`, premultiplied first
  /// when asked (except for `Gray`, which takes the grey level as it is).
  /// Raises EovAssertError for an unknown format, before writing anything.
  static void ToPixel(TAlphaColor color, void* data, TovBitmapPixelFormat format, bool premultiply);
};

}  // namespace ovr
