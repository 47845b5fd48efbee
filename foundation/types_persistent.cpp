/*
 * Gives the persistent, collection and collection-item classes their change reporting. A
 * persistent object reports through OnInternalChanged, then OnChange. While its lazily made state
 * value is updating, it holds reports back and sends one when the batch ends. A collection turns
 * the base class's notifications into its own kinds and passes them to its owner's handler. Any
 * handler may free the object, so each method checks a liveness guard before touching fields
 * again.
 */
#include "foundation/asserts.h"
#include "foundation/types.h"

namespace ovr {

constinit const TClassInfo TovPersistent::StaticClassInfo =
    DescribeClass<TovPersistent, TPersistent>("OVR.Types");
constinit const TClassInfo TovCollection::StaticClassInfo =
    DescribeClass<TovCollection, TCollection>("OVR.Types");
constinit const TClassInfo TovCollectionItem::StaticClassInfo =
    DescribeClass<TovCollectionItem, TCollectionItem>("OVR.Types");

// Persistent objects

TovPersistent::~TovPersistent() = default;

TovStateValue& TovPersistent::State() {
  if (!FState)
    // The batch ends with one report when anything changed inside it.
    FState = TovStateValue::CreateWithCallback([this] {
      if (FIsChanged) Changed();
    });
  return *FState;
}

void TovPersistent::Changed() {
  // Set before the update test, so a change inside a batch is remembered and later reported by the
  // state value's end-update callback.
  FIsChanged = true;
  if (FState && FState->IsUpdating()) return;
  TLivenessGuard alive(FLiveness);
  DoInternalChanged();
  if (!alive.Alive()) return;
  DoChanged();
  // The flag clears only after both handlers ran on a living object, so a batch without a change
  // ends silently.
  if (alive.Alive()) FIsChanged = false;
}

void TovPersistent::DoInternalChanged() {
  FOnInternalChanged(this);
}

void TovPersistent::DoChanged() {
  FOnChange(this);
}

// Collections

bool TovCollection::CanNotify() const noexcept {
  // Only a component owner can be loading or destroying; any other owner, or no owner, allows
  // reports.
  const auto* component = dynamic_cast<const TComponent*>(FOwner);
  if (!component) return true;
  const TComponentState state = component->ComponentState();
  return !state.Contains(TComponentStateFlag::Loading) &&
         !state.Contains(TComponentStateFlag::Destroying);
}

void TovCollection::InternalChanged(TCollectionItem* item, TovCollectionNotification action) {
  if (CanNotify()) DoInternalChanged(item, action);
}

void TovCollection::Notify(TCollectionItem* item, TCollectionNotification action) {
  TovCollectionNotification reported;
  switch (action) {
    case TCollectionNotification::Added:
      reported = TovCollectionNotification::Added;
      break;
    case TCollectionNotification::Extracting:
      reported = TovCollectionNotification::Extracting;
      break;
    case TCollectionNotification::Deleting:
      reported = TovCollectionNotification::Deleting;
      break;
    default:
      RaiseUnknownValue("TCollectionNotification");
  }
  // The collection's own handler runs first, and the base notification runs only if that handler
  // left the collection alive.
  TLivenessGuard alive(FLiveness);
  InternalChanged(item, reported);
  if (alive.Alive()) TCollection::Notify(item, action);
}

void TovCollection::Update(TCollectionItem* item) {
  TLivenessGuard alive(FLiveness);
  TCollection::Update(item);
  // A null item is reported as OrderChanged and a given item as Updated.
  if (alive.Alive() && CanNotify())
    DoInternalChanged(
        item, item ? TovCollectionNotification::Updated : TovCollectionNotification::OrderChanged);
}

void TovCollection::DoInternalChanged(TCollectionItem* item, TovCollectionNotification action) {
  // Reports are dropped while the collection has no owner or an update pending (UpdateCount above
  // 0).
  if (FOnInternalChanged && FOwner && UpdateCount() == 0) FOnInternalChanged(this, item, action);
}

// Items

void TovCollectionItem::AfterConstruction() {
  TLivenessGuard alive(FLiveness);
  TCollectionItem::AfterConstruction();
  // The flag clears only after the base construction, so Changed calls made during it are dropped.
  if (alive.Alive()) FIsCreating = false;
}

void TovCollectionItem::SetIndex(int32_t index) {
  TLivenessGuard alive(FLiveness);
  TCollectionItem::SetIndex(index);
  if (!alive.Alive()) return;
  // An item taken out of its collection has nobody to report to.
  if (auto* collection = dynamic_cast<TovCollection*>(Collection()))
    collection->InternalChanged(this, TovCollectionNotification::OrderChanged);
}

void TovCollectionItem::Changed(bool allItems) {
  if (FIsCreating) return;
  TCollectionItem::Changed(allItems);
}

}  // namespace ovr
