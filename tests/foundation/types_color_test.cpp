/*
 * Tests the alpha colour helper on 32-bit AARRGGBB values. It checks reading and setting each
 * channel byte, hex text, luminance and the light/dark split, and grayscale with its rounding. It
 * also checks opacity scaling with half-to-even rounding and clamping. Pixels are read and written
 * in each bitmap format, with and without premultiplied alpha. Most tests are tables of cases,
 * each traced in its comment. Unknown pixel formats must raise the assert error before the pixel
 * address is used.
 */
#include "foundation/types_color.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "foundation/asserts.h"

namespace ovr {
namespace {

using H = TovAlphaColorHelper;
using F = TovBitmapPixelFormat;
using TPixel = std::array<uint8_t, 4>;

// 0x80FF4001 splits into alpha 0x80, red 0xFF, green 0x40 and blue 0x01. Each setter below
// replaces one byte and leaves the other three as they were.
TEST(TovAlphaColorHelper, ChannelsAreTheBytesOfAARRGGBB) {
  TAlphaColor color = 0x80FF4001;
  EXPECT_EQ(H::GetAlpha(color), 0x80);
  EXPECT_EQ(H::GetRed(color), 0xFF);
  EXPECT_EQ(H::GetGreen(color), 0x40);
  EXPECT_EQ(H::GetBlue(color), 0x01);
  H::SetAlpha(color, 0x11);
  EXPECT_EQ(color, 0x11FF4001u);
  H::SetRed(color, 0x22);
  EXPECT_EQ(color, 0x11224001u);
  H::SetGreen(color, 0x33);
  EXPECT_EQ(color, 0x11223301u);
  H::SetBlue(color, 0x44);
  EXPECT_EQ(color, 0x11223344u);
}

// Always eight upper-case digits, zero-padded, after the given prefix character. Black with zero
// alpha gives eight zeros.
TEST(TovAlphaColorHelper, HexStringIsPrefixAndEightUpperCaseDigits) {
  EXPECT_EQ(H::ToHexString(0x80FF0000, '#'), "#80FF0000");
  EXPECT_EQ(H::ToHexString(0, '#'), "#00000000");
  EXPECT_EQ(H::ToHexString(0xFFABCDEF, '#'), "#FFABCDEF");
  EXPECT_EQ(H::ToHexString(0x0A0B0C0D, '$'), "$0A0B0C0D");
}

// 0xFF808080 gives 128/255, about 0.502, and red alone gives 0.2126 whatever its alpha. The split
// falls between the greys 0x80 (light) and 0x7F (dark). Pure green is light, while magenta (red
// plus blue) is dark. IsDark is checked to be the opposite of IsLight in every case.
TEST(TovAlphaColorHelper, LightAndDarkFollowTheLuminance) {
  EXPECT_FLOAT_EQ(H::Luminance(0xFFFFFFFF), 1.0f);
  EXPECT_EQ(H::Luminance(0xFF000000), 0.0f);
  EXPECT_NEAR(H::Luminance(0xFF808080), 0.502, 0.001);
  EXPECT_NEAR(H::Luminance(0x00FF0000), 0.2126, 1e-6);  // alpha plays no part
  const struct {
    TAlphaColor color;
    bool light;
  } cases[] = {
      {0xFFFFFFFF, true},  {0xFF000000, false}, {0xFF808080, true},
      {0xFF7F7F7F, false}, {0xFF00FF00, true},  {0xFFFF00FF, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(H::IsLight(c.color), c.light) << std::hex << c.color;
    EXPECT_EQ(H::IsDark(c.color), !c.light) << std::hex << c.color;
  }
}

// Weights are 0.299, 0.587 and 0.114, and the sum rounds to nearest. For 0x12345678: 52, 86 and
// 120 give 15.548 + 50.482 + 13.68 = 79.71, which becomes 80 (0x50). The alpha byte is kept.
// IsGray needs red, green and blue to be equal, and ignores alpha.
TEST(TovAlphaColorHelper, GrayscaleWeighsTheChannelsInExtendedPrecision) {
  const struct {
    TAlphaColor color;
    TAlphaColor gray;
  } cases[] = {
      {0xFFFF0000, 0xFF4C4C4C},  // 0.299 x 255 = 76.245
      {0x80FF0000, 0x804C4C4C},  // alpha kept
      {0x12345678, 0x12505050},  // 15.548 + 50.482 + 13.68 = 79.71
      {0xFF7F7F7F, 0xFF7F7F7F},  // grey: unchanged
      {0x00000000, 0x00000000},
      // Decimal halves land just above the half in extended precision but on
      // or just below it in double: 0.587 x 36 + 0.114 x 12 is 22.5 in decimal.
      {0xFF00240C, 0xFF171717},
      {0xFF00541C, 0xFF353535},
  };
  for (const auto& c : cases) EXPECT_EQ(H::ToGrayscale(c.color), c.gray) << std::hex << c.color;
  EXPECT_TRUE(H::IsGray(0x12343434));
  EXPECT_FALSE(H::IsGray(0xFF343435));
  EXPECT_FALSE(H::IsGray(0xFF353434));
}

// The result alpha is alpha × opacity, with halves rounded to even. So 255 × 0.5 = 127.5 becomes
// 128, and 1 × 0.5 = 0.5 becomes 0. Opacity is clamped to 0..1 first: infinities go to the
// matching end, and NaN gives alpha 0. The colour bytes never change.
TEST(TovAlphaColorHelper, MultiplyOpacityRoundsHalvesToEvenAndClampsTheOpacity) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    TAlphaColor color;
    float opacity;
    TAlphaColor result;
  } cases[] = {
      {0xFF123456, 0.5f, 0x80123456},  // 127.5 rounds to the even 128
      {0x01123456, 0.5f, 0x00123456},  // 0.5 rounds to the even 0
      {0xFF123456, 1.0f, 0xFF123456},
      {0xFF123456, 0.0f, 0x00123456},
      // SVG may carry any opacity; outside 0..1 it is clamped, never wrapped
      // (255 x 1.5 once became 126).
      {0xFF123456, 1.5f, 0xFF123456},
      {0x80123456, 100.0f, 0x80123456},
      {0xFF123456, -0.5f, 0x00123456},
      {0xFF123456, inf, 0xFF123456},
      {0xFF123456, -inf, 0x00123456},
      {0xFF123456, nan, 0x00123456},  // NaN counts as fully transparent
  };
  for (const auto& c : cases)
    EXPECT_EQ(H::MultiplyOpacity(c.color, c.opacity), c.result)
        << std::hex << c.color << " x " << c.opacity;
}

// With bytes 11 22 33 44: ARGB reads them in order, and RGBA takes alpha from the last. RGB reads
// the first three as opaque, and RGB24 skips the first byte and reads the next three. Alpha reads
// byte 0 as alpha over black, and Gray copies byte 0 into all three channels, opaque. False turns
// off unpremultiplying.
TEST(TovAlphaColorHelper, FromPixelReadsEachFormat) {
  const struct {
    F format;
    TPixel bytes;
    TAlphaColor color;
  } cases[] = {
      {F::Alpha, {200, 1, 2, 3}, 0xC8000000},
      {F::Gray, {7, 1, 2, 3}, 0xFF070707},
      {F::ARGB, {0x11, 0x22, 0x33, 0x44}, 0x11223344},
      {F::RGBA, {0x11, 0x22, 0x33, 0x44}, 0x44112233},
      {F::RGB, {0x11, 0x22, 0x33, 0x44}, 0xFF112233},
      {F::RGB24, {0x11, 0x22, 0x33, 0x44}, 0xFF223344},
  };
  for (const auto& c : cases)
    EXPECT_EQ(H::FromPixel(c.bytes.data(), c.format, false), c.color) << static_cast<int>(c.format);
}

// Each channel is divided by alpha/255, truncated, and capped at 255. Trace {100, 200, 100, 40}:
// 200 and 100 give 510 and 255, both capped to 255, while 40 gives 102 (0x66). Alpha 0 gives all
// zeros. Gray ignores the flag.
TEST(TovAlphaColorHelper, FromPixelUnpremultipliesAndSaturates) {
  const struct {
    TPixel argb;
    TAlphaColor color;
  } cases[] = {
      {{0, 10, 20, 30}, 0x00000000},      // alpha 0: nothing left of the colour
      {{255, 10, 20, 30}, 0xFF0A141E},    // opaque: unchanged
      {{128, 64, 0, 128}, 0x807F00FE},    // 64 / (128/255) = 127.5 truncates to 127
      {{100, 200, 100, 40}, 0x64FFFF66},  // 510 saturates instead of wrapping to 254
      {{1, 255, 1, 0}, 0x01FFFE00},       // 1 / (1/255) lies just below 255
  };
  for (const auto& c : cases) EXPECT_EQ(H::FromPixel(c.argb.data(), F::ARGB, true), c.color);
  const TPixel gray = {9, 0, 0, 0};
  EXPECT_EQ(H::FromPixel(gray.data(), F::Gray, true), 0xFF090909u);
}

// Every byte starts as 0xEE, so a byte left at 0xEE was not written. Alpha and Gray write one
// byte. RGB writes 0xFF after the colour, and RGB24 writes 0xFF before it. Gray gives 115.637,
// which rounds to 0x74. Premultiplying by 128/255 truncates, so 64 gives 32.1, stored as 32.
TEST(TovAlphaColorHelper, ToPixelWritesEachFormat) {
  const TAlphaColor color = 0x80FF4010;
  const struct {
    F format;
    bool premultiply;
    TPixel bytes;
  } cases[] = {
      {F::Alpha, false, {0x80, 0xEE, 0xEE, 0xEE}},
      {F::Gray, false, {0x74, 0xEE, 0xEE, 0xEE}},  // 76.245 + 37.568 + 1.824 = 115.637
      {F::ARGB, false, {0x80, 0xFF, 0x40, 0x10}},
      {F::RGBA, false, {0xFF, 0x40, 0x10, 0x80}},
      {F::RGB, false, {0xFF, 0x40, 0x10, 0xFF}},
      {F::RGB24, false, {0xFF, 0xFF, 0x40, 0x10}},
      // Premultiplied by 128/255: 255 -> 128, 64 -> 32, 16 -> 8 (truncated).
      {F::ARGB, true, {0x80, 0x80, 0x20, 0x08}},
      {F::RGBA, true, {0x80, 0x20, 0x08, 0x80}},
      {F::RGB24, true, {0xFF, 0x80, 0x20, 0x08}},
      {F::Alpha, true, {0x80, 0xEE, 0xEE, 0xEE}},
      {F::Gray, true, {0x74, 0xEE, 0xEE, 0xEE}},  // the premultiply has no effect on grey
  };
  for (const auto& c : cases) {
    TPixel bytes = {0xEE, 0xEE, 0xEE, 0xEE};
    H::ToPixel(color, bytes.data(), c.format, c.premultiply);
    EXPECT_EQ(bytes, c.bytes) << static_cast<int>(c.format) << " premultiply " << c.premultiply;
  }
  TPixel bytes{};
  // Premultiplying by alpha 0 clears every channel, whatever the colour.
  H::ToPixel(0x00FFFFFF, bytes.data(), F::ARGB, true);
  EXPECT_EQ(bytes, (TPixel{0, 0, 0, 0}));
}

// Both an out-of-range value and the Unknown member must be refused, in both directions.
TEST(TovAlphaColorHelper, UnknownFormatRaisesBeforeTouchingThePixel) {
  for (const F format : {F::Unknown, static_cast<F>(7), static_cast<F>(255)}) {
    // A null pixel address shows that nothing is read or written.
    try {
      H::FromPixel(nullptr, format, true);
      FAIL();
    } catch (const EovAssertError& e) {
      EXPECT_EQ(e.Message(), "Неизвестное значение: type=\"TovBitmapPixelFormat\"");
    }
    EXPECT_THROW(H::ToPixel(0xFFFFFFFF, nullptr, format, false), EovAssertError);
  }
}

}  // namespace
}  // namespace ovr
