#include <algorithm>

#include "assets/assets.h"
#include "foundation/format.h"
#include "foundation/log.h"
#include "foundation/message_manager.h"
#include "foundation/strings.h"

namespace ovr {
namespace {

TovAssetsManager* gCurrent = nullptr;

// Makes room for one more item ahead of a change that must not fail half-way,
// growing by half at least, so that adding n items stays linear.
template <class T>
void ReserveOneMore(std::vector<T>& items) {
  if (items.size() < items.capacity()) return;
  items.reserve(std::max<size_t>(8, items.capacity() + items.capacity() / 2 + 1));
}

void Initialize() {
  gCurrent = Make<TovAssetsManager>().release();
}

void Finalize() {
  // Nobody binds to a manager that is going.
  TovAssetsManager* manager = gCurrent;
  gCurrent = nullptr;
  Free(manager);
}

// Logging may fail too (a format, the log service): nothing of it may leave
// the destruction that reports.
void LogLinkFailure(const std::string& name, std::string_view message) noexcept {
  try {
    TovLog::Error(SLinkFailedOnDestruction, name, message);
  } catch (...) {
  }
}

}  // namespace

const TUnitEntry AssetsUnit = {"OVR.Assets", Initialize, Finalize};

TovAssetsManager::TovAssetsManager()
    : FAutoreleaseOptions(Make<TovAssetAutoreleaseOptions>()), FLinks(Make<TovAssetLinks>()) {}

TovAssetsManager::~TovAssetsManager() = default;

void TovAssetsManager::BeforeDestruction() noexcept {
  FState = TovState::Destroying;
  try {
    TMessageManager::DefaultManager().Send(this, TovAssetManagerClearedMessage{});
  } catch (...) {
    // A subscriber's failure must not keep the assets alive.
  }
  Clear();
  // Links that outlive the manager must never reach it again.
  for (TovAssetLink* link : FLinks->Links()) link->FAssetsManager = nullptr;
  TObject::BeforeDestruction();
}

TovAssetsManager* TovAssetsManager::GetCurrent() noexcept {
  return gCurrent;
}

TovPlatform TovAssetsManager::CurrentPlatform() noexcept {
  return TovPlatform::Universal;
}

TovDeviceClass TovAssetsManager::CurrentDeviceClass() noexcept {
  return TovDeviceClass::Universal;
}

void TovAssetsManager::CheckAssetNameOrRaise(std::string_view name) const {
  const std::string_view trimmed = Trim(name);
  if (trimmed.empty()) throw EovAssetException(SAssetNameEmpty);
  if (FNameSet.contains(std::string(trimmed)))
    throw EovAssetException(
        Format(SAssetAlreadyAdded,
               TovAsset::GenerateId(trimmed, TovPlatform::Universal, TovDeviceClass::Universal)));
}

TovAsset* TovAssetsManager::Add(Owned<TovAsset>&& asset) {
  if (!asset) return nullptr;
  const std::string id = asset->UniqueId();
  if (FAssets.contains(id)) throw EovAssetException(Format(SAssetAlreadyAdded, id));
  if (asset->FOwner) throw EovAssetException(SAssetHasOtherOwner);
  // The assets are already gone or going: nobody would free a new one.
  if (FState == TovState::Destroying) throw EovAssetException(Format(SAssetManagerDestroying, id));
  const TovAssetName name = asset->Name();
  // Room first, so that nothing fails once the entry is put.
  ReserveOneMore(FNames);
  const bool newName = FNameSet.insert(name).second;
  try {
    PutEntry(asset.get());
  } catch (...) {
    if (newName) FNameSet.erase(name);
    throw;
  }
  TovAsset* added = asset.release();
  added->FOwner = this;
  if (newName) FNames.push_back(name);
  NotifyLinks(name);
  return added;
}

void TovAssetsManager::Remove(const TovAsset* asset) {
  if (!asset) return;
  const TovAssetName name = asset->Name();
  Remove(name, asset->Platform(), asset->DeviceClass());
}

void TovAssetsManager::Remove(const TovAssetName& name) {
  // A copy: the caller's text may belong to an asset freed below.
  const TovAssetName removed = name;
  if (!FNameSet.contains(removed)) return;
  RemoveName(removed);
  TLivenessGuard guard(FLiveness);
  for (int d = 0; d <= int(kLastDeviceClass); ++d) {
    for (int p = 0; p <= int(kLastPlatform); ++p) {
      const std::string id = TovAsset::GenerateId(removed, TovPlatform(p), TovDeviceClass(d));
      TovAsset* asset = TakeEntry(id);
      if (!asset) continue;
      Free(asset);
      if (!guard.Alive()) return;
      TMessageManager::DefaultManager().Send(this, TovAssetManagerAssetRemovedMessage{id});
      if (!guard.Alive()) return;
    }
  }
  NotifyLinks(removed);
}

void TovAssetsManager::Remove(const TovAssetName& name, TovPlatform platform,
                              TovDeviceClass deviceClass) {
  const TovAssetName removed = name;
  const std::string id = TovAsset::GenerateId(removed, platform, deviceClass);
  TLivenessGuard guard(FLiveness);
  Free(TakeEntry(id));
  if (!guard.Alive()) return;
  TMessageManager::DefaultManager().Send(this, TovAssetManagerAssetRemovedMessage{id});
  if (!guard.Alive()) return;
  if (!HasAnyVariant(removed)) RemoveName(removed);
  NotifyLinks(removed);
}

void TovAssetsManager::Remove(const TovAssetNamePredicate& predicate) {
  if (!predicate) return;
  TLivenessGuard guard(FLiveness);
  for (const TovAssetName& name : GetAssetsNames(predicate)) {
    Remove(name);
    if (!guard.Alive()) return;
  }
}

bool TovAssetsManager::Rename(const TovAssetName& oldName, const TovAssetName& newName) {
  const TovAssetName from = oldName;
  const TovAssetName to = NormalizeAssetName(newName);
  if (to.empty()) return false;
  const std::vector<TovAsset*> renamed =
      GetAssets([&](const TovAssetName& name) { return name == from; });
  if (renamed.empty()) return false;
  if (to == from) return true;
  // Every new id is checked before anything moves: a clash changes nothing.
  for (const TovAsset* asset : renamed)
    if (FAssets.contains(TovAsset::GenerateId(to, asset->FPlatform, asset->FDeviceClass)))
      return false;
  ReserveOneMore(FNames);
  // The entries keep their place in the order; only their keys change.
  for (TovAsset* asset : renamed) {
    auto node = FAssets.extract(asset->UniqueId());
    asset->FName = to;
    node.key() = asset->UniqueId();
    FAssets.insert(std::move(node));
  }
  RemoveName(from);
  AddName(to);
  TLivenessGuard guard(FLiveness);
  NotifyLinks(from);
  if (guard.Alive()) NotifyLinks(to);
  return true;
}

void TovAssetsManager::Clear() {
  TLivenessGuard guard(FLiveness);
  if (FState == TovState::Running) {
    TMessageManager::DefaultManager().Send(this, TovAssetManagerClearedMessage{});
    if (!guard.Alive()) return;
  }
  // The entries go first: links that re-resolve while the assets are freed
  // find nothing.
  std::vector<TovAsset*> assets = std::move(FOrder);
  FOrder.clear();
  FAssets.clear();
  FNames.clear();
  FNameSet.clear();
  for (size_t i = 0; i < assets.size(); ++i) {
    Free(assets[i]);
    if (!guard.Alive()) {
      // A link's handler freed the manager, and with it the links: the rest
      // go without telling anybody.
      for (size_t j = i + 1; j < assets.size(); ++j) {
        assets[j]->FOwner = nullptr;
        Free(assets[j]);
      }
      return;
    }
  }
  if (FState == TovState::Running) {
    NotifyLinks();
  } else if (const size_t count = FLinks->Links().size(); count > 0) {
    try {
      TovLog::Warning(SManagerDestroyedWithLinks, count);
    } catch (...) {
    }
  }
}

bool TovAssetsManager::Contains(const TovAsset* asset) const {
  return asset && FAssets.contains(asset->UniqueId());
}

bool TovAssetsManager::Contains(const TovAssetName& name) const {
  return FNameSet.contains(name);
}

bool TovAssetsManager::Contains(const TovAssetName& name, TovPlatform platform,
                                TovDeviceClass deviceClass) const {
  return FAssets.contains(TovAsset::GenerateId(name, platform, deviceClass));
}

bool TovAssetsManager::IsEmpty(const TovAssetName& name) const {
  TovAsset* asset = nullptr;
  return !Find(name, asset) || asset->IsEmpty();
}

std::vector<TovAssetName> TovAssetsManager::GetAssetsNames(
    const TovAssetNamePredicate& predicate) const {
  if (!predicate) return FNames;
  std::vector<TovAssetName> names;
  for (const TovAssetName& name : FNames)
    if (predicate(name)) names.push_back(name);
  return names;
}

std::vector<TovAsset*> TovAssetsManager::GetAllAssets() const {
  return FOrder;
}

std::vector<TovAsset*> TovAssetsManager::GetAssets(const TovAssetNamePredicate& predicate) const {
  if (!predicate) return FOrder;
  std::vector<TovAsset*> assets;
  for (TovAsset* asset : FOrder)
    if (predicate(asset->Name())) assets.push_back(asset);
  return assets;
}

std::vector<TovAsset*> TovAssetsManager::GetAssets(const TovAssetPredicate& predicate) const {
  if (!predicate) return FOrder;
  std::vector<TovAsset*> assets;
  for (TovAsset* asset : FOrder)
    if (predicate(asset)) assets.push_back(asset);
  return assets;
}

std::vector<Owned<TovAssetGroup>> TovAssetsManager::GetGroupedAssets() const {
  std::vector<Owned<TovAssetGroup>> groups;
  std::unordered_map<std::string_view, TovAssetGroup*> byName;
  for (TovAsset* asset : FOrder) {
    TovAssetGroup*& group = byName[asset->Name()];
    if (!group) {
      groups.push_back(Make<TovAssetGroup>(asset->Name()));
      group = groups.back().get();
    }
    group->Assets().push_back(asset);
  }
  return groups;
}

bool TovAssetsManager::Find(const TovAssetName& name, TovAsset*& asset) const {
  const TovPlatform platform = CurrentPlatform();
  const TovDeviceClass deviceClass = CurrentDeviceClass();
  return Find(name, platform, deviceClass, asset) ||
         Find(name, platform, TovDeviceClass::Universal, asset) ||
         Find(name, TovPlatform::Universal, deviceClass, asset) ||
         Find(name, TovPlatform::Universal, TovDeviceClass::Universal, asset);
}

bool TovAssetsManager::Find(const TovAssetName& name, TovPlatform platform,
                            TovDeviceClass deviceClass, TovAsset*& asset) const {
  asset = nullptr;
  const auto entry = FAssets.find(TovAsset::GenerateId(name, platform, deviceClass));
  if (entry == FAssets.end()) return false;
  asset = entry->second;
  return true;
}

void TovAssetsManager::NotifyLinks(const TovAssetName& name) {
  const TovAssetName changed = name;
  FLinks->Iterate([&changed](TovAssetLink* link) {
    if (link->Name() == changed || (link->SourceIsNotName() && link->DefaultName() == changed))
      link->Change();
  });
}

void TovAssetsManager::NotifyLinks() {
  if (TovLog::IsTracingEnabled()) TovLog::Trace(SNotifyingAllLinks, FLinks->Count());
  FLinks->Iterate([](TovAssetLink* link) { link->Change(); });
}

bool TovAssetsManager::NeedReleaseFromMemory(const TovAsset* asset) {
  bool needRelease = FAutoreleaseOptions->Enabled();
  const TovShouldReleaseFromMemoryEvent handler = FOnShouldReleaseFromMemoryEvent;
  handler(asset, needRelease);
  return needRelease;
}

void TovAssetsManager::AddLink(TovAssetLink* link) {
  FLinks->Add(link);
}

void TovAssetsManager::RemoveLink(TovAssetLink* link) {
  FLinks->Remove(link);
}

void TovAssetsManager::SetAutoreleaseOptions(const TovAssetAutoreleaseOptions& options) {
  FAutoreleaseOptions->Assign(&options);
}

TovAsset* TovAssetsManager::TakeEntry(const std::string& id) noexcept {
  const auto entry = FAssets.find(id);
  if (entry == FAssets.end()) return nullptr;
  TovAsset* asset = entry->second;
  FAssets.erase(entry);
  FOrder.erase(std::find(FOrder.begin(), FOrder.end(), asset));
  return asset;
}

void TovAssetsManager::PutEntry(TovAsset* asset) {
  ReserveOneMore(FOrder);
  FAssets.emplace(asset->UniqueId(), asset);
  FOrder.push_back(asset);
}

bool TovAssetsManager::HasAnyVariant(const TovAssetName& name) const {
  for (int d = 0; d <= int(kLastDeviceClass); ++d)
    for (int p = 0; p <= int(kLastPlatform); ++p)
      if (Contains(name, TovPlatform(p), TovDeviceClass(d))) return true;
  return false;
}

void TovAssetsManager::AddName(const TovAssetName& name) {
  if (FNameSet.insert(name).second) FNames.push_back(name);
}

void TovAssetsManager::RemoveName(const TovAssetName& name) noexcept {
  if (FNameSet.erase(name) == 0) return;
  const auto found = std::find(FNames.begin(), FNames.end(), name);
  if (found != FNames.end()) FNames.erase(found);
}

void TovAssetsManager::NotifyAssetDestroyed(TovAsset* asset) noexcept {
  TovAssetName name;
  try {
    name = asset->Name();
    FLinks->Iterate([&](TovAssetLink* link) {
      try {
        // A link holding the asset follows it whatever name bound it (a
        // rename tells nobody, so the name may be stale): it lets go first,
        // so that even a link busy in its own change never keeps it.
        const bool holds = link->FAsset == asset;
        if (holds) {
          link->FAsset = nullptr;
          link->FSource = TovAssetLink::TovAssetSource::None;
        }
        if (holds || link->Name() == name ||
            (link->SourceIsNotName() && link->DefaultName() == name))
          link->Change();
      } catch (const Exception& error) {
        LogLinkFailure(name, error.Message());
      } catch (const std::exception& error) {
        LogLinkFailure(name, error.what());
      } catch (...) {
        LogLinkFailure(name, "unknown exception");
      }
    });
  } catch (...) {
    // Only the walk's own bookkeeping is left here; the links were told one by one.
  }
}

void TovAssetsManager::Forget(TovAsset* asset) noexcept {
  const auto found = std::find(FOrder.begin(), FOrder.end(), asset);
  if (found == FOrder.end()) return;
  FOrder.erase(found);
  for (auto entry = FAssets.begin(); entry != FAssets.end(); ++entry) {
    if (entry->second == asset) {
      FAssets.erase(entry);
      break;
    }
  }
  if (!HasAnyVariant(asset->Name())) RemoveName(asset->Name());
}

}  // namespace ovr
