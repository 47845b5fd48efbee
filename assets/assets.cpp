/*
 * Gives the asset base its identity texts, client counting, copying and cloning, the autorelease
 * options their dump folder and copying, and the name helpers. `Release` and `Assign` reach user
 * code, through the manager's release event or the kind's setters, and a liveness guard stops them
 * touching members once the asset is freed. Destruction runs in two steps: `BeforeDestruction`
 * leaves the owner and has it tell the links while the asset is whole, then the destructor unhooks
 * any link still holding it. Names are normalised by keeping chosen code points of well-formed
 * UTF-8.
 */
#include "assets/assets.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "assets/platform_folders.h"
#include "foundation/asserts.h"
#include "foundation/format.h"
#include "foundation/log.h"

namespace ovr {

const TClassInfo TovAssetAutoreleaseOptions::StaticClassInfo =
    DescribeClass<TovAssetAutoreleaseOptions, TPersistent>("OVR.Assets");

TovAsset::TovAsset(TovAssetName name, TovPlatform platform, TovDeviceClass deviceClass)
    : FName(std::move(name)), FPlatform(platform), FDeviceClass(deviceClass) {}

TovAsset::~TovAsset() {
  FOwner = nullptr;
  // An asset freed outside a manager leaves no link pointing at it.
  for (TovAssetLink* link : FHolders) {
    link->FAsset = nullptr;
    link->FHolderPlace = TovAssetLink::kNowhere;
  }
}

void TovAsset::BeforeDestruction() noexcept {
  TObject::BeforeDestruction();
  // `Forget` runs before the links are told, so their re-resolving cannot find this asset in the
  // manager again.
  if (!FOwner) return;
  FOwner->Forget(this);
  FOwner->NotifyAssetDestroyed(this);
}

std::string TovAsset::GenerateId(std::string_view name, TovPlatform platform,
                                 TovDeviceClass deviceClass) {
  // Example: "Theme\Background" with universal platform and device class gives
  // "Theme\Background-universal-universal".
  std::string id(name);
  id += '-';
  id += PlatformToText(platform);
  id += '-';
  id += DeviceClassToText(deviceClass);
  return id;
}

std::string TovAsset::GetUniqueId() const {
  return GenerateId(FName, FPlatform, FDeviceClass);
}

std::string TovAsset::ShortName() const {
  // The last backslash splits: "Theme\Icons\Back" gives "Back" here and "Theme\Icons" in
  // `RelativePath`.
  const size_t slash = FName.rfind('\\');
  return slash == std::string::npos ? FName : FName.substr(slash + 1);
}

std::string TovAsset::RelativePath() const {
  const size_t slash = FName.rfind('\\');
  return slash == std::string::npos ? std::string() : FName.substr(0, slash);
}

std::string TovAsset::TargetDeviceId() const {
  std::string id(PlatformToText(FPlatform));
  id += '-';
  id += DeviceClassToText(FDeviceClass);
  return id;
}

std::string TovAsset::TargetDeviceDisplayName() const {
  // Rows by platform, columns by device class. A platform's universal
  // variant is the platform's name alone.
  static constexpr const char* kNames[3][6] = {
      {"Universal", "Universal Phone", "Universal Tablet", "Universal L-Tablet",
       "Universal XL-Tablet", "Universal Watch"},
      {"Android", "Android Phone", "Android Normal Tablet", "Android Large Tablet",
       "Android Extra-Large Tablet", "Android Watch"},
      {"iOS", "iPhone", "iPad", "iPad", "iPad", "iWatch"},
  };
  // The texts check that both values lie inside their enumerations.
  PlatformToText(FPlatform);
  DeviceClassToText(FDeviceClass);
  return kNames[static_cast<size_t>(FPlatform)][static_cast<size_t>(FDeviceClass)];
}

void TovAsset::Acquire() {
  ++FClientsCount;
  if (TovLog::IsTracingEnabled()) TovLog::Trace(SAssetAcquired, UniqueId(), FClientsCount);
}

bool TovAsset::Release() {
  // A release with no client left only warns; the count stays at zero and the release decision
  // below still runs.
  if (FClientsCount == 0) {
    TovLog::Warning(SAssetReleaseUnrequested, FName);
  } else {
    --FClientsCount;
    if (TovLog::IsTracingEnabled()) TovLog::Trace(SAssetReturned, UniqueId(), FClientsCount);
  }
  // A used asset answers false at once; an unowned one answers true when unused, and drops
  // nothing.
  if (IsUsed() || !FOwner) return !IsUsed();
  // The release event is user code, which may free this asset.
  TLivenessGuard guard(FLiveness);
  const bool release = FOwner->NeedReleaseFromMemory(this);
  // The event freed the asset: it is unused, and no member may be read any more.
  if (!guard.Alive()) return true;
  // The event may have given the asset a client again, who needs its data.
  if (IsUsed()) return false;
  if (release) ReleaseFromMemory();
  return true;
}

void TovAsset::Change() {
  if (FOwner) FOwner->NotifyLinks(TovAssetName(FName));
}

void TovAsset::Assign(const TovAsset& asset) {
  if (&asset == this) return;
  // Only an owned asset keeps its id; an unowned one may take any name, platform and device class.
  if (FOwner && GenerateId(asset.FName, asset.FPlatform, asset.FDeviceClass) != GetUniqueId())
    throw EovAssetException(Format(SAssetAssignChangesId, GetUniqueId()));
  // The kind's setters tell the links of the name, whose handlers may free
  // either asset: the identity is copied first, and written only while this
  // asset is alive.
  TovAssetName name = asset.FName;
  const TovPlatform platform = asset.FPlatform;
  const TovDeviceClass deviceClass = asset.FDeviceClass;
  TLivenessGuard guard(FLiveness);
  // The kind's data first: a kind that cannot copy raises before anything changed.
  DoAssign(asset);
  if (!guard.Alive()) return;
  FPlatform = platform;
  FDeviceClass = deviceClass;
  FName = std::move(name);
}

Owned<TovAsset> TovAsset::Clone(const TovAssetName& newName) const {
  Owned<TovAsset> clone = CreateSameKind(newName, FPlatform, FDeviceClass);
  clone->Assign(*this);
  // `Assign` copied the source's name, so the new name is set again afterwards; the clone is
  // unowned, so the id check did not apply.
  clone->FName = newName;
  return clone;
}

void TovAsset::ReleaseFromMemory() {
  if (TovLog::IsTracingEnabled()) TovLog::Trace(SAssetReleasedFromMemory, UniqueId());
}

void TovAsset::DoAssign(const TovAsset& asset) {
  (void)asset;
  // Kinds that can be copied override this; the base refuses every copy.
  throw EovAssetException(SAssetCannotAssign);
}

std::string TovAssetAutoreleaseOptions::GetDumpTargetPath() const {
  switch (FDumpTarget) {
    case TovDumpTarget::None:
      return {};
    case TovDumpTarget::TemporaryCache:
      return GetCachePath();
    case TovDumpTarget::PrivateDocuments:
      return GetDocumentsPath();
    case TovDumpTarget::PublicDocument:
      return GetPublicPath();
  }
  // Only a value outside the four cases reaches this.
  RaiseUnknownValue("TovDumpTarget");
}

void TovAssetAutoreleaseOptions::AssignTo(TPersistent* dest) const {
  // Both fields go only to another options object; any other target takes the base's path.
  if (auto* options = dynamic_cast<TovAssetAutoreleaseOptions*>(dest)) {
    options->FEnabled = FEnabled;
    options->FDumpTarget = FDumpTarget;
    return;
  }
  TPersistent::AssignTo(dest);
}

void SplitAssetName(std::string_view name, std::string& prefix, std::string& relativeName) {
  // The first backslash splits here: "Theme\Icons\Back" gives prefix "Theme" and relative name
  // "Icons\Back".
  const size_t slash = name.find('\\');
  if (slash == std::string_view::npos) {
    prefix.clear();
    relativeName = std::string(name);
  } else {
    prefix = std::string(name.substr(0, slash));
    relativeName = std::string(name.substr(slash + 1));
  }
}

namespace {

std::string KeepNameCharacters(std::string_view name, bool keepBackslash) {
  std::string result;
  const auto* bytes = reinterpret_cast<const uint8_t*>(name.data());
  // `U8_NEXT` takes 32-bit indices, so a text is read at most to `INT32_MAX` bytes and any bytes
  // past that are dropped.
  const auto length = static_cast<int32_t>(std::min<size_t>(name.size(), INT32_MAX));
  int32_t i = 0;
  while (i < length) {
    const int32_t start = i;
    UChar32 c;
    // Steps `i` past one code point, or past an ill-formed sequence with a negative `c`, which is
    // skipped.
    U8_NEXT(bytes, i, length, c);
    if (c < 0) continue;
    const bool kept = u_isalnum(c) || c == ' ' || c == '.' || c == ',' || c == '-' || c == '_' ||
                      (keepBackslash && c == '\\');
    if (kept)
      result.append(name.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
  }
  return result;
}

}  // namespace

TovAssetName NormalizeAssetName(std::string_view name) {
  // Keeping the backslash keeps the prefix and relative parts of a name apart.
  return KeepNameCharacters(name, true);
}

TovThemeName NormalizeThemeName(std::string_view name) {
  // A theme name is a single prefix, so a backslash is dropped along with everything else.
  return KeepNameCharacters(name, false);
}

}  // namespace ovr
