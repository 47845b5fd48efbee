/*
 * Implements the fake bitmap service and its handles around one shared `Calls` record. Service
 * calls, handle frees and canvas operations all append there in order. Handles are numbered from
 * the service's counter and downcast from the generic interface, so only handles this service made
 * can be passed in. Configured fields such as `LoadedSize`, `MapResult` and `SaveResult` decide
 * the answers.
 */
#include "tests/support/graphics/fake_bitmap_service.h"

#include <utility>

#include "foundation/format.h"
#include "foundation/types_color.h"

namespace ovr::fakes {

namespace {

// The reference form of dynamic_cast throws std::bad_cast for a handle of another type rather than
// yielding null.
TFakeBitmapHandle& Fake(TovBitmapHandle& handle) {
  return dynamic_cast<TFakeBitmapHandle&>(handle);
}

}  // namespace

TFakeBitmapHandle::TFakeBitmapHandle(int32_t id, std::shared_ptr<TCanvasRecord> calls,
                                     TovBitmapInfo layout, int32_t rowPadding)
    : Id(id), Layout(layout), RowPadding(rowPadding), FCalls(std::move(calls)) {}

TFakeBitmapHandle::~TFakeBitmapHandle() {
  // The handle shares the record with its service, so this line is still kept if the handle
  // outlives the service.
  FCalls->push_back("Free(" + Name() + ")");
}

std::string TFakeBitmapHandle::Name() const {
  return Format("#%d", Id);
}

void TFakeBitmapHandle::Resize(TSize size) {
  Size = size;
  // Stride is whole pixel bytes plus padding, e.g. width 10 at 32 bits with padding 4 gives 10 *
  // 32 / 8 + 4 = 44 bytes per row.
  Layout.BytesPerRow = size.cx * Layout.BitsPerPixel / 8 + RowPadding;
  // Old pixels are dropped, not scaled: height 4 with the stride above gives 176 zero bytes.
  Pixels.assign(static_cast<size_t>(size.cy) * static_cast<size_t>(Layout.BytesPerRow), 0);
}

Owned<TFakeBitmapHandle> TFakeBitmapService::NewHandle(TSize size) {
  TovBitmapInfo layout;
  layout.PixelFormat = PixelFormat;
  layout.BitsPerPixel = PixelFormatBits(PixelFormat);
  layout.IsAlphaPremultiplied = Premultiplied;
  // The id is taken before the increment, so the first handle is #1.
  Owned<TFakeBitmapHandle> handle = Make<TFakeBitmapHandle>(FNextId++, Calls, layout, RowPadding);
  handle->Resize(size);
  return handle;
}

Owned<TovBitmapHandle> TFakeBitmapService::CreateBitmap(int32_t width, int32_t height) {
  Owned<TFakeBitmapHandle> handle = NewHandle({width, height});
  Add(Format("CreateBitmap(%d, %d) = %s", width, height, handle->Name()));
  return handle;
}

Owned<TovBitmapHandle> TFakeBitmapService::CreateFromBitmap(TovBitmapHandle& handle) {
  TFakeBitmapHandle& source = Fake(handle);
  Owned<TFakeBitmapHandle> copy = NewHandle(source.Size);
  // Layout is copied after `NewHandle`, so the copy keeps the source's stride and format even if
  // the service's settings changed since then.
  copy->Layout = source.Layout;
  copy->Pixels = source.Pixels;
  Add(Format("CreateFromBitmap(%s) = %s", source.Name(), copy->Name()));
  return copy;
}

Owned<TovBitmapHandle> TFakeBitmapService::CreateHandleForNativeBitmap(
    const std::shared_ptr<IInterface>& nativeBitmap, TSize& newSize) {
  Owned<TFakeBitmapHandle> handle = NewHandle(NativeSize);
  handle->NativeBitmap = nativeBitmap;
  newSize = NativeSize;
  Add(Format("CreateHandleForNativeBitmap = %s", handle->Name()));
  return handle;
}

bool TFakeBitmapService::LoadFromFile(TovBitmapHandle& handle, const std::string& fileName,
                                      TSize& newSize) {
  Add(Format("LoadFromFile(%s, %s)", Fake(handle).Name(), fileName));
  // Resizing zeroes the pixels even when `LoadResult` is false.
  Fake(handle).Resize(LoadedSize);
  newSize = LoadedSize;
  return LoadResult;
}

bool TFakeBitmapService::LoadFromStream(TovBitmapHandle& handle, std::istream&, TSize& newSize) {
  Add(Format("LoadFromStream(%s)", Fake(handle).Name()));
  Fake(handle).Resize(LoadedSize);
  newSize = LoadedSize;
  return LoadResult;
}

bool TFakeBitmapService::SaveToFile(TovBitmapHandle& handle, const std::string& fileName,
                                    const TovBitmapSaveParams& params) {
  Add(Format("SaveToFile(%s, %s, %d)", Fake(handle).Name(), fileName, params.Quality));
  return SaveResult;
}

bool TFakeBitmapService::SaveToStream(TovBitmapHandle& handle, std::ostream&, TovImageFormat format,
                                      const TovBitmapSaveParams& params) {
  Add(Format("SaveToStream(%s, %s, %d)", Fake(handle).Name(),
             format == TovImageFormat::PNG ? "PNG" : "JPEG", params.Quality));
  return SaveResult;
}

Owned<TovCanvas> TFakeBitmapService::CreateCanvasForBitmap(TovBitmapHandle& handle) {
  TFakeBitmapHandle& fake = Fake(handle);
  Add(Format("CreateCanvasForBitmap(%s)", fake.Name()));
  Owned<TRecordingCanvas> canvas = Make<TRecordingCanvas>(Calls, fake.Name());
  canvas->Scale = fake.Scale;
  // Logical size is pixels over scale, e.g. 100 x 50 at scale 2 gives a 50 x 25 canvas.
  canvas->LogicalSize = {static_cast<float>(fake.Size.cx) / fake.Scale,
                         static_cast<float>(fake.Size.cy) / fake.Scale};
  return canvas;
}

void TFakeBitmapService::SetSize(TovBitmapHandle& handle, int32_t width, int32_t height) {
  Add(Format("SetSize(%s, %d, %d)", Fake(handle).Name(), width, height));
  Fake(handle).Resize({width, height});
}

void TFakeBitmapService::SetScale(TovBitmapHandle& handle, float scale) {
  Add(Format("SetScale(%s, %g)", Fake(handle).Name(), scale));
  Fake(handle).Scale = scale;
}

TSize TFakeBitmapService::GetBitmapMaxSize() {
  Add("GetBitmapMaxSize");
  return MaxSize;
}

void TFakeBitmapService::ApplyTintColor(TovBitmapHandle& handle, TAlphaColor tintColor) {
  Add(Format("ApplyTintColor(%s, %s)", Fake(handle).Name(),
             TovAlphaColorHelper::ToHexString(tintColor, '#')));
}

bool TFakeBitmapService::MapBitmapData(TovBitmapHandle& handle, TovBitmapInfo& info,
                                       uint8_t*& rawData) {
  TFakeBitmapHandle& fake = Fake(handle);
  Add(Format("MapBitmapData(%s)", fake.Name()));
  // The call is already recorded, so a refused map still shows, while `Mapped`, `info` and
  // `rawData` stay untouched.
  if (!MapResult) return false;
  fake.Mapped = true;
  info = fake.Layout;
  // The pointer is into the handle's own `Pixels`, so writes through it show there directly.
  rawData = fake.Pixels.data();
  return true;
}

bool TFakeBitmapService::UnmapBitmapData(TovBitmapHandle& handle) {
  TFakeBitmapHandle& fake = Fake(handle);
  Add(Format("UnmapBitmapData(%s)", fake.Name()));
  if (!UnmapResult) return false;
  fake.Mapped = false;
  return true;
}

std::vector<std::string> TFakeBitmapService::CallsStartingWith(const std::string& prefix) const {
  std::vector<std::string> lines;
  // The shared record holds canvas lines too, so a prefix such as "#1:" picks out that handle's
  // canvas operations.
  for (const std::string& line : *Calls)
    if (line.starts_with(prefix)) lines.push_back(line);
  return lines;
}

TFakeBitmapHandle* FakeHandle(const TovBitmap& bitmap) {
  // The pointer form of dynamic_cast yields null both for a handle of another type and for a null
  // handle.
  return dynamic_cast<TFakeBitmapHandle*>(bitmap.Handle());
}

}  // namespace ovr::fakes
