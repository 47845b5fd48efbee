// Objects that user code frees while they are being made or freed: a second
// `Free` from a handler of the teardown, a `Free` inside the `Construct` chain,
// an owner that goes before the component joins it, and a collection item
// freed by the report of its own insertion.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/classes.h"

namespace ovr {
namespace {

/// What the objects below went through, in order.
std::vector<std::string> gJournal;

/// A component whose construction and teardown call out before its base's,
/// as controls and forms do.
class TCallingOut : public TComponent {
  OVR_CLASS(TCallingOut)

 public:
  using TComponent::TComponent;
  ~TCallingOut() override { Note("deleted"); }

  std::function<void(TCallingOut&)> OnConstruct;
  std::function<void(TCallingOut&)> OnAfterConstruction;
  std::function<void(TCallingOut&)> OnFree;
  /// The hooks of components made later, set before they are made.
  static inline std::function<void(TCallingOut&)> NextConstruct;
  static inline std::function<void(TCallingOut&)> NextAfterConstruction;

  void Construct() override {
    TComponent::Construct();
    OnConstruct = std::exchange(NextConstruct, nullptr);
    OnAfterConstruction = std::exchange(NextAfterConstruction, nullptr);
    if (OnConstruct) OnConstruct(*this);
  }
  void AbortConstruction() noexcept override {
    Note("aborted");
    TComponent::AbortConstruction();
  }
  void AfterConstruction() override {
    const TLivenessGuard alive(FLiveness);
    if (OnAfterConstruction) OnAfterConstruction(*this);
    if (alive.Alive()) TComponent::AfterConstruction();
  }
  void BeforeDestruction() noexcept override {
    Note("freed");
    if (OnFree) OnFree(*this);
    TComponent::BeforeDestruction();
  }

 private:
  void Note(const char* what) const {
    gJournal.push_back((Name().empty() ? "made" : Name()) + " " + what);
  }
};

Owned<TCallingOut> Named(const std::string& name, TComponent* owner = nullptr) {
  Owned<TCallingOut> component = Make<TCallingOut>(owner);
  component->SetName(name);
  return component;
}

class MadeAndFreed : public ::testing::Test {
 protected:
  void SetUp() override { gJournal.clear(); }
  void TearDown() override {
    gJournal.clear();
    TCallingOut::NextConstruct = nullptr;
    TCallingOut::NextAfterConstruction = nullptr;
  }
};

// A handler of the teardown that frees the component again, directly or
// through its owner, leaves it to the first `Free`: it goes once.
TEST_F(MadeAndFreed, AFreeDuringTheTeardownLeavesItToTheFirst) {
  struct TCase {
    const char* What;
    std::function<void(TCallingOut& child)> OnFree;
  };
  const TCase cases[] = {
      {"frees itself", [](TCallingOut& child) { Free(&child); }},
      {"frees its owner", [](TCallingOut& child) { Free(child.Owner()); }},
      {"frees its owner's owner", [](TCallingOut& child) { Free(child.Owner()->Owner()); }},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.What);
    gJournal.clear();
    TCallingOut* top = Named("top").release();
    TCallingOut* owner = Named("owner", top).release();
    TCallingOut* child = Named("child", owner).release();
    child->OnFree = test.OnFree;
    Free(child);
    EXPECT_EQ(std::count(gJournal.begin(), gJournal.end(), "child deleted"), 1);
    EXPECT_EQ(std::count(gJournal.begin(), gJournal.end(), "child freed"), 1);
    if (std::string(test.What) == "frees itself") {
      EXPECT_EQ(owner->ComponentCount(), 0);
      Free(top);
    } else if (std::string(test.What) == "frees its owner") {
      EXPECT_EQ(top->ComponentCount(), 0);
      Free(top);
    }
    EXPECT_EQ(std::count(gJournal.begin(), gJournal.end(), "owner deleted"), 1);
  }
}

// A component that user code frees while it is being made, or whose owner
// goes before it joins, is undone or freed and not handed out; the rest of
// the world stays as it was.
TEST_F(MadeAndFreed, OneFreedWhileItIsMadeIsNotHandedOut) {
  struct TCase {
    const char* What;
    bool ByConstruct;
    std::function<void(TCallingOut& made, TCallingOut*& owner)> Act;
    const char* Journal;
  };
  const TCase cases[] = {
      {"freed in its Construct", true,
       [](TCallingOut& made, TCallingOut*&) {
         Free(&made);
         // Asked again: still once.
         Free(&made);
       },
       "made aborted, made deleted"},
      {"its owner freed in its Construct", true,
       [](TCallingOut&, TCallingOut*& owner) { Free(std::exchange(owner, nullptr)); },
       "owner freed, owner deleted, made aborted, made deleted"},
      {"freed in its AfterConstruction", false,
       [](TCallingOut& made, TCallingOut*&) { Free(&made); }, "made freed, made deleted"},
      {"its owner freed before it joins", false,
       [](TCallingOut&, TCallingOut*& owner) { Free(std::exchange(owner, nullptr)); },
       "owner freed, owner deleted, made freed, made deleted"},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.What);
    TCallingOut* owner = Named("owner").release();
    TCallingOut* sibling = Named("sibling", owner).release();
    (void)sibling;
    gJournal.clear();
    const auto act = [&test, &owner](TCallingOut& made) { test.Act(made, owner); };
    (test.ByConstruct ? TCallingOut::NextConstruct : TCallingOut::NextAfterConstruction) = act;
    EXPECT_EQ(Make<TCallingOut>(owner), nullptr);
    // The owner frees the sibling without a word of its own.
    std::erase(gJournal, "sibling freed");
    std::erase(gJournal, "sibling deleted");
    std::string journal;
    for (const std::string& line : gJournal) journal += (journal.empty() ? "" : ", ") + line;
    EXPECT_EQ(journal, test.Journal);
    if (owner) {
      EXPECT_EQ(owner->ComponentCount(), 1);
      Free(owner);
    }
  }
}

/// A collection whose report of an insertion frees the item.
class TRefusing : public TCollection {
  OVR_CLASS(TRefusing)

 public:
  TRefusing() : TCollection(TCollectionItem::StaticClassInfo) {}
  bool Refuse = true;

 protected:
  void Notify(TCollectionItem* item, TCollectionNotification action) override {
    if (Refuse && action == TCollectionNotification::Added) Free(item);
  }
};

TEST_F(MadeAndFreed, AnItemFreedByTheReportOfItsInsertionIsNotHandedOut) {
  const Owned<TRefusing> collection = Make<TRefusing>();
  EXPECT_EQ(collection->Add(), nullptr);
  EXPECT_EQ(collection->Insert(0), nullptr);
  EXPECT_EQ(collection->Count(), 0);
  // A copy into it adds nothing, and leaves the update batch.
  const Owned<TRefusing> source = Make<TRefusing>();
  source->Refuse = false;
  source->Add();
  source->Add();
  collection->Assign(source.get());
  EXPECT_EQ(collection->Count(), 0);
  EXPECT_EQ(collection->UpdateCount(), 0);
}

}  // namespace
}  // namespace ovr
