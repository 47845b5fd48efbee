#include <algorithm>
#include <utility>

#include "assets/assets.h"

namespace ovr {
namespace {

// Makes room for one more entry ahead of a change that must not fail half-way.
template <class T>
void ReserveOneMore(std::vector<T>& items) {
  if (items.size() < items.capacity()) return;
  items.reserve(std::max<size_t>(8, items.capacity() + items.capacity() / 2 + 1));
}

}  // namespace

TovAssetLinks::TovAssetLinks() : FState(TovStateValue::CreateWithCallback([this] { Purge(); })) {}

void TovAssetLinks::Add(TovAssetLink* link) {
  ReserveOneMore(FLinks);
  Refile(link, link->Name(), link->DefaultName());
  link->FSlot = FLinks.size();
  FLinks.push_back(link);  // room was made
  ++FLive;
}

void TovAssetLinks::Remove(TovAssetLink* link) {
  const size_t slot = link->FSlot;
  if (slot >= FLinks.size() || FLinks[slot] != link) return;
  // The entry stays, empty, so that a walk's indexes hold; the entries go
  // together once no walk runs and they are as many as the live ones.
  FLinks[slot] = nullptr;
  link->FSlot = TovAssetLink::kNowhere;
  --FLive;
  Unfile(link, false);
  Unfile(link, true);
  if (FState->IsUpdating())
    ++FRemovedInWalk;
  else if (FLinks.size() > 2 * FLive + 16)
    Compact();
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

void TovAssetLinks::IterateNamed(std::string_view name, std::vector<TovAssetLink*> more,
                                 const std::function<void(TovAssetLink*)>& consumer) {
  std::vector<TovAssetLink*> links = std::move(more);
  if (const auto named = FByName.find(name); named != FByName.end()) {
    links.reserve(links.size() + named->second.size());
    for (const TNamed& entry : named->second) links.push_back(entry.Link);
  }
  // In list order, each once, as a walk over every link would tell them.
  std::sort(links.begin(), links.end(),
            [](const TovAssetLink* a, const TovAssetLink* b) { return a->FSlot < b->FSlot; });
  links.erase(std::unique(links.begin(), links.end()), links.end());
  // The consumer is user code: it may free links, this list, or file links
  // anew. A freed link is skipped; a link filed under the name meanwhile has
  // been told by its own rename.
  std::deque<TLivenessGuard> alive;
  for (TovAssetLink* link : links) alive.emplace_back(link->FLiveness);
  TLivenessGuard guard(FLiveness);
  for (size_t i = 0; i < links.size(); ++i) {
    if (!alive[i].Alive() || links[i]->FSlot == TovAssetLink::kNowhere) continue;
    consumer(links[i]);
    if (!guard.Alive()) return;
  }
}

std::vector<TovAssetLink*> TovAssetLinks::Links() const {
  std::vector<TovAssetLink*> links;
  links.reserve(FLive);
  for (TovAssetLink* link : FLinks)
    if (link) links.push_back(link);
  return links;
}

void TovAssetLinks::Refile(TovAssetLink* link, const std::string& name,
                           const std::string& defaultName) {
  // A default name equal to the name would file the link twice in one place.
  const std::string& filedDefault = defaultName == name ? std::string() : defaultName;
  const bool nameMoves = name != link->FFiledName;
  const bool defaultMoves = filedDefault != link->FFiledDefaultName;
  if (!nameMoves && !defaultMoves) return;
  const std::string oldName = link->FFiledName;
  const std::string oldDefault = link->FFiledDefaultName;
  // Room first, so that nothing fails once entries move; a place made for
  // nothing is taken away again.
  std::vector<std::string_view> made;
  made.reserve(2);
  auto room = [&](const std::string& key) {
    const auto [entry, added] = FByName.try_emplace(key);
    if (added) made.push_back(entry->first);
    entry->second.reserve(entry->second.size() + 1);
  };
  try {
    if (nameMoves && !name.empty()) room(name);
    if (defaultMoves && !filedDefault.empty()) room(filedDefault);
  } catch (...) {
    for (std::string_view key : made)
      if (const auto entry = FByName.find(key); entry->second.empty()) FByName.erase(entry);
    throw;
  }
  // The new entries go in before the old ones go out, so that a name that
  // the link leaves and takes again as its other name keeps its place.
  const size_t oldNamePlace = nameMoves ? link->FFiledNamePlace : TovAssetLink::kNowhere;
  const size_t oldDefaultPlace = defaultMoves ? link->FFiledDefaultPlace : TovAssetLink::kNowhere;
  if (nameMoves) {
    link->FFiledNamePlace = TovAssetLink::kNowhere;
    link->FFiledName.clear();
    if (!name.empty()) File(link, name, false);
  }
  if (defaultMoves) {
    link->FFiledDefaultPlace = TovAssetLink::kNowhere;
    link->FFiledDefaultName.clear();
    if (!filedDefault.empty()) File(link, filedDefault, true);
  }
  if (oldNamePlace != TovAssetLink::kNowhere) TakeOut(oldName, oldNamePlace);
  if (oldDefaultPlace != TovAssetLink::kNowhere) TakeOut(oldDefault, oldDefaultPlace);
}

void TovAssetLinks::File(TovAssetLink* link, const std::string& name, bool isDefault) {
  std::vector<TNamed>& entries = FByName.find(name)->second;
  (isDefault ? link->FFiledDefaultPlace : link->FFiledNamePlace) = entries.size();
  entries.push_back({link, isDefault});  // room was made
  (isDefault ? link->FFiledDefaultName : link->FFiledName) = name;
}

void TovAssetLinks::Unfile(TovAssetLink* link, bool isDefault) noexcept {
  std::string& key = isDefault ? link->FFiledDefaultName : link->FFiledName;
  size_t& place = isDefault ? link->FFiledDefaultPlace : link->FFiledNamePlace;
  if (place == TovAssetLink::kNowhere) return;
  const size_t taken = std::exchange(place, TovAssetLink::kNowhere);
  TakeOut(key, taken);
  key.clear();
}

void TovAssetLinks::TakeOut(std::string_view name, size_t place) noexcept {
  const auto named = FByName.find(name);
  std::vector<TNamed>& entries = named->second;
  // The last entry takes the place of the one that goes.
  const TNamed last = entries.back();
  entries[place] = last;
  if (place + 1 < entries.size())
    (last.IsDefault ? last.Link->FFiledDefaultPlace : last.Link->FFiledNamePlace) = place;
  entries.pop_back();
  if (entries.empty()) FByName.erase(named);
}

void TovAssetLinks::Compact() noexcept {
  size_t kept = 0;
  for (TovAssetLink* link : FLinks) {
    if (!link) continue;
    link->FSlot = kept;
    FLinks[kept++] = link;
  }
  FLinks.resize(kept);
}

void TovAssetLinks::Purge() {
  FRemovedInWalk = 0;
  if (FLinks.size() > 2 * FLive + 16) Compact();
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
  SetHeld(nullptr);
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
  Rename([&] { SplitAssetName(name, FPrefixName, FRelativeName); });
  Change();
}

void TovAssetLink::SetPrefixName(const TovThemeName& prefix) {
  if (prefix == FPrefixName) return;
  Rename([&] { FPrefixName = prefix; });
  Change();
}

void TovAssetLink::SetDefaultName(std::string_view name) {
  if (name == DefaultName()) return;
  Rename([&] { SplitAssetName(name, FDefaultPrefixName, FDefaultRelativeName); });
  if (SourceIsNotName()) Change();
}

void TovAssetLink::SetDefault(const TovThemeName& prefix, const TovAssetName& relativeName) {
  if (prefix == FDefaultPrefixName && relativeName == FDefaultRelativeName) return;
  Rename([&] {
    FDefaultPrefixName = prefix;
    FDefaultRelativeName = relativeName;
  });
  if (SourceIsNotName()) Change();
}

void TovAssetLink::SetDefaultPrefixName(const TovThemeName& prefix) {
  if (prefix == FDefaultPrefixName) return;
  const TovThemeName old = FDefaultPrefixName;
  // A name that still uses the default prefix follows it: this is how a
  // theme change reaches every link of a form.
  const bool follows = !old.empty() && old == FPrefixName;
  Rename([&] {
    FDefaultPrefixName = prefix;
    if (follows) FPrefixName = prefix;
  });
  if (follows) {
    Change();
  } else if (SourceIsNotName()) {
    Change();
  }
}

void TovAssetLink::SetNameWithoutChange(std::string_view name) {
  Rename([&] { SplitAssetName(name, FPrefixName, FRelativeName); });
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
      TovAsset* const told = FAsset;
      DoChange();
      if (!guard.Alive()) return;
      if (!FChangeDropped) break;
      if (name == Name() && defaultName == DefaultName()) {
        // An asset that went meanwhile has let go of the link already, and
        // the handlers heard of the one that went: they hear of what it
        // holds now. One that its names find now and that it does not hold
        // has not let go.
        TovAsset* found = nullptr;
        TovAssetSource source = TovAssetSource::None;
        FindAsset(found, source);
        if (found == FAsset && source == FSource && FAsset == told) break;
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
  while (TovAsset* old = FAsset) {
    SetHeld(nullptr);
    old->Release();
    if (!guard.Alive()) return;
    released = true;
  }
  // Nothing is held now, so resolving again runs no user code.
  if (released) FindAsset(asset, FSource);
  SetHeld(asset);
  if (asset) asset->Acquire();
}

template <class Assign>
void TovAssetLink::Rename(Assign assign) {
  TovThemeName prefix = FPrefixName;
  TovAssetName relativeName = FRelativeName;
  TovThemeName defaultPrefix = FDefaultPrefixName;
  TovAssetName defaultRelativeName = FDefaultRelativeName;
  assign();
  if (!FAssetsManager || FSlot == kNowhere) return;
  try {
    FAssetsManager->Links().Refile(this, Name(), DefaultName());
  } catch (...) {
    // Filed under the old names still: the link keeps them.
    FPrefixName.swap(prefix);
    FRelativeName.swap(relativeName);
    FDefaultPrefixName.swap(defaultPrefix);
    FDefaultRelativeName.swap(defaultRelativeName);
    throw;
  }
}

void TovAssetLink::SetHeld(TovAsset* asset) {
  if (asset == FAsset) return;
  if (asset) asset->FHolders.reserve(asset->FHolders.size() + 1);
  if (FAsset) {
    std::vector<TovAssetLink*>& holders = FAsset->FHolders;
    // The last holder takes the place of this one.
    TovAssetLink* const last = holders.back();
    holders[FHolderPlace] = last;
    last->FHolderPlace = FHolderPlace;
    holders.pop_back();
  }
  FAsset = asset;
  FHolderPlace = kNowhere;
  if (!asset) return;
  FHolderPlace = asset->FHolders.size();
  asset->FHolders.push_back(this);  // room was made
}

}  // namespace ovr
