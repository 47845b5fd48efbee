#include "foundation/classes.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

namespace ovr {

constinit const TClassInfo TPersistent::StaticClassInfo{
    "System.Classes", "TPersistent", nullptr, nullptr, {}, {}, {}};
constinit const TClassInfo TCollectionItem::StaticClassInfo =
    DescribeClass<TCollectionItem, TPersistent>("System.Classes");
constinit const TClassInfo TCollection::StaticClassInfo =
    DescribeClass<TCollection, TPersistent>("System.Classes");

void TPersistent::Assign(const TPersistent* source) {
  if (!source) AssignError(nullptr);
  source->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent* dest) const {
  dest->AssignError(this);
}

void TPersistent::AssignError(const TPersistent* source) const {
  rtl::RaiseAssignError(source ? source->ClassName() : nullptr, ClassName());
}

// Items

TCollectionItem::~TCollectionItem() {
  // Freed without `Free`: the collection forgets the item without a report.
  if (FCollection) FCollection->DetachItem(this);
}

void TCollectionItem::AfterConstruction() {
  TPersistent::AfterConstruction();
  if (TCollection* collection = std::exchange(FJoining, nullptr)) collection->InsertItem(this);
}

void TCollectionItem::BeforeDestruction() noexcept {
  TPersistent::BeforeDestruction();
  if (!FCollection) return;
  try {
    SetCollection(nullptr);
  } catch (...) {
    // An exception never leaves a destructor; a handler that raised on the
    // extraction still sees the item leave (RemoveItem detaches it).
  }
}

void TCollectionItem::SetCollection(TCollection* collection) {
  if (collection == FCollection) return;
  // Refused before the item leaves the collection it is in.
  if (collection && collection->FEmptying > 0) rtl::RaiseCollectionEmptying();
  // The extraction's handler may free this item or the new collection, or
  // place the item somewhere itself: then it stays there.
  TLivenessGuard alive(FLiveness);
  std::optional<TLivenessGuard> collectionAlive;
  if (collection) collectionAlive.emplace(collection->FLiveness);
  if (FCollection) FCollection->RemoveItem(this);
  if (alive.Alive() && collection && collectionAlive->Alive() && !FCollection)
    collection->InsertItem(this);
}

int32_t TCollectionItem::Index() const noexcept {
  if (!FCollection) return -1;
  const auto& items = FCollection->FItems;
  const auto found = std::find(items.begin(), items.end(), this);
  return found == items.end() ? -1 : static_cast<int32_t>(found - items.begin());
}

void TCollectionItem::SetIndex(int32_t index) {
  const int32_t current = Index();
  if (current < 0 || current == index) return;
  FCollection->MoveItem(current, index);
  Changed(true);
}

TPersistent* TCollectionItem::GetOwner() const noexcept {
  return FCollection;
}

void TCollectionItem::Changed(bool allItems) {
  if (FCollection && FCollection->FUpdateCount == 0) FCollection->Update(allItems ? nullptr : this);
}

// Collections

TCollection::~TCollection() {
  // Freed without `Free`: the items go without any report.
  ++FEmptying;
  while (!FItems.empty()) {
    TCollectionItem* item = FItems.back();
    DetachItem(item);
    Free(item);
  }
}

void TCollection::BeforeDestruction() noexcept {
  TPersistent::BeforeDestruction();
  // Held in an update for good: nothing is reported while the items go,
  // and no item joins any more.
  ++FUpdateCount;
  ++FEmptying;
  TLivenessGuard alive(FLiveness);
  while (alive.Alive() && !FItems.empty()) FreeLastItem();
}

TCollectionItem* TCollection::Add() {
  if (!FItemClass->Create || !FItemClass->InheritsFrom(TCollectionItem::StaticClassInfo))
    rtl::RaiseInvalidCast();
  TLivenessGuard alive(FLiveness);
  // Null when the handler of the insertion freed the item, or the collection
  // and the item with it.
  TPersistent* item = FItemClass->Create(this).release();
  if (!alive.Alive()) return nullptr;
  return static_cast<TCollectionItem*>(item);
}

TCollectionItem* TCollection::Insert(int32_t index) {
  TCollectionItem* item = Add();
  // The insertion's handler may have placed the item in another collection:
  // it stays where it is there.
  if (!item || item->FCollection != this) return item;
  // The move's report may free the item, or the collection and the item with it.
  TLivenessGuard itemAlive(item->FLiveness);
  item->SetIndex(index);
  return itemAlive.Alive() ? item : nullptr;
}

void TCollection::Delete(int32_t index) {
  TCollectionItem* const item = Items(index);
  TLivenessGuard alive(FLiveness);
  TLivenessGuard itemAlive(item->FLiveness);
  Notify(item, TCollectionNotification::Deleting);
  // The handler may have freed the item, moved it within this collection or
  // placed it in another: the item reported goes from this one, wherever it
  // stands now, and no other item does.
  if (alive.Alive() && itemAlive.Alive() && item->FCollection == this) Free(item);
}

void TCollection::Clear() {
  if (FItems.empty()) return;
  BeginUpdate();
  TLivenessGuard alive(FLiveness);
  // A handler that added an item for each one freed would keep the walk
  // going for ever: until the last has gone, no item joins.
  ++FEmptying;
  while (alive.Alive() && !FItems.empty()) FreeLastItem();
  if (!alive.Alive()) return;
  --FEmptying;
  EndUpdate();
}

void TCollection::Assign(const TPersistent* source) {
  const auto* other = dynamic_cast<const TCollection*>(source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  if (other == this) return;
  // The handlers of the insertions and the items' `Assign` may free either
  // collection, or the item added.
  const TLivenessGuard alive(FLiveness);
  const TLivenessGuard sourceAlive(const_cast<TCollection*>(other)->FLiveness);
  BeginUpdate();
  try {
    Clear();
    for (int32_t i = 0; alive.Alive() && sourceAlive.Alive() && i < other->Count(); ++i)
      // The insertion's handler may also have taken items out of the source.
      if (TCollectionItem* item = Add(); item && sourceAlive.Alive() && i < other->Count())
        item->Assign(other->Items(i));
  } catch (...) {
    if (alive.Alive()) EndUpdate();
    throw;
  }
  if (alive.Alive()) EndUpdate();
}

void TCollection::EndUpdate() {
  if (FUpdateCount <= 0) return;
  --FUpdateCount;
  Changed();
}

TCollectionItem* TCollection::Items(int32_t index) const {
  if (index < 0 || index >= Count()) rtl::RaiseListIndexError(index);
  return FItems[static_cast<size_t>(index)];
}

TCollectionItem* TCollection::FindItemID(int32_t id) const noexcept {
  for (TCollectionItem* item : FItems)
    if (item->FID == id) return item;
  return nullptr;
}

void TCollection::Notify(TCollectionItem*, TCollectionNotification) {}

void TCollection::Update(TCollectionItem*) {}

void TCollection::Changed() {
  if (FUpdateCount == 0) Update(nullptr);
}

void TCollection::InsertItem(TCollectionItem* item) {
  if (FEmptying > 0) rtl::RaiseCollectionEmptying();
  FItems.push_back(item);
  item->FCollection = this;
  // Numbers wrap after 2^32 items rather than overflow.
  item->FID = static_cast<int32_t>(static_cast<uint32_t>(FNextID));
  FNextID = static_cast<int32_t>(static_cast<uint32_t>(FNextID) + 1);
  TLivenessGuard alive(FLiveness);
  Notify(item, TCollectionNotification::Added);
  if (alive.Alive()) Changed();
}

void TCollection::RemoveItem(TCollectionItem* item) {
  TLivenessGuard alive(FLiveness);
  // A handler that frees the item has taken it out, with its report.
  TLivenessGuard itemAlive(item->FLiveness);
  try {
    Notify(item, TCollectionNotification::Extracting);
  } catch (...) {
    if (alive.Alive() && itemAlive.Alive()) DetachItem(item);
    throw;
  }
  if (!alive.Alive() || !itemAlive.Alive()) return;
  DetachItem(item);
  Changed();
}

void TCollection::MoveItem(int32_t from, int32_t to) {
  if (to < 0 || to >= Count()) rtl::RaiseListIndexError(to);
  const auto first = FItems.begin();
  if (from < to)
    std::rotate(first + from, first + from + 1, first + to + 1);
  else
    std::rotate(first + to, first + from, first + from + 1);
}

void TCollection::FreeLastItem() noexcept {
  TCollectionItem* item = FItems.back();
  // One whose freeing has begun (its teardown, or a class's before it,
  // called out and got here) finishes its own way: freeing it again would
  // do nothing and leave it last for ever.
  if (item->IsFreeing())
    DetachItem(item);
  else
    Free(item);
}

void TCollection::DetachItem(TCollectionItem* item) noexcept {
  // From the end: clearing and freeing take the last item, so a collection
  // of n items goes in n steps, not n * n / 2.
  const auto found = std::find(FItems.rbegin(), FItems.rend(), item);
  if (found != FItems.rend()) FItems.erase(std::next(found).base());
  if (item->FCollection == this) item->FCollection = nullptr;
}

}  // namespace ovr
