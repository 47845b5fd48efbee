#include <algorithm>
#include <utility>

#include "foundation/classes.h"

namespace ovr {

constinit const TClassInfo TComponent::StaticClassInfo =
    DescribeClass<TComponent, TPersistent>("System.Classes");

TComponent::~TComponent() {
  // Freed without `Free`: the owned components go and the owner forgets
  // this one, without reports.
  DestroyComponents();
  if (FOwner) {
    auto& list = FOwner->FComponents;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

void TComponent::AfterConstruction() {
  TPersistent::AfterConstruction();
  if (TComponent* owner = std::exchange(FJoining, nullptr)) owner->InsertComponent(this);
}

void TComponent::BeforeDestruction() noexcept {
  TPersistent::BeforeDestruction();
  Destroying();
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
}

TComponent* TComponent::Components(int32_t index) const {
  if (index < 0 || index >= ComponentCount()) rtl::RaiseListIndexError(index);
  return FComponents[static_cast<size_t>(index)];
}

void TComponent::InsertComponent(TComponent* component) {
  if (!component || component->FOwner == this) return;
  if (component->FOwner) component->FOwner->RemoveComponent(component);
  FComponents.push_back(component);
  component->FOwner = this;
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

void TComponent::Notification(TComponent* component, TOperation operation) noexcept {
  // A component told may free others of the list: walk down from the end and
  // stay inside the list as it is now.
  for (size_t i = FComponents.size(); i > 0;) {
    --i;
    FComponents[i]->Notification(component, operation);
    i = std::min(i, FComponents.size());
  }
}

}  // namespace ovr
