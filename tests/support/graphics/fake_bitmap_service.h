// A fake of the bitmap service: handles whose pixels live in memory, canvases
// that record what they receive, and one ordered list of every call, so that
// tests see the service's calls and the canvases' operations in one sequence.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "graphics/canvas.h"
#include "tests/support/fake_services.h"
#include "tests/support/graphics/recording_canvas.h"

namespace ovr::fakes {

/// Pixels in memory, laid out as the service that made it said. Named "#n"
/// in the order the service made handles; its freeing is recorded as "Free(#n)".
class TFakeBitmapHandle : public TovBitmapHandle {
  OVR_CLASS(TFakeBitmapHandle)

 public:
  TFakeBitmapHandle(int32_t id, std::shared_ptr<TCanvasRecord> calls, TovBitmapInfo layout,
                    int32_t rowPadding);
  ~TFakeBitmapHandle() override;

  std::shared_ptr<IInterface> GetNativeBitmap() override { return NativeBitmap; }

  /// "#n".
  std::string Name() const;
  /// New, zeroed memory for `size`.
  void Resize(TSize size);

  int32_t Id;
  TSize Size;
  float Scale = 1;
  TovBitmapInfo Layout;
  int32_t RowPadding;
  std::vector<uint8_t> Pixels;
  bool Mapped = false;
  std::shared_ptr<IInterface> NativeBitmap;

 private:
  std::shared_ptr<TCanvasRecord> FCalls;
};

/// Records each call as a line ("CreateBitmap(100, 50) = #1", "SetScale(#1, 2)")
/// into `Calls`; its canvases record there too, their lines prefixed with
/// their handle's name ("#1: BeginPaint").
class TFakeBitmapService : public TInterfacedObject<IOVRBitmapService> {
 public:
  using TInterface = IOVRBitmapService;

  Owned<TovBitmapHandle> CreateBitmap(int32_t width, int32_t height) override;
  /// A copy of the pixels and the size; the scale starts at 1, as a fresh handle's.
  Owned<TovBitmapHandle> CreateFromBitmap(TovBitmapHandle& handle) override;
  /// A `NativeSize` handle over `nativeBitmap`.
  Owned<TovBitmapHandle> CreateHandleForNativeBitmap(
      const std::shared_ptr<IInterface>& nativeBitmap, TSize& newSize) override;
  /// Resizes the handle to `LoadedSize` and answers `LoadResult`.
  bool LoadFromFile(TovBitmapHandle& handle, const std::string& fileName, TSize& newSize) override;
  bool LoadFromStream(TovBitmapHandle& handle, std::istream& stream, TSize& newSize) override;
  /// Answer `SaveResult`.
  bool SaveToFile(TovBitmapHandle& handle, const std::string& fileName,
                  const TovBitmapSaveParams& params) override;
  bool SaveToStream(TovBitmapHandle& handle, std::ostream& stream, TovImageFormat format,
                    const TovBitmapSaveParams& params) override;
  /// A recording canvas of the handle's logical size and scale.
  Owned<TovCanvas> CreateCanvasForBitmap(TovBitmapHandle& handle) override;
  void SetSize(TovBitmapHandle& handle, int32_t width, int32_t height) override;
  void SetScale(TovBitmapHandle& handle, float scale) override;
  TSize GetBitmapMaxSize() override;
  void ApplyTintColor(TovBitmapHandle& handle, TAlphaColor tintColor) override;
  /// Hands out the handle's memory unless `MapResult` is false.
  bool MapBitmapData(TovBitmapHandle& handle, TovBitmapInfo& info, uint8_t*& rawData) override;
  bool UnmapBitmapData(TovBitmapHandle& handle) override;

  /// The lines recorded so far that start with `prefix`.
  std::vector<std::string> CallsStartingWith(const std::string& prefix) const;

  // The layout of new handles' memory.
  TovBitmapPixelFormat PixelFormat = TovBitmapPixelFormat::ARGB;
  bool Premultiplied = false;
  /// Bytes after each row, so that a row's stride differs from its pixels.
  int32_t RowPadding = 0;

  TSize MaxSize{4096, 4096};
  TSize LoadedSize{8, 4};
  TSize NativeSize{16, 16};
  bool LoadResult = true;
  bool SaveResult = true;
  bool MapResult = true;
  bool UnmapResult = true;

  std::shared_ptr<TCanvasRecord> Calls = std::make_shared<TCanvasRecord>();

 private:
  Owned<TFakeBitmapHandle> NewHandle(TSize size);
  void Add(const std::string& line) { Calls->push_back(line); }

  int32_t FNextId = 1;
};

/// The fake bitmap service registered for the scope, with the bitmap
/// factory's kept service forgotten at both ends, so that every scope's
/// bitmaps reach its own fake.
class TBitmapServiceScope : public TRegisteredService<TFakeBitmapService> {
 public:
  TBitmapServiceScope() { TovBitmapFactory::ReleaseService(); }
  ~TBitmapServiceScope() { TovBitmapFactory::ReleaseService(); }
};

/// The fake handle of a bitmap; null when it has none.
TFakeBitmapHandle* FakeHandle(const TovBitmap& bitmap);

}  // namespace ovr::fakes
