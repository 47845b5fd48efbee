// The children's order as their presentations hold it, when user code run
// by a move changes the list before the move's message is sent: what the
// presentation holds ends in the list's order, and each control's form link
// is the nearest form around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/ui/controls_fixture.h"

namespace ovr::test {
namespace {

/// A container whose removal and insertion hooks run a test's code after
/// the base, with the child they were handed.
class TMoveTrap : public TTestContainer {
 public:
  using TTestContainer::TTestContainer;
  std::function<void(const std::string& hook, TovControl* child)> Trap;

 protected:
  void DoRemoveControl(TovControl* child) override {
    TTestContainer::DoRemoveControl(child);
    Run("remove", child);
  }
  void DoInsertControl(TovControl* child, int32_t index) override {
    TTestContainer::DoInsertControl(child, index);
    Run("insert", child);
  }

 private:
  void Run(const std::string& hook, TovControl* child) {
    if (const auto trap = Trap) trap(hook, child);
  }
};

class ControlsToldOrder : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // A presentation puts a child told its parent after the nearest sibling
    // before it that it holds, and takes an index as a place to insert at,
    // its own entry counted where it stands.
    for (auto* allocator : {FControls.get(), FContainers.get(), FForms.get()})
      allocator->Prepare([this](TTestPresentation& p) {
        p.OnMessage = [this](TTestPresentation& self, const TTestPresentation::TRecord& r) {
          Heard(dynamic_cast<TovControl*>(self.Control), r);
        };
      });
  }

  /// The box's children as its presentation holds them.
  std::vector<std::string> Held() const {
    std::vector<std::string> names;
    for (const TovControl* child : FHeld) names.push_back(child->Name());
    return names;
  }

  TovControl* FBox = nullptr;
  std::vector<const TovControl*> FHeld;

 private:
  void Heard(TovControl* control, const TTestPresentation::TRecord& r) {
    if (!FBox || !control) return;
    const auto self = std::find(FHeld.begin(), FHeld.end(), control);
    const size_t was = static_cast<size_t>(self - FHeld.begin());
    const bool held = self != FHeld.end();
    if (r.MsgID == Msg(TovControlMessage::Index)) {
      const auto* asked = std::any_cast<int32_t>(&r.Value);
      if (!held || !asked) return;
      FHeld.erase(self);
      size_t place = *asked < 0 ? 0 : static_cast<size_t>(*asked);
      if (place > was) --place;
      FHeld.insert(FHeld.begin() + static_cast<ptrdiff_t>(std::min(place, FHeld.size())), control);
      return;
    }
    if (r.MsgID != Msg(TovControlMessage::Parent)) return;
    if (held) FHeld.erase(self);
    const auto* parent = std::any_cast<TovControl*>(&r.Value);
    if (!parent || *parent != FBox) return;
    size_t at = 0;
    const auto& siblings = FBox->Controls();
    const auto own = std::find(siblings.begin(), siblings.end(), control);
    for (auto before = own; before != siblings.begin();) {
      const auto found = std::find(FHeld.begin(), FHeld.end(), *--before);
      if (found != FHeld.end()) {
        at = static_cast<size_t>(found - FHeld.begin()) + 1;
        break;
      }
    }
    FHeld.insert(FHeld.begin() + static_cast<ptrdiff_t>(at), control);
  }
};

TovControl* Named(const TovControl& parent, const std::string& name) {
  for (TovControl* child : parent.Controls())
    if (child->Name() == name) return child;
  return nullptr;
}

TEST_F(ControlsToldOrder, APresentationEndsWithTheListsOrderWhateverAMovesCallOutsChanged) {
  // The box starts with the children named; the move is made on one of them
  // and a hook of the box changes the list once, on the way.
  struct TCase {
    const char* Name;
    const char* Children;
    std::function<void(TovControl& box, TovControl& outside)> Move;
    const char* Hook;  ///< the hook that acts, handed the moved child
    std::function<void(TovControl& box, TovControl& outside, TovControl& moved)> Act;
    std::vector<std::string> Order;  ///< the box's children at the end
  };
  const TCase cases[] = {
      {"a sibling before it freed while it leaves its place",
       "XAB",
       [](TovControl& box, TovControl&) { Named(box, "A")->SetIndex(2); },
       "remove",
       [](TovControl& box, TovControl&, TovControl&) { Free(Named(box, "X")); },
       {"B", "A"}},
      {"a sibling re-indexed while another leaves for elsewhere",
       "NCBL",
       [](TovControl& box, TovControl& outside) { Named(box, "N")->SetParent(&outside); },
       "remove",
       [](TovControl& box, TovControl&, TovControl&) { Named(box, "C")->SetIndex(3); },
       {"B", "L", "C"}},
      {"a newcomer added once the mover is back",
       "FMC",
       [](TovControl& box, TovControl&) { Named(box, "M")->SetIndex(3); },
       "insert",
       [](TovControl& box, TovControl& outside, TovControl&) {
         Named(outside, "N")->SetParent(&box);
       },
       {"F", "C", "M", "N"}},
      {"the box hung below the mover",
       "AM",
       [](TovControl& box, TovControl&) { Named(box, "M")->SetIndex(0); },
       "remove",
       [](TovControl& box, TovControl&, TovControl& moved) { box.SetParent(&moved); },
       {"A"}},
      {"the box linked to a form while the mover is out",
       "AM",
       [](TovControl& box, TovControl&) { Named(box, "M")->SetIndex(0); },
       "remove",
       [](TovControl& box, TovControl& outside, TovControl&) { box.SetParent(&outside); },
       {"M", "A"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Owned<TMoveTrap> box = MakeControl<TMoveTrap>("Box");
    // A form, so that the box may join one.
    Owned<TTestForm> outside = MakeControl<TTestForm>("Outside");
    AddChild(*outside, "N");
    FBox = box.get();
    FHeld.clear();
    for (const char* name = c.Children; *name; ++name) AddChild(*box, std::string(1, *name));
    ASSERT_EQ(Held(), NamesOf(*box));
    bool acted = false;
    box->Trap = [&](const std::string& hook, TovControl* child) {
      if (hook != c.Hook || acted) return;
      acted = true;
      c.Act(*box, *outside, *child);
    };
    c.Move(*box, *outside);
    box->Trap = nullptr;
    EXPECT_TRUE(acted);
    EXPECT_EQ(NamesOf(*box), c.Order);
    EXPECT_EQ(Held(), c.Order);
    for (const TovControl* child : box->Controls()) {
      SCOPED_TRACE(child->Name());
      EXPECT_EQ(child->Form(), box->Parent() == outside.get() ? outside.get() : nullptr);
    }
    FBox = nullptr;
    // Hung below the mover, the box goes with it; in the form, with the form.
    if (TovControl* parent = box->Parent(); parent && parent != outside.get()) {
      (void)box.release();
      Free(parent);
    }
    if (box && box->Parent()) (void)box.release();
  }
}

TEST_F(ControlsToldOrder, AChildMovedIntoANewBoxWhereItsFreedParentLivedStaysInIt) {
  // The box's insertion hook takes the child out, frees the box and puts
  // the child in a new box of the same class, which the allocator may place
  // where the freed one lived: the move that called the hook ends quietly.
  for (const bool reindex : {false, true}) {
    SCOPED_TRACE(reindex ? "a new index" : "joining");
    Owned<TTestControl> owned = MakeControl("C");
    TTestControl* const child = owned.get();
    TMoveTrap* const box = MakeControl<TMoveTrap>("Box").release();
    if (reindex) {
      child->SetParent(box);
      AddChild(*box, "A");
    }
    TMoveTrap* fresh = nullptr;
    box->Trap = [&](const std::string& hook, TovControl* handed) {
      if (hook != "insert" || handed != child || fresh) return;
      child->SetParent(nullptr);
      Free(box);
      fresh = MakeControl<TMoveTrap>("Fresh").release();
      child->SetParent(fresh);
    };
    if (reindex)
      child->SetIndex(2);
    else
      child->SetParent(box);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(child->Parent(), fresh);
    EXPECT_EQ(NamesOf(*fresh), std::vector<std::string>{"C"});
    (void)owned.release();
    Free(fresh);
  }
}

TEST_F(ControlsToldOrder, AMoverWhoseNewParentAHookFreesLeavesItsOldParentsPresentation) {
  // The new parent's insertion hook re-indexes the mover, whose removal hook
  // frees the new parent while the mover stands outside every list: the
  // move ends with a root, which the box's presentation no longer holds.
  Owned<TMoveTrap> box = MakeControl<TMoveTrap>("Box");
  FBox = box.get();
  FHeld.clear();
  AddChild(*box, "A");
  Owned<TTestControl> owned = MakeControl("M");
  TTestControl* const mover = owned.get();
  mover->SetParent(box.get());
  TMoveTrap* away = MakeControl<TMoveTrap>("Away").release();
  AddChild(*away, "B");
  away->Trap = [&](const std::string& hook, TovControl* child) {
    if (child != mover || !away) return;
    if (hook == "insert") {
      mover->SetIndex(0);
    } else {
      Free(away);
      away = nullptr;
    }
  };
  mover->SetParent(away);
  EXPECT_EQ(away, nullptr);
  EXPECT_EQ(mover->Parent(), nullptr);
  EXPECT_EQ(NamesOf(*box), std::vector<std::string>{"A"});
  EXPECT_EQ(Held(), std::vector<std::string>{"A"});
  FBox = nullptr;
  if (away) Free(away);
}

}  // namespace
}  // namespace ovr::test
