// Owners whose reports run user code that moves a listener into a part of the
// tree that did not listen when the report began.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "foundation/classes.h"

namespace ovr {
namespace {

// Holds a sibling it was given and forgets it when told it goes, as a label
// forgets the control it focuses; runs `Act` once on the first report.
class TPeerHolder : public TComponent {
  OVR_PERSISTENT(TPeerHolder)

 public:
  using TComponent::TComponent;
  TComponent* Peer = nullptr;
  std::function<void()> Act;

 protected:
  void Notification(TComponent* component, TOperation operation) noexcept override {
    TComponent::Notification(component, operation);
    if (operation == TOperation::Remove && component == Peer) Peer = nullptr;
    if (const std::function<void()> act = std::exchange(Act, nullptr)) act();
  }
};

constinit const TClassInfo TPeerHolder::StaticClassInfo =
    DescribeClass<TPeerHolder, TComponent>("Tests");

// The owner reports Z's removal; the first listener told moves Y (which holds
// Z) out of a relaying panel into a panel that had no listener when the walk
// began. That panel relays by its turn, so Y hears of Z and lets go of it.
TEST(ComponentReportsToMovedListeners, AHolderMovedIntoAQuietPanelDuringTheWalkIsToldOfTheRemoval) {
  Owned<TComponent> owner = Make<TComponent>(nullptr);
  TComponent* const quiet = Make<TComponent>(owner.get()).release();
  TComponent* const panel = Make<TComponent>(owner.get()).release();
  TComponent* const z = Make<TComponent>(owner.get()).release();
  auto* const mover = Make<TPeerHolder>(owner.get()).release();
  auto* const y = Make<TPeerHolder>(panel).release();
  y->Peer = z;
  mover->Act = [&] { quiet->InsertComponent(y); };
  Free(z);
  ASSERT_EQ(y->Owner(), quiet);
  EXPECT_EQ(y->Peer, nullptr);
}

}  // namespace
}  // namespace ovr
