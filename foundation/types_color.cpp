/*
 * Converts 32-bit colours (alpha in the top byte, then red, green, blue) to and from single pixels
 * of the bitmap formats, and derives luminance, grey, opacity and hex text from them. FromPixel
 * and ToPixel check the format first, then move bytes per format, undoing or applying
 * premultiplied alpha through the private helpers.
 */
#include "foundation/types_color.h"

#include <algorithm>
#include <cmath>

#include "foundation/asserts.h"
#include "foundation/numbers.h"

namespace ovr {
namespace {

using H = TovAlphaColorHelper;

// Example: (255, 1, 2, 3) packs to 0xFF010203.
constexpr TAlphaColor MakeColor(uint8_t a, uint8_t r, uint8_t g, uint8_t b) noexcept {
  return (TAlphaColor{a} << 24) | (TAlphaColor{r} << 16) | (TAlphaColor{g} << 8) | b;
}

[[noreturn]] void RaiseUnknownFormat() {
  RaiseUnknownValue("TovBitmapPixelFormat");
}

// Formats ordered from Alpha to RGB24 count as known; anything outside that range, such as
// Unknown, is refused by both pixel conversions.
bool IsKnown(TovBitmapPixelFormat format) noexcept {
  return format >= TovBitmapPixelFormat::Alpha && format <= TovBitmapPixelFormat::RGB24;
}

// The colour arithmetic below is in long double on purpose: the framework's
// reference results come from extended precision, and double gives a
// different grey or channel for thousands of colours.

TAlphaColor Premultiply(TAlphaColor color) noexcept {
  // Transparent becomes all-zero and opaque stays as it is, so only partial alpha is scaled.
  // Example: alpha 128, red 100 gives 100 * 128 / 255 = 50.196, truncated to 50.
  const uint8_t a = H::GetAlpha(color);
  if (a == 0) return 0;
  if (a == 255) return color;
  const long double factor = a / 255.0L;
  const auto scale = [factor](uint8_t c) { return static_cast<uint8_t>(Trunc(c * factor)); };
  return MakeColor(a, scale(H::GetRed(color)), scale(H::GetGreen(color)), scale(H::GetBlue(color)));
}

// The inverse of Premultiply, with the same shortcuts for alpha 0 and 255.
TAlphaColor Unpremultiply(TAlphaColor color) noexcept {
  const uint8_t a = H::GetAlpha(color);
  if (a == 0) return 0;
  if (a == 255) return color;
  const long double factor = a / 255.0L;
  // A channel above its alpha is not a premultiplied value; it saturates
  // instead of wrapping around to a dark channel.
  const auto scale = [factor](uint8_t c) {
    // Example: alpha 128, red 50 gives 99.6, truncated to 99, so a round trip from 100 loses one
    // step; red 200 would give 398, held at 255.
    return static_cast<uint8_t>(std::min<int64_t>(Trunc(c / factor), 255));
  };
  return MakeColor(a, scale(H::GetRed(color)), scale(H::GetGreen(color)), scale(H::GetBlue(color)));
}

}  // namespace

// Rec. 709 weights on channels scaled to 0..1; alpha is ignored, so white gives 1.0 at any
// opacity.
float TovAlphaColorHelper::Luminance(TAlphaColor color) noexcept {
  const float r = static_cast<float>(GetRed(color) / 255.0L);
  const float g = static_cast<float>(GetGreen(color) / 255.0L);
  const float b = static_cast<float>(GetBlue(color) / 255.0L);
  return static_cast<float>(0.2126L * r + 0.7152L * g + 0.0722L * b);
}

bool TovAlphaColorHelper::IsLight(TAlphaColor color) noexcept {
  return Luminance(color) > 0.5f;
}

// Exactly 0.5 counts as dark.
bool TovAlphaColorHelper::IsDark(TAlphaColor color) noexcept {
  return !IsLight(color);
}

bool TovAlphaColorHelper::IsGray(TAlphaColor color) noexcept {
  return GetRed(color) == GetGreen(color) && GetRed(color) == GetBlue(color);
}

// Rec. 601 weights, not Luminance's. Example: pure red gives 0.299 * 255 = 76.2, rounded to 76;
// alpha is kept.
TAlphaColor TovAlphaColorHelper::ToGrayscale(TAlphaColor color) noexcept {
  if (IsGray(color)) return color;
  const uint8_t v =
      RoundToByte(0.299L * GetRed(color) + 0.587L * GetGreen(color) + 0.114L * GetBlue(color));
  return MakeColor(GetAlpha(color), v, v, v);
}

TAlphaColor TovAlphaColorHelper::MultiplyOpacity(TAlphaColor color, float opacity) noexcept {
  // NaN makes the colour fully transparent; opacities outside 0..1 are clamped, and the colour
  // channels are never changed.
  const float clamped = std::isnan(opacity) ? 0.0f : std::clamp(opacity, 0.0f, 1.0f);
  TAlphaColor result = color;
  // Example: alpha 200 at opacity 0.5 gives 100.
  SetAlpha(result, RoundToByte(static_cast<long double>(GetAlpha(color)) * clamped));
  return result;
}

std::string TovAlphaColorHelper::ToHexString(TAlphaColor color, char prefix) {
  // Format("%s%.2x%.2x%.2x%.2x") by hand: every gradient stop is written so.
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // Position 0 keeps the prefix; positions 8 down to 1 take nibbles from the lowest up, so
  // 0xFF102030 with '#' gives "#FF102030".
  std::string text(9, prefix);
  for (size_t i = 8; i > 0; --i, color >>= 4) text[i] = kDigits[color & 15];
  return text;
}

TAlphaColor TovAlphaColorHelper::FromPixel(const void* data, TovBitmapPixelFormat format,
                                           bool unpremultiply) {
  if (!IsKnown(format)) RaiseUnknownFormat();
  const auto* p = static_cast<const uint8_t*>(data);
  TAlphaColor color = 0;
  switch (format) {
    case TovBitmapPixelFormat::Alpha:
      color = MakeColor(p[0], 0, 0, 0);
      break;
    case TovBitmapPixelFormat::Gray:
      color = MakeColor(255, p[0], p[0], p[0]);
      break;
    case TovBitmapPixelFormat::ARGB:
      color = MakeColor(p[0], p[1], p[2], p[3]);
      break;
    case TovBitmapPixelFormat::RGBA:
      color = MakeColor(p[3], p[0], p[1], p[2]);
      break;
    // Only three bytes are read; the fourth is ignored.
    case TovBitmapPixelFormat::RGB:
      color = MakeColor(255, p[0], p[1], p[2]);
      break;
    // The first byte is skipped and the colour bytes follow it.
    case TovBitmapPixelFormat::RGB24:
      color = MakeColor(255, p[1], p[2], p[3]);
      break;
    case TovBitmapPixelFormat::Unknown:
      RaiseUnknownFormat();
  }
  return unpremultiply ? Unpremultiply(color) : color;
}

void TovAlphaColorHelper::ToPixel(TAlphaColor color, void* data, TovBitmapPixelFormat format,
                                  bool premultiply) {
  if (!IsKnown(format)) RaiseUnknownFormat();
  auto* p = static_cast<uint8_t*>(data);
  // Grey writes one byte, the grey of the colour, ignoring alpha and premultiply.
  if (format == TovBitmapPixelFormat::Gray) {
    p[0] = GetRed(ToGrayscale(color));
    return;
  }
  // Premultiplied before the bytes are split, so every format below writes the scaled channels.
  const TAlphaColor c = premultiply ? Premultiply(color) : color;
  const uint8_t a = GetAlpha(c), r = GetRed(c), g = GetGreen(c), b = GetBlue(c);
  switch (format) {
    case TovBitmapPixelFormat::Alpha:
      p[0] = a;
      break;
    case TovBitmapPixelFormat::ARGB:
      p[0] = a, p[1] = r, p[2] = g, p[3] = b;
      break;
    case TovBitmapPixelFormat::RGBA:
      p[0] = r, p[1] = g, p[2] = b, p[3] = a;
      break;
    case TovBitmapPixelFormat::RGB:
      // Four bytes are written, the last set to 255.
      p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
      break;
    case TovBitmapPixelFormat::RGB24:
      p[0] = 255, p[1] = r, p[2] = g, p[3] = b;
      break;
    case TovBitmapPixelFormat::Gray:
    case TovBitmapPixelFormat::Unknown:
      RaiseUnknownFormat();
  }
}

}  // namespace ovr
