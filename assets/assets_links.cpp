#include <algorithm>
#include <utility>

#include "assets/assets.h"

namespace ovr {

TovAssetLinks::TovAssetLinks() : FState(TovStateValue::CreateWithCallback([this] { Purge(); })) {}

void TovAssetLinks::Add(TovAssetLink* link) {
  FLinks.push_back(link);
}

void TovAssetLinks::Remove(TovAssetLink* link) {
  const auto found = std::find(FLinks.begin(), FLinks.end(), link);
  if (found == FLinks.end()) return;
  // During a walk the entry stays, empty, so the walk's indexes hold.
  if (FState->IsUpdating())
    *found = nullptr;
  else
    FLinks.erase(found);
}

void TovAssetLinks::Iterate(const std::function<void(TovAssetLink*)>& consumer) {
  TLivenessGuard guard(FLiveness);
  FState->BeginUpdate();
  try {
    // Links added during the walk wait for the next one.
    const size_t count = FLinks.size();
    for (size_t i = 0; i < count && i < FLinks.size(); ++i) {
      if (TovAssetLink* link = FLinks[i]) consumer(link);
      if (!guard.Alive()) return;
    }
  } catch (...) {
    if (guard.Alive()) FState->EndUpdate();
    throw;
  }
  FState->EndUpdate();
}

std::vector<TovAssetLink*> TovAssetLinks::Links() const {
  std::vector<TovAssetLink*> links;
  for (TovAssetLink* link : FLinks)
    if (link) links.push_back(link);
  return links;
}

void TovAssetLinks::Purge() {
  FLinks.erase(std::remove(FLinks.begin(), FLinks.end(), nullptr), FLinks.end());
}

TovAssetLink::TovAssetLink(TovAssetLinkChangedEvent onChange)
    : TovAssetLink(TovAssetsManager::GetCurrent(), onChange) {}

TovAssetLink::TovAssetLink(TovAssetsManager* manager, TovAssetLinkChangedEvent onChange)
    : FAssetsManager(manager), FOnChange(onChange) {}

void TovAssetLink::AfterConstruction() {
  TObject::AfterConstruction();
  if (FAssetsManager) FAssetsManager->AddLink(this);
}

void TovAssetLink::BeforeDestruction() noexcept {
  if (FAssetsManager) FAssetsManager->RemoveLink(this);
  FOnChange = {};
  TovAsset* held = FAsset;
  FAsset = nullptr;
  if (held) {
    try {
      held->Release();
    } catch (...) {
      // The release event is user code; the link goes all the same.
    }
  }
  TObject::BeforeDestruction();
}

namespace {

std::string ComposeName(const std::string& prefix, const std::string& relativeName) {
  if (relativeName.empty()) return {};
  if (prefix.empty()) return relativeName;
  return prefix + "\\" + relativeName;
}

}  // namespace

std::string TovAssetLink::Name() const {
  return ComposeName(FPrefixName, FRelativeName);
}

std::string TovAssetLink::DefaultName() const {
  return ComposeName(FDefaultPrefixName, FDefaultRelativeName);
}

void TovAssetLink::SetName(std::string_view name) {
  if (name == Name()) return;
  SplitAssetName(name, FPrefixName, FRelativeName);
  Change();
}

void TovAssetLink::SetPrefixName(const TovThemeName& prefix) {
  if (prefix == FPrefixName) return;
  FPrefixName = prefix;
  Change();
}

void TovAssetLink::SetDefaultName(std::string_view name) {
  if (name == DefaultName()) return;
  SplitAssetName(name, FDefaultPrefixName, FDefaultRelativeName);
  if (SourceIsNotName()) Change();
}

void TovAssetLink::SetDefault(const TovThemeName& prefix, const TovAssetName& relativeName) {
  if (prefix == FDefaultPrefixName && relativeName == FDefaultRelativeName) return;
  FDefaultPrefixName = prefix;
  FDefaultRelativeName = relativeName;
  if (SourceIsNotName()) Change();
}

void TovAssetLink::SetDefaultPrefixName(const TovThemeName& prefix) {
  if (prefix == FDefaultPrefixName) return;
  const TovThemeName old = FDefaultPrefixName;
  FDefaultPrefixName = prefix;
  // A name that still uses the default prefix follows it: this is how a
  // theme change reaches every link of a form.
  if (!old.empty() && old == FPrefixName) {
    FPrefixName = prefix;
    Change();
  } else if (SourceIsNotName()) {
    Change();
  }
}

void TovAssetLink::SetNameWithoutChange(std::string_view name) {
  SplitAssetName(name, FPrefixName, FRelativeName);
  // The release inside Hold runs user code; a change that it causes must not
  // re-enter Change and hold a second asset (Hold resolves again anyway).
  const bool outermost = !FState.Contains(TovState::Changing);
  FState.Include(TovState::Changing);
  TLivenessGuard guard(FLiveness);
  try {
    HoldFound();
  } catch (...) {
    if (guard.Alive() && outermost) FState.Exclude(TovState::Changing);
    throw;
  }
  if (guard.Alive() && outermost) FState.Exclude(TovState::Changing);
}

void TovAssetLink::Change() {
  if (FState.Contains(TovState::Changing)) {
    FChangeDropped = true;
    return;
  }
  FState.Include(TovState::Changing);
  TLivenessGuard guard(FLiveness);
  try {
    // A handler that renames the link (a theme change moving its prefix), or
    // adds what its names find, has that change dropped by the guard:
    // resolved again once the handler returns, the link holds what it names,
    // and the handler hears that change too. A nested change after which the
    // link already holds what its names find is dropped as before, so a
    // handler that always asks for a change cannot loop.
    for (;;) {
      FChangeDropped = false;
      HoldFound();
      if (!guard.Alive()) return;
      const std::string name = Name();
      const std::string defaultName = DefaultName();
      DoChange();
      if (!guard.Alive()) return;
      if (!FChangeDropped) break;
      if (name == Name() && defaultName == DefaultName()) {
        // An asset that went meanwhile has let go of the link already; one
        // that its names find now and that it does not hold has not.
        TovAsset* found = nullptr;
        TovAssetSource source = TovAssetSource::None;
        FindAsset(found, source);
        if (found == FAsset && source == FSource) break;
      }
    }
  } catch (...) {
    if (guard.Alive()) FState.Exclude(TovState::Changing);
    throw;
  }
  if (guard.Alive()) FState.Exclude(TovState::Changing);
}

void TovAssetLink::DoChange() {
  FOnChange(this, FAsset);
}

void TovAssetLink::FindAsset(TovAsset*& asset, TovAssetSource& source) {
  asset = nullptr;
  source = TovAssetSource::None;
  if (!FAssetsManager) return;
  // An empty name is no name: were it looked up, an asset that someone named
  // "" would be what every link without a name resolves.
  const std::string name = Name();
  if (!name.empty() && FAssetsManager->Find(name, asset)) {
    source = TovAssetSource::Name;
    return;
  }
  const std::string defaultName = DefaultName();
  if (!defaultName.empty() && FAssetsManager->Find(defaultName, asset))
    source = TovAssetSource::DefaultName;
}

void TovAssetLink::HoldFound() {
  TovAsset* asset = nullptr;
  TovAssetSource source = TovAssetSource::None;
  FindAsset(asset, source);
  FSource = source;
  Hold(asset);
}

void TovAssetLink::Hold(TovAsset* asset) {
  // The old asset goes first, also when it is the new one. Its release event
  // is user code: it may free this link, remove the new asset, add one that
  // the names now find, or hold one through a nested call (which is let go
  // in turn).
  TLivenessGuard guard(FLiveness);
  bool released = false;
  while (TovAsset* old = std::exchange(FAsset, nullptr)) {
    old->Release();
    if (!guard.Alive()) return;
    released = true;
  }
  // Nothing is held now, so resolving again runs no user code.
  if (released) FindAsset(asset, FSource);
  FAsset = asset;
  if (asset) asset->Acquire();
}

}  // namespace ovr
