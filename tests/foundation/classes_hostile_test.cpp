// Components under user code that frees, adds, removes, renames and moves
// anything at every call out: notifications, renames, `Loaded` and teardown.
// Seeded sequences over a small random structure of owners; any sanitizer
// report, abort or hang fails, and the failing seed is printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/classes.h"
#include "foundation/exceptions.h"
#include "tests/support/hostile_runs.h"
#include "tests/support/watchdog.h"

namespace ovr {
namespace {

class THostile;

/// The components of one sequence and its random source.
struct TWorld {
  explicit TWorld(uint64_t seed) : Random(seed) {}

  test::THostileRandom Random;
  /// Every component made and not yet deleted.
  std::vector<THostile*> Alive;
  /// How many more call outs act, and how deep they nest.
  int Budget = 0;
  int Depth = 0;

  THostile* Any() { return Alive.empty() ? nullptr : Alive[Random.Below(Alive.size())]; }
  /// A component that may be freed or watched: alive and not being freed.
  THostile* Usable();
  /// The live component at `address`, or null; never reads through it.
  THostile* Find(const TComponent* address) const;
  void Act(THostile* self, TComponent* reported);
  void CheckStructure() const;
};

TWorld* gWorld = nullptr;

/// Hears notifications and acts at each call out; keeps one sibling it
/// touches whenever it is called, and lets it go when told it is going.
class THostile : public TComponent {
  OVR_PERSISTENT(THostile)

 public:
  explicit THostile(TComponent* owner) : TComponent(owner) { gWorld->Alive.push_back(this); }
  ~THostile() override { std::erase(gWorld->Alive, this); }

  void BeforeDestruction() noexcept override {
    Freeing = true;
    TComponent::BeforeDestruction();
  }
  void Loaded() override {
    TComponent::Loaded();
    Call(nullptr);
  }

  /// Whether `component` may be kept: a notification tells of its removal
  /// only when its owner is this one or one of this one's owners, and only
  /// to those it has not passed yet when its removal is being told. A link
  /// of the chain between them that is being removed breaks it.
  bool MayWatch(const THostile* component) const {
    if (!component || component->Removing > 0 ||
        ComponentState().Contains(TComponentStateFlag::Destroying))
      return false;
    for (const TComponent* owner = this; owner; owner = owner->Owner()) {
      if (component->Owner() == owner) return true;
      if (const THostile* link = gWorld->Find(owner); link && link->Removing > 0) return false;
    }
    return false;
  }

  bool Freeing = false;
  /// Its owner is telling of its removal.
  int Removing = 0;
  TComponent* Watched = nullptr;

 protected:
  void Notification(TComponent* component, TOperation operation) noexcept override {
    // While its owner tells of a removal, nobody starts to keep the
    // component: those told already would not hear of it again.
    THostile* const removed =
        operation == TOperation::Remove && component && component->Owner() == this
            ? gWorld->Find(component)
            : nullptr;
    if (!removed) {
      Hear(component, operation);
      return;
    }
    const TLivenessGuard removedAlive(removed->FLiveness);
    ++removed->Removing;
    Hear(component, operation);
    if (removedAlive.Alive()) --removed->Removing;
  }
  void ValidateRename(TComponent* component, const std::string& currentName,
                      const std::string& newName) override {
    TComponent::ValidateRename(component, currentName, newName);
    Call(component);
  }
  void Teardown() noexcept override {
    Call(nullptr);
    TComponent::Teardown();
  }

 private:
  void Hear(TComponent* component, TOperation operation) noexcept {
    // The base tells the owned components, whose acts may free this one.
    const TLivenessGuard alive(FLiveness);
    TComponent::Notification(component, operation);
    if (!alive.Alive()) return;
    if (operation == TOperation::Remove) {
      // Its own removal, or an owner's, may take it out of the watched one's reach.
      for (const TComponent* owner = this; owner; owner = owner->Owner())
        if (owner == component) Watched = nullptr;
      if (component == Watched) Watched = nullptr;
    }
    Call(component);
  }

  void Call(TComponent* reported) noexcept {
    // A component being destroyed no longer keeps what it watched: its
    // siblings go with it without notifications.
    if (ComponentState().Contains(TComponentStateFlag::Destroying)) Watched = nullptr;
    if (Watched) {
      volatile size_t touched = Watched->Name().size();
      (void)touched;
    }
    gWorld->Act(this, reported);
  }
};

constinit const TClassInfo THostile::StaticClassInfo = DescribeClass<THostile, TComponent>("Tests");

THostile* TWorld::Find(const TComponent* address) const {
  for (THostile* component : Alive)
    if (static_cast<const TComponent*>(component) == address) return component;
  return nullptr;
}

THostile* TWorld::Usable() {
  for (int tries = 0; tries < 4; ++tries)
    if (THostile* component = Any(); component && !component->Freeing) return component;
  return nullptr;
}

void TWorld::Act(THostile* self, TComponent* reported) {
  if (Budget <= 0 || Depth >= 4) return;
  --Budget;
  ++Depth;
  static const char* const kNames[] = {"", "A", "a", "B", "C"};
  // Raised by a refused change is an answer, not a failure.
  try {
    switch (Random.Below(13)) {
      case 0:  // free the component called
        if (self && !self->Freeing) Free(self);
        break;
      case 1:  // free the component reported
        if (THostile* hostile = Find(reported); hostile && !hostile->Freeing) Free(hostile);
        break;
      case 2:  // free the owner
        if (self && !self->Freeing)
          if (auto* owner = dynamic_cast<THostile*>(self->Owner()); owner && !owner->Freeing)
            Free(owner);
        break;
      case 3:  // free another
        if (THostile* other = Usable()) Free(other);
        break;
      case 4:  // add, under any component or none
        Make<THostile>(Random.Chance(0.2) ? nullptr : Any()).release();
        break;
      case 5:  // remove from the owner: the caller then owns it
        if (THostile* other = Any(); other && other->Owner())
          other->Owner()->RemoveComponent(other);
        break;
      case 6:  // rename
        if (THostile* other = Any()) other->SetName(kNames[Random.Below(std::size(kNames))]);
        break;
      case 7:  // insert, cycles and clashes included
      case 8:
        if (THostile* owner = Any())
          if (THostile* other = Any()) owner->InsertComponent(other);
        break;
      case 9:  // free every component of one
        if (THostile* other = Usable()) other->DestroyComponents();
        break;
      case 10:  // watch one
        if (self && !self->Freeing)
          if (THostile* other = Usable(); other && self->MayWatch(other)) self->Watched = other;
        break;
      case 11: {  // `Loaded` of a few
        TLoadedComponents loaded;
        for (int i = 0; i < 3; ++i)
          if (THostile* other = Usable()) loaded.Add(other);
        loaded.NotifyLoaded();
        break;
      }
      default:  // nothing
        break;
    }
  } catch (const Exception&) {
  }
  --Depth;
}

void TWorld::CheckStructure() const {
  for (const THostile* component : Alive) {
    int steps = 0;
    for (const TComponent* owner = component->Owner(); owner; owner = owner->Owner())
      ASSERT_LE(++steps, static_cast<int>(Alive.size())) << "an owner cycle";
    if (const TComponent* owner = component->Owner()) {
      EXPECT_GE(owner->IndexOfComponent(component), 0);
      if (!component->Name().empty()) {
        EXPECT_NE(owner->FindComponent(component->Name()), nullptr);
      }
    }
    for (int32_t i = 0; i < component->ComponentCount(); ++i)
      EXPECT_EQ(component->Components(i)->Owner(), component);
  }
}

TEST(TComponentHostile, OwnersNotificationsAndLoadedSurviveWhateverHandlersDo) {
  test::RunHostileSequences("components", 300, [](uint64_t seed) {
    const test::TWatchdog watchdog("hostile components, seed " + std::to_string(seed),
                                   std::chrono::seconds(60));
    TWorld world(seed);
    gWorld = &world;
    for (int i = 0, roots = 1 + static_cast<int>(world.Random.Below(3)); i < roots; ++i)
      Make<THostile>(nullptr).release();
    for (int step = 0; step < 40 && !::testing::Test::HasFailure(); ++step) {
      // Some steps act from outside, others from a component's call out.
      world.Budget = 25;
      world.Act(world.Random.Chance(0.5) ? world.Any() : nullptr, world.Any());
      world.CheckStructure();
    }
    // Freed without further acts: the roots take the rest along.
    world.Budget = 0;
    while (!world.Alive.empty()) {
      TComponent* top = world.Alive.front();
      while (top->Owner()) top = top->Owner();
      Free(top);
    }
    gWorld = nullptr;
  });
}

}  // namespace
}  // namespace ovr
