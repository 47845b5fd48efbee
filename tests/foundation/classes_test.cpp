// Components: ownership, notifications and state.
#include "foundation/classes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace ovr {
namespace {

// Logs notifications and its own destruction into a shared list.
class TLoggedComponent : public TComponent {
  OVR_PERSISTENT(TLoggedComponent)

 public:
  TLoggedComponent(TComponent* owner, std::vector<std::string>* log = nullptr,
                   std::string name = "")
      : TComponent(owner), FLog(log), FName(std::move(name)) {}

  void BeforeDestruction() noexcept override {
    if (FLog)
      FLog->push_back(
          FName + " freed" +
          (ComponentState().Contains(TComponentStateFlag::Destroying) ? " (destroying)" : ""));
    TComponent::BeforeDestruction();
  }
  const std::string& Name() const { return FName; }

 protected:
  void Notification(TComponent* component, TOperation operation) noexcept override {
    if (FLog)
      FLog->push_back(
          FName + (operation == TOperation::Insert ? " hears insert of " : " hears remove of ") +
          static_cast<TLoggedComponent*>(component)->FName);
    TComponent::Notification(component, operation);
  }

 private:
  std::vector<std::string>* FLog;
  std::string FName;
};

constinit const TClassInfo TLoggedComponent::StaticClassInfo =
    DescribeClass<TLoggedComponent, TComponent>("Tests");

TEST(TComponent, OwnerFreesItsComponentsWhichAreMarkedDestroyingFirst) {
  std::vector<std::string> log;
  Owned<TLoggedComponent> root = Make<TLoggedComponent>(nullptr, &log, "root");
  auto* child = Make<TLoggedComponent>(root.get(), &log, "child").release();
  Make<TLoggedComponent>(child, &log, "grandchild").release();
  EXPECT_EQ(root->ComponentCount(), 1);
  EXPECT_EQ(root->Components(0), child);
  EXPECT_EQ(child->Owner(), root.get());
  EXPECT_EQ(child->GetOwner(), root.get());
  log.clear();
  root.reset();
  // Freed from the top: each is already marked when its own turn comes, and
  // a component freed by its owner no longer reports its removal.
  EXPECT_EQ(log, (std::vector<std::string>{"root freed", "child freed (destroying)",
                                           "grandchild freed (destroying)"}));
}

TEST(TComponent, ComponentFreedByAnotherLeavesItsOwnerAfterTellingIt) {
  std::vector<std::string> log;
  Owned<TLoggedComponent> owner = Make<TLoggedComponent>(nullptr, &log, "owner");
  auto* sibling = Make<TLoggedComponent>(owner.get(), &log, "sibling").release();
  auto* loose = Make<TLoggedComponent>(owner.get(), &log, "loose").release();
  EXPECT_EQ(log, (std::vector<std::string>{
                     "owner hears insert of sibling", "sibling hears insert of sibling",
                     "owner hears insert of loose", "loose hears insert of loose",
                     "sibling hears insert of loose"}));
  log.clear();
  Free(loose);  // not by its owner: the owner's list must lose it
  EXPECT_EQ(log, (std::vector<std::string>{"loose freed", "owner hears remove of loose",
                                           "loose hears remove of loose",
                                           "sibling hears remove of loose"}));
  EXPECT_EQ(owner->ComponentCount(), 1);
  EXPECT_EQ(owner->Components(0), sibling);
  EXPECT_THROW(owner->Components(1), EListError);
}

TEST(TComponent, InsertedComponentLeavesItsPreviousOwner) {
  Owned<TComponent> first = Make<TComponent>(nullptr);
  Owned<TComponent> second = Make<TComponent>(nullptr);
  TComponent* moved = Make<TComponent>(first.get()).release();
  second->InsertComponent(moved);
  EXPECT_EQ(first->ComponentCount(), 0);
  EXPECT_EQ(second->ComponentCount(), 1);
  EXPECT_EQ(moved->Owner(), second.get());
  second->RemoveComponent(moved);
  EXPECT_EQ(moved->Owner(), nullptr);
  Free(moved);
}

TEST(TComponent, LoadingLastsUntilLoaded) {
  Owned<TComponent> component = Make<TComponent>(nullptr);
  EXPECT_TRUE(component->ComponentState().IsEmpty());
  component->BeginLoading();
  EXPECT_TRUE(component->ComponentState().Contains(TComponentStateFlag::Loading));
  component->Loaded();
  EXPECT_FALSE(component->ComponentState().Contains(TComponentStateFlag::Loading));
}

}  // namespace
}  // namespace ovr
