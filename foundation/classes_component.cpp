#include <algorithm>
#include <utility>

#include "foundation/classes.h"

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
  if (FOwner) {
    auto& list = FOwner->FComponents;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  TLoadedComponents::Forget(this);
}

void TComponent::AbortConstruction() noexcept {
  DestroyComponents();
  TPersistent::AbortConstruction();
}

void TComponent::AfterConstruction() {
  TPersistent::AfterConstruction();
  if (TComponent* owner = FJoining) {
    owner->InsertComponent(this);
    FJoining = nullptr;
  }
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
  const auto found = std::find(FComponents.begin(), FComponents.end(), component);
  return found == FComponents.end() ? -1 : static_cast<int32_t>(found - FComponents.begin());
}

TComponent* TComponent::FindComponent(std::string_view name) const noexcept {
  if (name.empty()) return nullptr;
  for (TComponent* component : FComponents)
    if (SameName(component->FName, name)) return component;
  return nullptr;
}

void TComponent::SetName(const std::string& name) {
  if (name == FName) return;
  if (!name.empty() && !IsValidIdentifier(name)) rtl::RaiseInvalidComponentName(name);
  if (FOwner)
    FOwner->ValidateRename(this, FName, name);
  else
    ValidateRename(nullptr, FName, name);
  ChangeName(name);
}

void TComponent::ValidateRename(TComponent* component, const std::string& currentName,
                                const std::string& newName) {
  if (!component || component->FOwner != this || SameName(currentName, newName)) return;
  if (TComponent* other = FindComponent(newName); other && other != component)
    rtl::RaiseDuplicateComponentName(newName);
}

void TComponent::InsertComponent(TComponent* component) {
  if (!component || component->FOwner == this) return;
  if (!component->FName.empty() && FindComponent(component->FName))
    rtl::RaiseDuplicateComponentName(component->FName);
  if (component->FOwner) component->FOwner->RemoveComponent(component);
  FComponents.push_back(component);
  component->FOwner = this;
  component->FJoining = nullptr;
  Notification(component, TOperation::Insert);
}

void TComponent::RemoveComponent(TComponent* component) {
  if (!component || component->FOwner != this) return;
  Notification(component, TOperation::Remove);
  FComponents.erase(std::remove(FComponents.begin(), FComponents.end(), component),
                    FComponents.end());
  component->FOwner = nullptr;
}

void TComponent::DestroyComponents() noexcept {
  while (!FComponents.empty()) {
    TComponent* component = FComponents.back();
    FComponents.pop_back();
    component->FOwner = nullptr;
    Free(component);
  }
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
  // A component told may free others of the list: walk down from the end and
  // stay inside the list as it is now.
  for (size_t i = FComponents.size(); i > 0;) {
    --i;
    FComponents[i]->Notification(component, operation);
    i = std::min(i, FComponents.size());
  }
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
  if (component && std::find(FItems.begin(), FItems.end(), component) == FItems.end())
    FItems.push_back(component);
}

void TLoadedComponents::TakeFrom(TLoadedComponents& other) {
  for (TComponent* component : other.FItems) Add(component);
  other.FItems.clear();
}

void TLoadedComponents::NotifyLoaded() {
  // Taken from the front, so that a component freed by an earlier `Loaded`
  // has already left the list when its turn would come.
  while (!FItems.empty()) {
    TComponent* component = FItems.front();
    FItems.erase(FItems.begin());
    component->Loaded();
  }
}

void TLoadedComponents::Forget(TComponent* component) noexcept {
  for (TLoadedComponents* list : LoadedLists()) {
    auto& items = list->FItems;
    items.erase(std::remove(items.begin(), items.end(), component), items.end());
  }
}

}  // namespace ovr
