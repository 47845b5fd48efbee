/*
 * Keeps a bitmap as an optional factory handle, a size, a scale, a lazily made canvas and a
 * bitmap-data object that records mapped pixel memory. A handle is made only when something needs
 * one: a canvas, a non-empty resize, a load or a mapping. Making the size empty drops the handle.
 * While the pixels are mapped, resizing, rescaling, loading, assigning into the bitmap and
 * rotating all throw. Rotation reads the current pixels through a buffer, resizes the bitmap, then
 * maps it again and writes each pixel at its turned place. Size changes and assignments notify
 * through FOnChanged.
 */
#include <algorithm>
#include <cstring>
#include <utility>

#include "foundation/format.h"
#include "foundation/numbers.h"
#include "graphics/canvas.h"

namespace ovr {

constinit const TClassInfo TovBitmap::StaticClassInfo =
    DescribeClass<TovBitmap, TPersistent>("OVR.Canvas");

namespace {

void CheckSize(TSize size) {
  // Zero sides pass and give an empty bitmap; only a negative side is rejected.
  if (size.cx < 0 || size.cy < 0) throw EovBitmap(Format(SBitmapNegativeSize, size.cx, size.cy));
}

/// A size the service reports, with a negative side taken as 0.
TSize ReportedSize(TSize size) noexcept {
  return {std::max(size.cx, 0), std::max(size.cy, 0)};
}

}  // namespace

TovBitmap::TovBitmap() : TovBitmap(0, 0) {}

TovBitmap::TovBitmap(int32_t width, int32_t height)
    : FBitmapData(Make<TovBitmapData>(*this)), FSize{width, height} {
  CheckSize(FSize);
}

TovBitmap::TovBitmap(TSize size) : TovBitmap(size.cx, size.cy) {}

TovBitmap::~TovBitmap() {
  // The service's memory goes back before the handle it belongs to. Its
  // answer cannot change anything any more, and nothing may leave a destructor.
  if (FHandle && FBitmapData->IsMapped()) {
    try {
      TovBitmapFactory::UnmapBitmapData(*FHandle);
    } catch (...) {
    }
  }
  // The data object goes before the handle, and DestroyHandle drops the canvas before the handle.
  FBitmapData.reset();
  DestroyHandle();
}

Owned<TovBitmap> TovBitmap::CreateFromBitmap(const TovBitmap& bitmap) {
  // The copy is made at the source's size first, and Assign then brings over the pixels and scale.
  Owned<TovBitmap> result = Make<TovBitmap>(bitmap.Width(), bitmap.Height());
  result->Assign(&bitmap);
  return result;
}

Owned<TovBitmap> TovBitmap::CreateFromFile(const std::string& fileName) {
  // It starts empty; loading gives it a 1x1 handle and then the size the load reports.
  Owned<TovBitmap> result = Make<TovBitmap>();
  result->LoadFromFile(fileName);
  return result;
}

Owned<TovBitmap> TovBitmap::CreateFromStream(std::istream& stream) {
  Owned<TovBitmap> result = Make<TovBitmap>();
  result->LoadFromStream(stream);
  return result;
}

Owned<TovBitmap> TovBitmap::CreateFromNativeBitmap(
    const std::shared_ptr<IInterface>& nativeBitmap) {
  Owned<TovBitmap> result = Make<TovBitmap>();
  // The factory is handed the current size (0x0) and may write the native bitmap's size into it; a
  // reported side of -1 becomes 0.
  TSize size = result->FSize;
  result->FHandle = TovBitmapFactory::CreateHandleForNativeBitmap(nativeBitmap, size);
  result->FSize = ReportedSize(size);
  return result;
}

bool TovBitmap::IsMapped() const noexcept {
  return FBitmapData->IsMapped();
}

void TovBitmap::CheckNotMapped() const {
  if (IsMapped()) throw EovBitmap(SBitmapIsMapped);
}

void TovBitmap::CreateHandle() {
  // The handle gets the stored scale at once, so canvases made for it draw at that scale.
  FHandle = TovBitmapFactory::CreateBitmap(FSize.cx, FSize.cy);
  TovBitmapFactory::SetScale(*FHandle, FScale);
}

void TovBitmap::NeedHandle() {
  if (!FHandle) CreateHandle();
}

void TovBitmap::DestroyHandle() noexcept {
  // The canvas belongs to the handle, so it is released first.
  FCanvas.reset();
  FHandle.reset();
}

void TovBitmap::SetHandle(Owned<TovBitmapHandle> handle) {
  DestroyHandle();
  FHandle = std::move(handle);
}

TovCanvas& TovBitmap::Canvas() {
  NeedHandle();
  // The canvas is kept until a resize, a new handle or DestroyHandle clears it.
  if (!FCanvas) FCanvas = TovBitmapFactory::CreateCanvasForBitmap(*FHandle);
  return *FCanvas;
}

void TovBitmap::SetSize(TSize value) {
  CheckNotMapped();
  CheckSize(value);
  // An equal size does no handle work and sends no change notification.
  if (value == FSize) return;
  FSize = value;
  // With a non-empty size, an existing handle is resized, or NeedHandle makes one. The canvas is
  // dropped so the next Canvas() call builds one for the new size. With an empty size, the handle
  // and canvas go.
  if (!IsEmpty()) {
    NeedHandle();
    TovBitmapFactory::SetSize(*FHandle, FSize.cx, FSize.cy);
    FCanvas.reset();
  } else {
    DestroyHandle();
  }
  Changed();
}

void TovBitmap::SetScale(float value) {
  CheckNotMapped();
  // Without a handle the scale is only stored, and CreateHandle applies it later. No change
  // notification is sent.
  if (SameSingle(value, FScale)) return;
  FScale = value;
  if (FHandle) TovBitmapFactory::SetScale(*FHandle, value);
}

void TovBitmap::Changed() {
  FOnChanged(this);
}

bool TovBitmap::LoadFromFile(const std::string& fileName) {
  CheckNotMapped();
  if (!FHandle) {
    // A 1x1 handle gives the factory something to load into; the loaded size then replaces it.
    FSize = {1, 1};
    CreateHandle();
  }
  TSize size = FSize;
  const bool loaded = TovBitmapFactory::LoadFromFile(*FHandle, fileName, size);
  FSize = ReportedSize(size);
  TovBitmapFactory::SetScale(*FHandle, FScale);
  return loaded;
}

bool TovBitmap::LoadFromStream(std::istream& stream) {
  CheckNotMapped();
  if (!FHandle) {
    FSize = {1, 1};
    CreateHandle();
  }
  TSize size = FSize;
  const bool loaded = TovBitmapFactory::LoadFromStream(*FHandle, stream, size);
  FSize = ReportedSize(size);
  return loaded;
}

void TovBitmap::LoadFromNativeBitmap(const std::shared_ptr<IInterface>& nativeBitmap) {
  CheckNotMapped();
  // A native bitmap always sets the scale to 1. The new handle is built before SetHandle, so the
  // old one survives if creation throws.
  FScale = 1;
  TSize size = FSize;
  Owned<TovBitmapHandle> handle = TovBitmapFactory::CreateHandleForNativeBitmap(nativeBitmap, size);
  FSize = ReportedSize(size);
  SetHandle(std::move(handle));
}

bool TovBitmap::SaveToFile(const std::string& fileName, const TovBitmapSaveParams& params) {
  TovAssert::IsTrue(params.IsValid(), "TovBitmap.SaveToFile: invalid parameters");
  // A bitmap with no handle, such as an empty one, saves nothing and reports false.
  if (!FHandle) return false;
  return TovBitmapFactory::SaveToFile(*FHandle, fileName, params);
}

bool TovBitmap::SaveToStream(std::ostream& stream) {
  return SaveToStream(stream, TovImageFormat::PNG, TovBitmapSaveParams::Default());
}

bool TovBitmap::SaveToStream(std::ostream& stream, TovImageFormat format,
                             const TovBitmapSaveParams& params) {
  TovAssert::IsTrue(params.IsValid(), "TovBitmap.SaveToStream: invalid parameters");
  if (!FHandle) return false;
  return TovBitmapFactory::SaveToStream(*FHandle, stream, format, params);
}

bool TovBitmap::MapData(IOVRBitmapData*& data) {
  // The data object is handed out even when mapping fails.
  data = FBitmapData.get();
  // An empty bitmap gets no mapping, and a second mapping is refused while one is active.
  if (IsEmpty() || IsMapped()) return false;
  NeedHandle();
  TovBitmapInfo info;
  uint8_t* rawData = nullptr;
  const bool mapped = TovBitmapFactory::MapBitmapData(*FHandle, info, rawData);
  // The data object records the info and pointer only when the factory mapped successfully.
  if (mapped) FBitmapData->Map(info, rawData);
  return mapped;
}

bool TovBitmap::UnmapData() {
  if (!IsMapped()) return false;
  const bool unmapped = TovBitmapFactory::UnmapBitmapData(*FHandle);
  // If the factory fails to unmap, the data object stays mapped and the bitmap stays locked.
  if (unmapped) FBitmapData->Unmap();
  return unmapped;
}

void TovBitmap::ApplyTintColor(TAlphaColor tintColor) {
  // A tint of 0 and a bitmap without a handle both leave the pixels alone.
  if (tintColor != 0 && FHandle) TovBitmapFactory::ApplyTintColor(*FHandle, tintColor);
}

void TovBitmap::AssignTo(TPersistent* dest) const {
  auto* target = dynamic_cast<TovBitmap*>(dest);
  if (!target) {
    TPersistent::AssignTo(dest);
    return;
  }
  // Only the target must be unmapped; the source may be mapped while it is copied.
  target->CheckNotMapped();
  if (FHandle) {
    // The copy is told the scale before it replaces anything, so that its
    // canvases draw at the scale the bitmap will report.
    Owned<TovBitmapHandle> copy = TovBitmapFactory::CreateFromBitmap(*FHandle);
    TovBitmapFactory::SetScale(*copy, FScale);
    target->SetHandle(std::move(copy));
  } else {
    // An empty source leaves the target with no handle and no canvas.
    target->DestroyHandle();
  }
  target->FSize = FSize;
  target->FScale = FScale;
  target->Changed();
}

// Rotation

template <class Target>
void TovBitmap::MovePixels(IOVRBitmapData& source, TSize targetSize, Target target) {
  // SetSize fires Changed, and a handler may destroy this bitmap; the guard shows whether it is
  // still alive.
  TLivenessGuard alive(FLiveness);
  SetSize(targetSize);
  if (!alive.Alive()) return;  // a change handler freed the bitmap
  IOVRBitmapData* data = nullptr;
  if (!MapData(data)) throw EovBitmap(SBitmapMapFailed);
  try {
    const TovBitmapInfo from = source.GetInfo();
    const TovBitmapInfo to = data->GetInfo();
    // A rotation is a permutation: the bytes of each pixel move unchanged.
    // Going through colours would un-premultiply and premultiply again with
    // truncation, darkening every semi-transparent pixel at each turn. Only
    // memory of another layout needs the conversion.
    const bool sameLayout =
        from.PixelFormat == to.PixelFormat && from.IsAlphaPremultiplied == to.IsAlphaPremultiplied;
    if (sameLayout && PixelFormatBits(from.PixelFormat) == 0)
      RaiseUnknownValue("TovBitmapPixelFormat");
    // For example, a 32-bit format moves 4 bytes per pixel.
    const size_t pixelBytes = static_cast<size_t>(PixelFormatBits(from.PixelFormat) / 8);
    const int32_t width = source.GetWidth(), height = source.GetHeight();
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        const TPoint place = target(x, y);
        if (sameLayout)
          std::memcpy(data->GetPixelAddress(place.X, place.Y), source.GetPixelAddress(x, y),
                      pixelBytes);
        else
          data->SetPixel(place.X, place.Y, source.GetPixel(x, y));
      }
  } catch (...) {
    // The bitmap is unmapped before the error goes on, so it is not left locked against later
    // resizes.
    UnmapData();
    throw;
  }
  UnmapData();
}

void TovBitmap::Rotate(TovRotation rotation) {
  CheckNotMapped();
  if (rotation == TovRotation::Degrees0) return;
  // The buffer holds the pixels at the current size, so the source still has the old layout after
  // MovePixels resizes the bitmap.
  Owned<TovBufferedBitmapData> copy = Make<TovBufferedBitmapData>(FSize);
  IOVRBitmapData* data = nullptr;
  if (!MapData(data)) throw EovBitmap(SBitmapMapFailed);
  try {
    copy->Map(data->GetInfo(), data->GetData());
  } catch (...) {
    UnmapData();
    throw;
  }
  // The bitmap must be unmapped here, because MovePixels resizes and maps it again.
  UnmapData();
  IOVRBitmapData& source = *copy;
  const int32_t w = source.GetWidth(), h = source.GetHeight();
  switch (rotation) {
    case TovRotation::Degrees90:
      // The top-left pixel goes to the top-right corner.
      MovePixels(source, {h, w}, [h](int32_t x, int32_t y) { return TPoint{h - 1 - y, x}; });
      break;
    case TovRotation::Degrees180:
      // Here the size does not change, so SetSize returns early and sends no change notification.
      MovePixels(source, FSize, [w, h](int32_t x, int32_t y) {
        return TPoint{w - 1 - x, h - 1 - y};
      });
      break;
    case TovRotation::Degrees270:
      // With w=4 and h=2 the bitmap becomes 2x4, and pixel (0,0) lands at (0,3), the bottom-left
      // corner.
      MovePixels(source, {h, w}, [w](int32_t x, int32_t y) { return TPoint{y, w - 1 - x}; });
      break;
    default:
      // Any other rotation value raises here.
      RaiseUnknownValue("TovRotation");
  }
}

}  // namespace ovr
