/*
 * Sends every bitmap operation to one platform bitmap service, which is requested from the
 * services manager on first use and cached in GService until the unit's ReleaseService entry drops
 * it. Calls that create a handle or a canvas go through Checked, which turns an empty result into
 * EovBitmap naming the kind of object. Load, save and map calls return the service's boolean
 * unchanged. When no service is registered, GetService raises through RaiseServiceNotSupported, so
 * each forwarding method either reaches a service or throws.
 */
#include <utility>

#include "foundation/format.h"
#include "graphics/canvas.h"

namespace ovr {

namespace {

// Kept from the first successful request until shut-down: bitmaps call the
// service for every handle, and the registry's lookup is not free.
constinit std::shared_ptr<IOVRBitmapService> GService;

// A non-empty result passes through unchanged; `kind` only names the missing object in the error
// message.
template <class T>
Owned<T> Checked(Owned<T> result, const char* kind) {
  if (!result) throw EovBitmap(Format(SBitmapServiceNoResult, kind));
  return result;
}

}  // namespace

std::shared_ptr<IOVRBitmapService> TovBitmapFactory::GetService() {
  if (!GService) {
    // A failed request is not kept: a service registered later is found.
    GService = TovPlatformServicesManager::RequestService<IOVRBitmapService>();
    if (!GService) RaiseServiceNotSupported(IOVRBitmapService::Name);
  }
  // The shared pointer is returned by value, so a call already in progress keeps the service alive
  // even if ReleaseService runs meanwhile.
  return GService;
}

void TovBitmapFactory::ReleaseService() noexcept {
  // The next GetService call then requests the service from the manager again.
  GService.reset();
}

Owned<TovBitmapHandle> TovBitmapFactory::CreateBitmap(int32_t width, int32_t height) {
  // GetService may throw before the service is asked, and then no handle is created.
  return Checked(GetService()->CreateBitmap(width, height), "handle");
}

Owned<TovBitmapHandle> TovBitmapFactory::CreateFromBitmap(TovBitmapHandle& handle) {
  return Checked(GetService()->CreateFromBitmap(handle), "handle");
}

Owned<TovBitmapHandle> TovBitmapFactory::CreateHandleForNativeBitmap(
    const std::shared_ptr<IInterface>& nativeBitmap, TSize& newSize) {
  return Checked(GetService()->CreateHandleForNativeBitmap(nativeBitmap, newSize), "handle");
}

bool TovBitmapFactory::LoadFromFile(TovBitmapHandle& handle, const std::string& fileName,
                                    TSize& newSize) {
  return GetService()->LoadFromFile(handle, fileName, newSize);
}

bool TovBitmapFactory::LoadFromStream(TovBitmapHandle& handle, std::istream& stream,
                                      TSize& newSize) {
  return GetService()->LoadFromStream(handle, stream, newSize);
}

bool TovBitmapFactory::SaveToFile(TovBitmapHandle& handle, const std::string& fileName,
                                  const TovBitmapSaveParams& params) {
  return GetService()->SaveToFile(handle, fileName, params);
}

bool TovBitmapFactory::SaveToStream(TovBitmapHandle& handle, std::ostream& stream,
                                    TovImageFormat format, const TovBitmapSaveParams& params) {
  return GetService()->SaveToStream(handle, stream, format, params);
}

Owned<TovCanvas> TovBitmapFactory::CreateCanvasForBitmap(TovBitmapHandle& handle) {
  return Checked(GetService()->CreateCanvasForBitmap(handle), "canvas");
}

void TovBitmapFactory::SetSize(TovBitmapHandle& handle, int32_t width, int32_t height) {
  GetService()->SetSize(handle, width, height);
}

void TovBitmapFactory::SetScale(TovBitmapHandle& handle, float scale) {
  GetService()->SetScale(handle, scale);
}

TSize TovBitmapFactory::GetBitmapMaxSize() {
  return GetService()->GetBitmapMaxSize();
}

void TovBitmapFactory::ApplyTintColor(TovBitmapHandle& handle, TAlphaColor tintColor) {
  GetService()->ApplyTintColor(handle, tintColor);
}

bool TovBitmapFactory::MapBitmapData(TovBitmapHandle& handle, TovBitmapInfo& info,
                                     uint8_t*& rawData) {
  return GetService()->MapBitmapData(handle, info, rawData);
}

bool TovBitmapFactory::UnmapBitmapData(TovBitmapHandle& handle) {
  return GetService()->UnmapBitmapData(handle);
}

// Registers the unit with no start-up handler and ReleaseService as its shut-down handler, which
// drops the cached service.
const TUnitEntry CanvasUnit = {"OVR.Canvas", nullptr, &TovBitmapFactory::ReleaseService};

}  // namespace ovr
