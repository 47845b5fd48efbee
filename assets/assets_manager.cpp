#include <algorithm>
#include <utility>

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

TovAssetsSnapshot::TovAssetsSnapshot(const std::vector<TovAsset*>& assets) : FAssets(assets) {
  for (TovAsset* asset : FAssets) FGuards.emplace_back(asset->FLiveness);
}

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
  if (FEntries.contains(trimmed))
    throw EovAssetException(
        Format(SAssetAlreadyAdded,
               TovAsset::GenerateId(trimmed, TovPlatform::Universal, TovDeviceClass::Universal)));
}

TovAsset* TovAssetsManager::Add(Owned<TovAsset>&& asset) {
  if (!asset) return nullptr;
  const TovAssetName& name = asset->Name();
  if (FindVariant(name, asset->FPlatform, asset->FDeviceClass))
    throw EovAssetException(Format(SAssetAlreadyAdded, asset->UniqueId()));
  if (asset->FOwner) throw EovAssetException(SAssetHasOtherOwner);
  // The assets are already gone or going: nobody would free a new one.
  if (FState == TovState::Destroying)
    throw EovAssetException(Format(SAssetManagerDestroying, asset->UniqueId()));
  // Room first, so that nothing fails once the entry is put.
  ReserveOneMore(FNames);
  ReserveOneMore(FOrder);
  const auto [entry, newName] = FEntries.try_emplace(name);
  try {
    entry->second.Reserve();
  } catch (...) {
    if (newName) FEntries.erase(entry);
    throw;
  }
  entry->second.Put(asset.get());
  AppendOrdered(asset.get());
  if (newName) AppendName(*entry);
  TovAsset* added = asset.release();
  added->FOwner = this;
  // A configuration is mostly loaded before anything links to it.
  if (FLinks->Count() == 0) return added;
  TLivenessGuard alive(added->FLiveness);
  NotifyLinks(added->Name());
  return alive.Alive() ? added : nullptr;
}

void TovAssetsManager::Remove(const TovAsset* asset) {
  if (!asset) return;
  const TovAssetName name = asset->Name();
  Remove(name, asset->Platform(), asset->DeviceClass());
}

void TovAssetsManager::Remove(const TovAssetName& name) {
  // A copy: the caller's text may belong to an asset freed below.
  const TovAssetName removed = name;
  if (!FEntries.contains(removed)) return;
  TLivenessGuard guard(FLiveness);
  // A handler may add a variant back, or add and free one: each variant is
  // looked up afresh, and one added behind the walk stays.
  for (int d = 0; d <= int(kLastDeviceClass); ++d) {
    for (int p = 0; p <= int(kLastPlatform); ++p) {
      TovAsset* asset = TakeVariant(removed, TovPlatform(p), TovDeviceClass(d));
      if (!asset) continue;
      Free(asset);
      if (!guard.Alive()) return;
      // A listener may free the manager: the later ones are handed no freed sender.
      TMessageManager::DefaultManager().Send(
          this,
          TovAssetManagerAssetRemovedMessage{
              TovAsset::GenerateId(removed, TovPlatform(p), TovDeviceClass(d))},
          guard);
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
  Free(TakeVariant(removed, platform, deviceClass));
  if (!guard.Alive()) return;
  TMessageManager::DefaultManager().Send(this, TovAssetManagerAssetRemovedMessage{id}, guard);
  if (!guard.Alive()) return;
  NotifyLinks(removed);
}

void TovAssetsManager::Remove(const TovAssetNamePredicate& predicate) {
  if (!predicate) return;
  TLivenessGuard guard(FLiveness);
  const std::vector<TovAssetName> names = GetAssetsNames(predicate);
  for (const TovAssetName& name : names) {
    if (!guard.Alive()) return;
    Remove(name);
  }
}

bool TovAssetsManager::Rename(const TovAssetName& oldName, const TovAssetName& newName) {
  const TovAssetName from = oldName;
  const TovAssetName to = NormalizeAssetName(newName);
  if (to.empty()) return false;
  // The name's own variants, not a walk over every asset.
  std::vector<TovAsset*> renamed;
  if (const auto source = FEntries.find(from); source != FEntries.end()) {
    if (source->second.First) renamed.push_back(source->second.First);
    renamed.insert(renamed.end(), source->second.More.begin(), source->second.More.end());
  }
  if (renamed.empty()) return false;
  if (to == from) return true;
  // Every new id is checked before anything moves: a clash changes nothing.
  for (const TovAsset* asset : renamed)
    if (FindVariant(to, asset->FPlatform, asset->FDeviceClass)) return false;
  // Room first, so that nothing fails once the first variant moves.
  ReserveOneMore(FNames);
  const auto [entry, added] = FEntries.try_emplace(to);
  try {
    entry->second.More.reserve(entry->second.More.size() + renamed.size());
  } catch (...) {
    if (added) FEntries.erase(entry);
    throw;
  }
  if (added) AppendName(*entry);
  // The assets keep their place in the order; only their entry changes.
  for (TovAsset* asset : renamed) {
    TakeFromName(asset);
    asset->FName = to;
    entry->second.Put(asset);
  }
  TLivenessGuard guard(FLiveness);
  NotifyLinks(from);
  if (guard.Alive()) NotifyLinks(to);
  return true;
}

void TovAssetsManager::Clear() {
  TLivenessGuard guard(FLiveness);
  if (FState == TovState::Running) {
    TMessageManager::DefaultManager().Send(this, TovAssetManagerClearedMessage{}, guard);
    if (!guard.Alive()) return;
  }
  // The entries go first: links that re-resolve while the assets are freed
  // find nothing. They wait in `FClearing`, which a handler may change: an
  // asset it frees leaves the list (`Forget`), a nested `Clear` frees the
  // rest, and an asset it adds is a new entry that stays.
  FClearing.reserve(FClearing.size() + FOrderLive);
  for (TovAsset* asset : FOrder) {
    if (!asset) continue;
    asset->FOrderSlot = TovAsset::kNotClearing;
    asset->FClearingSlot = FClearing.size();
    FClearing.push_back(asset);
  }
  FOrder.clear();
  FNames.clear();
  FOrderLive = 0;
  FNamesLive = 0;
  FEntries.clear();
  for (size_t i = 0; i < FClearing.size(); ++i) {
    TovAsset* asset = std::exchange(FClearing[i], nullptr);
    if (!asset) continue;
    asset->FClearingSlot = TovAsset::kNotClearing;
    Free(asset);
    // A handler freed the manager, whose destruction freed the rest.
    if (!guard.Alive()) return;
  }
  FClearing.clear();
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
  return asset && FindVariant(asset->Name(), asset->Platform(), asset->DeviceClass());
}

bool TovAssetsManager::Contains(const TovAssetName& name) const {
  return FEntries.contains(name);
}

bool TovAssetsManager::Contains(const TovAssetName& name, TovPlatform platform,
                                TovDeviceClass deviceClass) const {
  return FindVariant(name, platform, deviceClass) != nullptr;
}

bool TovAssetsManager::IsEmpty(const TovAssetName& name) const {
  TovAsset* asset = nullptr;
  return !Find(name, asset) || asset->IsEmpty();
}

std::vector<TovAssetName> TovAssetsManager::GetAssetsNames(
    const TovAssetNamePredicate& predicate) const {
  std::vector<TovAssetName> names;
  names.reserve(FNamesLive);
  for (const TEntries::value_type* entry : FNames)
    if (entry) names.push_back(entry->first);
  if (!predicate) return names;
  // The predicate is user code: the walk is over a copy, and a name removed
  // meanwhile is neither asked about nor given.
  const std::vector<TovAssetName> snapshot = std::move(names);
  names.clear();
  TLivenessGuard guard(FLiveness);
  for (const TovAssetName& name : snapshot) {
    if (!FEntries.contains(name)) continue;
    const bool taken = predicate(name);
    if (!guard.Alive()) break;
    if (taken && FEntries.contains(name)) names.push_back(name);
  }
  return names;
}

std::vector<TovAsset*> TovAssetsManager::GetAllAssets() const {
  return Ordered();
}

std::vector<TovAsset*> TovAssetsManager::Ordered() const {
  std::vector<TovAsset*> assets;
  assets.reserve(FOrderLive);
  for (TovAsset* asset : FOrder)
    if (asset) assets.push_back(asset);
  return assets;
}

void TovAssetsManager::AppendOrdered(TovAsset* asset) noexcept {
  asset->FOrderSlot = FOrder.size();
  FOrder.push_back(asset);
  ++FOrderLive;
}

void TovAssetsManager::AppendName(TEntries::value_type& entry) noexcept {
  entry.second.NameSlot = FNames.size();
  FNames.push_back(&entry);
  ++FNamesLive;
}

std::vector<TovAsset*> TovAssetsManager::GetAssets(const TovAssetNamePredicate& predicate) const {
  if (!predicate) return Ordered();
  return GetAssets([&predicate](const TovAsset* asset) {
    // A copy: the predicate may free the asset, and the text with it.
    const TovAssetName name = asset->Name();
    return predicate(name);
  });
}

std::vector<TovAsset*> TovAssetsManager::GetAssets(const TovAssetPredicate& predicate) const {
  if (!predicate) return Ordered();
  // The predicate is user code: the walk is over a snapshot, and an asset
  // freed meanwhile is neither asked about nor given.
  const TovAssetsSnapshot snapshot(Ordered());
  std::vector<TovAsset*> assets;
  for (size_t i = 0; i < snapshot.Count(); ++i) {
    TovAsset* asset = snapshot.At(i);
    if (asset && predicate(asset) && snapshot.At(i)) assets.push_back(asset);
  }
  return assets;
}

std::vector<Owned<TovAssetGroup>> TovAssetsManager::GetGroupedAssets() const {
  std::vector<Owned<TovAssetGroup>> groups;
  std::unordered_map<std::string_view, TovAssetGroup*, TSeededHash> byName;
  for (TovAsset* asset : FOrder) {
    if (!asset) continue;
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
  asset = FindVariant(name, platform, deviceClass);
  return asset != nullptr;
}

void TovAssetsManager::NotifyLinks(const TovAssetName& name) {
  if (FLinks->Count() == 0) return;
  const TovAssetName changed = name;
  FLinks->IterateNamed(changed, {}, [&changed](TovAssetLink* link) {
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

TovAsset* TovAssetsManager::TVariants::Find(TovPlatform platform,
                                            TovDeviceClass deviceClass) const noexcept {
  auto matches = [&](const TovAsset* asset) {
    return asset->FPlatform == platform && asset->FDeviceClass == deviceClass;
  };
  if (First && matches(First)) return First;
  for (TovAsset* asset : More)
    if (matches(asset)) return asset;
  return nullptr;
}

void TovAssetsManager::TVariants::Reserve() {
  if (First) ReserveOneMore(More);
}

void TovAssetsManager::TVariants::Put(TovAsset* asset) noexcept {
  if (!First)
    First = asset;
  else
    More.push_back(asset);  // room was made
}

bool TovAssetsManager::TVariants::Take(const TovAsset* asset) noexcept {
  if (First == asset) {
    First = nullptr;
    if (!More.empty()) {
      First = More.back();
      More.pop_back();
    }
    return true;
  }
  const auto found = std::find(More.begin(), More.end(), asset);
  if (found == More.end()) return false;
  More.erase(found);
  return true;
}

TovAsset* TovAssetsManager::FindVariant(std::string_view name, TovPlatform platform,
                                        TovDeviceClass deviceClass) const noexcept {
  const auto entry = FEntries.find(name);
  return entry == FEntries.end() ? nullptr : entry->second.Find(platform, deviceClass);
}

TovAsset* TovAssetsManager::TakeVariant(const TovAssetName& name, TovPlatform platform,
                                        TovDeviceClass deviceClass) noexcept {
  TovAsset* asset = FindVariant(name, platform, deviceClass);
  if (asset) TakeEntry(asset);
  return asset;
}

void TovAssetsManager::TakeEntry(TovAsset* asset) noexcept {
  TakeFromName(asset);
  const size_t slot = std::exchange(asset->FOrderSlot, TovAsset::kNotClearing);
  if (slot >= FOrder.size() || FOrder[slot] != asset) return;
  FOrder[slot] = nullptr;
  --FOrderLive;
  if (FOrder.size() <= 2 * FOrderLive + 16) return;
  size_t kept = 0;
  for (TovAsset* listed : FOrder) {
    if (!listed) continue;
    listed->FOrderSlot = kept;
    FOrder[kept++] = listed;
  }
  FOrder.resize(kept);
}

void TovAssetsManager::TakeFromName(const TovAsset* asset) noexcept {
  const auto entry = FEntries.find(asset->Name());
  if (entry == FEntries.end() || !entry->second.Take(asset) || !entry->second.Empty()) return;
  const size_t slot = entry->second.NameSlot;
  if (slot < FNames.size() && FNames[slot] == &*entry) {
    FNames[slot] = nullptr;
    --FNamesLive;
  }
  FEntries.erase(entry);
  if (FNames.size() <= 2 * FNamesLive + 16) return;
  size_t kept = 0;
  for (TEntries::value_type* listed : FNames) {
    if (!listed) continue;
    listed->second.NameSlot = kept;
    FNames[kept++] = listed;
  }
  FNames.resize(kept);
}

void TovAssetsManager::Reserve(size_t count) {
  FNames.reserve(FNames.size() + count);
  FEntries.reserve(FEntries.size() + count);
  FOrder.reserve(FOrder.size() + count);
}

void TovAssetsManager::NotifyAssetDestroyed(TovAsset* asset) noexcept {
  if (FLinks->Count() == 0) return;
  TovAssetName name;
  try {
    name = asset->Name();
    // Every link holding the asset lets go before any handler runs, so that
    // no handler finds the dying asset in a link (and frees or releases it),
    // and even a link busy in its own change never keeps it. Such a link
    // follows the asset whatever name bound it: a rename tells nobody, so
    // the name may be stale.
    std::vector<TovAssetLink*> holders = asset->FHolders;
    for (TovAssetLink* link : holders) {
      link->SetHeld(nullptr);
      link->FSource = TovAssetLink::TovAssetSource::None;
    }
    const auto tell = [&](TovAssetLink* link, bool held) {
      try {
        if (held || link->Name() == name ||
            (link->SourceIsNotName() && link->DefaultName() == name))
          link->Change();
      } catch (const Exception& error) {
        LogLinkFailure(name, error.Message());
      } catch (const std::exception& error) {
        LogLinkFailure(name, error.what());
      } catch (...) {
        LogLinkFailure(name, "unknown exception");
      }
    };
    std::sort(holders.begin(), holders.end());
    FLinks->IterateNamed(name, holders, [&](TovAssetLink* link) {
      tell(link, std::binary_search(holders.begin(), holders.end(), link));
    });
  } catch (...) {
    // Only the walk's own bookkeeping is left here; the links were told one by one.
  }
}

void TovAssetsManager::Forget(TovAsset* asset) noexcept {
  if (asset->FClearingSlot != TovAsset::kNotClearing) {
    FClearing[asset->FClearingSlot] = nullptr;
    asset->FClearingSlot = TovAsset::kNotClearing;
    return;
  }
  TakeEntry(asset);
}

}  // namespace ovr
