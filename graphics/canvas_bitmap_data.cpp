/*
 * Gives checked access to a bitmap's mapped pixel memory. Map stores the layout, passes the raw
 * pointer to DoMap and only then marks the data mapped; Unmap calls DoUnmap and clears the mark.
 * Every address request goes through PixelBytes, which throws EovBitmap for any coordinate or byte
 * span outside the current layout. The buffered variant copies the mapped bytes into a buffer of
 * its own.
 */
#include <algorithm>
#include <cstring>

#include "foundation/format.h"
#include "graphics/canvas.h"

namespace ovr {

void TovBitmap::TovCustomBitmapData::Map(const TovBitmapInfo& info, uint8_t* rawData) {
  FInfo = info;
  DoMap(rawData);
  FIsMapped = true;
}

void TovBitmap::TovCustomBitmapData::Unmap() {
  DoUnmap();
  FIsMapped = false;
}

int64_t TovBitmap::TovCustomBitmapData::GetDataSize() {
  // The layout comes from a service; a negative side or stride holds no bytes.
  return std::max<int64_t>(0, int64_t{GetHeight()} * FInfo.BytesPerRow);
}

uint8_t* TovBitmap::TovCustomBitmapData::PixelBytes(int32_t x, int32_t y, int32_t byteCount) {
  uint8_t* const data = GetData();
  // Every product in 64 bits: a width or stride from a service may be anything.
  const int64_t column = int64_t{FInfo.BitsPerPixel} * x / 8;
  if (!data || x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight() || FInfo.BitsPerPixel < 0 ||
      column + byteCount > FInfo.BytesPerRow)
    throw EovBitmap(Format(SBitmapPixelOutOfRange, x, y));
  return data + int64_t{FInfo.BytesPerRow} * y + column;
}

uint8_t* TovBitmap::TovCustomBitmapData::GetRowAddress(int32_t y) {
  // A zero-byte span at column 0 checks only the row, yet still fails on a bitmap of width 0,
  // since x must lie below the width.
  return PixelBytes(0, y, 0);
}

uint8_t* TovBitmap::TovCustomBitmapData::GetPixelAddress(int32_t x, int32_t y) {
  // A format that reports 0 bits still asks for one byte, so the span checked is never empty.
  return PixelBytes(x, y, std::max(1, PixelFormatBits(FInfo.PixelFormat) / 8));
}

TAlphaColor TovBitmap::TovCustomBitmapData::GetPixel(int32_t x, int32_t y) {
  return TovAlphaColorHelper::FromPixel(GetPixelAddress(x, y), FInfo.PixelFormat,
                                        FInfo.IsAlphaPremultiplied);
}

void TovBitmap::TovCustomBitmapData::SetPixel(int32_t x, int32_t y, TAlphaColor color) {
  TovAlphaColorHelper::ToPixel(color, GetPixelAddress(x, y), FInfo.PixelFormat,
                               FInfo.IsAlphaPremultiplied);
}

void TovBitmap::TovBufferedBitmapData::DoMap(uint8_t* rawData) {
  // A null pointer copies nothing and leaves the buffer empty.
  const int64_t size = rawData ? GetDataSize() : 0;
  FBuffer.assign(rawData, rawData + size);
}

}  // namespace ovr
