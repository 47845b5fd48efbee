#include <algorithm>
#include <cstdint>
#include <deque>
#include <iterator>
#include <optional>
#include <utility>

#include "foundation/classes.h"
#include "foundation/seeded_hash.h"

namespace ovr {

constinit const TPropInfo TComponent::PublishedProperties[] = {
    Published<&TComponent::Name, &TComponent::SetName, &TComponent::IsNameStored>("Name"),
    Published<&TComponent::Tag, &TComponent::SetTag>("Tag", 0),
};

constinit const TClassInfo TComponent::StaticClassInfo =
    DescribeClass<TComponent, TPersistent>("System.Classes", TComponent::PublishedProperties);

namespace {

bool IsIdentifierStart(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsValidIdentifier(std::string_view name) noexcept {
  if (name.empty() || !IsIdentifierStart(name[0])) return false;
  return std::all_of(name.begin() + 1, name.end(),
                     [](char c) { return IsIdentifierStart(c) || (c >= '0' && c <= '9'); });
}

bool SameName(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

/// The component's name, or its class name when it has none.
std::string_view DisplayName(const TComponent& component) noexcept {
  if (!component.Name().empty()) return component.Name();
  return component.ClassName();
}

// The components being made that have not joined their owners yet, latest
// last. Short: only constructions in progress, nested.
std::vector<TComponent*>& Joiners() {
  static std::vector<TComponent*> joiners;
  return joiners;
}

// The lists of components waiting for `Loaded`, innermost last.
std::vector<TLoadedComponents*>& LoadedLists() {
  static std::vector<TLoadedComponents*> lists;
  return lists;
}

}  // namespace

TComponent::~TComponent() {
  // Freed without `Free`: the owned components go and the owner forgets
  // this one, without reports.
  DestroyComponents();
  if (FOwner) FOwner->Forget(this);
  TLoadedComponents::Forget(this);
  LoseJoiners();
  // One freed while it was joining leaves the list of joiners.
  auto& joiners = Joiners();
  if (const auto found = std::find(joiners.rbegin(), joiners.rend(), this); found != joiners.rend())
    joiners.erase(std::next(found).base());
}

void TComponent::LoseJoiners() noexcept {
  for (TComponent* joiner : Joiners())
    if (joiner->FJoining == this) {
      joiner->FJoining = nullptr;
      joiner->FJoiningLost = true;
    }
}

namespace classes_detail {

TJoining::TJoining(TComponent& component) : FComponent(&component), FAlive(component.FLiveness) {
  if (component.FJoining) Joiners().push_back(&component);
}

TJoining::~TJoining() {
  // One that was freed meanwhile has left the list.
  if (!FAlive.Alive()) return;
  auto& joiners = Joiners();
  if (const auto found = std::find(joiners.rbegin(), joiners.rend(), FComponent);
      found != joiners.rend())
    joiners.erase(std::next(found).base());
}

}  // namespace classes_detail

void TComponent::AbortConstruction() noexcept {
  DestroyComponents();
  TPersistent::AbortConstruction();
}

void TComponent::AfterConstruction() {
  TPersistent::AfterConstruction();
  // The insertion's notification may free this component: nothing after it.
  if (TComponent* owner = FJoining) owner->InsertComponent(this);
}

void TComponent::BeforeDestruction() noexcept {
  TPersistent::BeforeDestruction();
  Destroying();
  Teardown();
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
}

TComponent* TComponent::Components(int32_t index) const {
  if (index < 0 || index >= ComponentCount()) rtl::RaiseListIndexError(index);
  return FComponents[static_cast<size_t>(index)];
}

int32_t TComponent::ComponentIndex() const noexcept {
  return FOwner ? FOwner->IndexOfComponent(this) : -1;
}

int32_t TComponent::IndexOfComponent(const TComponent* component) const noexcept {
  // From the end: the components asked for are mostly the latest ones.
  const auto found = std::find(FComponents.rbegin(), FComponents.rend(), component);
  return found == FComponents.rend() ? -1 : static_cast<int32_t>(FComponents.rend() - found - 1);
}

TComponent* TComponent::FindComponent(std::string_view name) const noexcept {
  if (name.empty()) return nullptr;
  if (FNameClash) {
    for (TComponent* component : FComponents)
      if (SameName(component->FName, name)) return component;
    return nullptr;
  }
  const auto found = FNameIndex.find(name);
  return found == FNameIndex.end() ? nullptr : found->second;
}

void TComponent::SetName(const std::string& name) {
  if (name == FName) return;
  if (!name.empty() && !IsValidIdentifier(name)) rtl::RaiseInvalidComponentName(name);
  {
    // The check may be user code, which may free or move this component or
    // give the name to another: what it left is checked again, without it.
    // A name it gave this component is newer than the one it checked.
    const TLivenessGuard alive(FLiveness);
    const uint32_t renames = FNameChanges;
    if (FOwner)
      FOwner->ValidateRename(this, FName, name);
    else
      ValidateRename(nullptr, FName, name);
    if (!alive.Alive() || name == FName || FNameChanges != renames) return;
  }
  if (FOwner && !name.empty())
    if (TComponent* other = FOwner->FindComponent(name); other && other != this)
      rtl::RaiseDuplicateComponentName(name);
  ChangeName(name);
}

void TComponent::ChangeName(const std::string& name) {
  if (FOwner) FOwner->UnindexName(this);
  FName = name;
  ++FNameChanges;
  if (FOwner) FOwner->IndexName(this);
}

void TComponent::ValidateRename(TComponent* component, const std::string& currentName,
                                const std::string& newName) {
  if (!component || component->FOwner != this || SameName(currentName, newName)) return;
  if (TComponent* other = FindComponent(newName); other && other != component)
    rtl::RaiseDuplicateComponentName(newName);
}

void TComponent::InsertComponent(TComponent* component) {
  if (!component || component->FOwner == this) return;
  CheckInsertion(*component);
  if (TComponent* const previous = component->FOwner) {
    // The previous owner's notification is user code, which may free either
    // component or place this one anywhere: it joins only when both are
    // alive and it is still without owner, and is checked again.
    const TLivenessGuard alive(FLiveness);
    const TLivenessGuard componentAlive(component->FLiveness);
    previous->RemoveComponent(component);
    if (!componentAlive.Alive() || !alive.Alive() || component->FOwner) return;
    CheckInsertion(*component);
  }
  FComponents.push_back(component);
  try {
    IndexName(component);
  } catch (...) {
    FComponents.pop_back();
    throw;
  }
  component->FOwner = this;
  ++component->FOwnerChanges;
  component->FJoining = nullptr;
  if (component->Relays()) RelayingChanged(true);
  Notification(component, TOperation::Insert);
}

void TComponent::CheckInsertion(TComponent& component) const {
  // An owner that frees its components until none is left would never end
  // if each one freed brought a new one.
  if (FComponentState.Contains(TComponentStateFlag::Destroying) || FFreeingComponents > 0)
    rtl::RaiseComponentOwnerEmptying(DisplayName(*this), DisplayName(component));
  // An owner cycle would make each free the other. Only a component that
  // owns others can be an owner of this one, so the common insertion of a
  // new component walks nothing.
  if (&component == this) rtl::RaiseComponentOwnerCycle(DisplayName(*this), DisplayName(component));
  if (!component.FComponents.empty())
    for (const TComponent* owner = FOwner; owner; owner = owner->FOwner)
      if (owner == &component)
        rtl::RaiseComponentOwnerCycle(DisplayName(*this), DisplayName(component));
  if (!component.FName.empty() && FindComponent(component.FName))
    rtl::RaiseDuplicateComponentName(component.FName);
}

void TComponent::RemoveComponent(TComponent* component) {
  if (!component || component->FOwner != this) return;
  const TLivenessGuard alive(component->FLiveness);
  Notification(component, TOperation::Remove);
  // A notification that freed the component or moved it has taken it out
  // already; one that freed this owner has freed or moved it too.
  if (alive.Alive() && component->FOwner == this) Forget(component);
}

void TComponent::Forget(TComponent* component) noexcept {
  // From the end: trees are freed from their latest components back.
  const auto found = std::find(FComponents.rbegin(), FComponents.rend(), component);
  if (found == FComponents.rend()) return;
  FComponents.erase(std::next(found).base());
  UnindexName(component);
  if (component->Relays()) RelayingChanged(false);
  component->FOwner = nullptr;
  ++component->FOwnerChanges;
}

void TComponent::DestroyComponents() noexcept {
  // An owner that stays may own components that keep those it frees: each
  // is then reported as removed before it goes. One that goes itself frees
  // its whole tree without reports, which keeps freeing it linear.
  // Each free runs user code, which may free this owner too: then its own
  // freeing has freed the rest.
  const bool reported = !FComponentState.Contains(TComponentStateFlag::Destroying);
  const TLivenessGuard alive(FLiveness);
  ++FFreeingComponents;
  while (alive.Alive() && !FComponents.empty()) {
    TComponent* component = FComponents.back();
    if (reported) {
      // Its `BeforeDestruction` takes it out of this list with the report;
      // one that is being freed already (this call came from its teardown)
      // is reported now, and finishes its own way.
      if (component->IsFreeing())
        RemoveComponent(component);
      else
        Free(component);
      continue;
    }
    FComponents.pop_back();
    UnindexName(component);
    if (component->Relays()) RelayingChanged(false);
    component->FOwner = nullptr;
    ++component->FOwnerChanges;
    // One being freed already (its removal's notification freed this owner,
    // or this call came from its teardown) finishes its own way.
    if (!component->IsFreeing()) Free(component);
  }
  if (alive.Alive()) --FFreeingComponents;
}

void TComponent::IndexName(TComponent* component) {
  if (component->FName.empty()) return;
  if (!FNameIndex.emplace(component->FName, component).second) FNameClash = true;
}

void TComponent::UnindexName(TComponent* component) noexcept {
  if (component->FName.empty()) return;
  const auto found = FNameIndex.find(component->FName);
  if (found != FNameIndex.end() && found->second == component) FNameIndex.erase(found);
}

bool TComponent::TNameEqual::operator()(std::string_view a, std::string_view b) const noexcept {
  return SameName(a, b);
}

void TComponent::Destroying() noexcept {
  if (FComponentState.Contains(TComponentStateFlag::Destroying)) return;
  FComponentState.Include(TComponentStateFlag::Destroying);
  for (TComponent* component : FComponents) component->Destroying();
}

void TComponent::SetDesigning(bool value, bool subComponents) noexcept {
  SetStateFlag(TComponentStateFlag::Designing, value);
  if (subComponents)
    for (TComponent* component : FComponents) component->SetDesigning(value, true);
}

void TComponent::SetStateFlag(TComponentStateFlag flag, bool value) noexcept {
  if (value)
    FComponentState.Include(flag);
  else
    FComponentState.Exclude(flag);
}

void TComponent::GetChildren(const TGetChildProc& proc, TComponent* root) {
  (void)proc;
  (void)root;
}

void TComponent::Notification(TComponent* component, TOperation operation) noexcept {
  // Only components that hear notifications, or own one that does, are told:
  // an owner of many components that do not costs nothing per notification.
  if (FRelaying == 0) return;
  // A component told may free others of the list, this one or the one
  // reported, or add some: the walk goes down from the end over the
  // components that were there when it began, each told once, and skips
  // those that have gone or left. Whether one relays is asked when its turn
  // comes: an earlier one may have moved a listener into it. The walk stops
  // when this component is gone, or the reported one (its freeing has told
  // everyone of its removal then), or when the reported one has changed owner
  // since: the nested reports of that move told everyone newer news.
  const std::vector<TComponent*> owned(FComponents.rbegin(), FComponents.rend());
  std::deque<TLivenessGuard> ownedAlive;
  for (TComponent* each : owned) ownedAlive.emplace_back(each->FLiveness);
  const TLivenessGuard alive(FLiveness);
  std::optional<TLivenessGuard> reportedAlive;
  if (component) reportedAlive.emplace(component->FLiveness);
  const uint32_t ownerChanges = component ? component->FOwnerChanges : 0;
  for (size_t i = 0; i < owned.size(); ++i) {
    if (ownedAlive[i].Alive() && owned[i]->FOwner == this && owned[i]->Relays())
      owned[i]->Notification(component, operation);
    if (!alive.Alive() || (reportedAlive && !reportedAlive->Alive())) return;
    if (component && component->FOwnerChanges != ownerChanges) return;
  }
}

void TComponent::SetHearsNotifications(bool value) noexcept {
  if (value == FHearsNotifications) return;
  const bool before = Relays();
  FHearsNotifications = value;
  if (FOwner && Relays() != before) FOwner->RelayingChanged(!before);
}

void TComponent::RelayingChanged(bool relays) noexcept {
  const bool before = Relays();
  FRelaying += relays ? 1 : -1;
  if (FOwner && Relays() != before) FOwner->RelayingChanged(!before);
}

// Components waiting for `Loaded`

TLoadedComponents::TLoadedComponents() {
  LoadedLists().push_back(this);
}

TLoadedComponents::~TLoadedComponents() {
  auto& lists = LoadedLists();
  lists.erase(std::remove(lists.begin(), lists.end(), this), lists.end());
}

void TLoadedComponents::Add(TComponent* component) {
  if (!component || !FPositions.emplace(component, FItems.size()).second) return;
  try {
    FItems.push_back(component);
  } catch (...) {
    FPositions.erase(component);
    throw;
  }
}

void TLoadedComponents::TakeFrom(TLoadedComponents& other) {
  other.ForEach([this](TComponent* component) { Add(component); });
  other.FItems.clear();
  other.FPositions.clear();
  other.FHead = 0;
}

void TLoadedComponents::NotifyLoaded() {
  // Taken from the front, so that a component freed by an earlier `Loaded`
  // has already left the list when its turn would come.
  while (FHead < FItems.size()) {
    TComponent* const component = std::exchange(FItems[FHead], nullptr);
    ++FHead;
    if (!component) continue;
    FPositions.erase(component);
    component->Loaded();
  }
  FItems.clear();
  FHead = 0;
}

void TLoadedComponents::Forget(TComponent* component) noexcept {
  for (TLoadedComponents* list : LoadedLists())
    if (const auto found = list->FPositions.find(component); found != list->FPositions.end()) {
      list->FItems[found->second] = nullptr;
      list->FPositions.erase(found);
    }
}

}  // namespace ovr
