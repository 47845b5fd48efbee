// Owners and collections whose reports run user code that frees, adds or
// moves members of the list being reported to or deleted from.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/classes.h"
#include "tests/foundation/acting_listener.h"

namespace ovr {
namespace {

using TLog = std::vector<std::string>;

using test::TActingListener;

// A, B and C hear notifications, told from the end: C first. On hearing of
// N's insertion, C changes the list. Each listener still there hears of it
// once; one that went or left before its turn, and one that joined after N,
// hear nothing of it.
TEST(ComponentReports, AListenerThatChangesTheListLeavesEachOtherToldOnceOrNotAtAll) {
  struct TListeners {
    TComponent* Owner;
    TComponent* Other;
    TComponent* A;
    TComponent* B;
    TLog* Log;
  };
  struct TCase {
    const char* What;
    std::function<void(TListeners&)> Act;
    std::vector<std::string> Told;  ///< the listeners that hear of N's insertion
  };
  const TCase cases[] = {
      {"frees an earlier sibling", [](TListeners& l) { Free(l.A); }, {"C", "B"}},
      {"frees the next to be told", [](TListeners& l) { Free(l.B); }, {"C", "A"}},
      {"adds a listener",
       [](TListeners& l) { Make<TActingListener>(l.Owner, l.Log, "D").release(); },
       {"C", "B", "A"}},
      {"moves the next to be told away",
       [](TListeners& l) { l.Other->InsertComponent(l.B); },
       {"C", "A"}},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.What);
    TLog log;
    Owned<TComponent> owner = Make<TComponent>(nullptr);
    Owned<TComponent> other = Make<TComponent>(nullptr);
    TListeners listeners{owner.get(), other.get(), nullptr, nullptr, &log};
    listeners.A = Make<TActingListener>(owner.get(), &log, "A").release();
    listeners.B = Make<TActingListener>(owner.get(), &log, "B").release();
    auto* const c = Make<TActingListener>(owner.get(), &log, "C").release();
    Owned<TComponent> n = Make<TComponent>(nullptr);
    n->SetName("N");
    log.clear();
    c->Act = [&] { k.Act(listeners); };
    owner->InsertComponent(n.get());
    std::vector<std::string> told;
    for (const std::string& line : log)
      if (line.ends_with(" insert N")) told.push_back(line.substr(0, line.find(' ')));
    EXPECT_EQ(told, k.Told);
    owner->RemoveComponent(n.get());
  }
}

class TPlainItem : public TCollectionItem {
  OVR_PERSISTENT(TPlainItem)

 public:
  using TCollectionItem::TCollectionItem;

 protected:
  // Has nothing to copy, but copies into its own kind.
  void AssignTo(TPersistent* dest) const override {
    if (!dynamic_cast<TPlainItem*>(dest)) TCollectionItem::AssignTo(dest);
  }
};

constinit const TClassInfo TPlainItem::StaticClassInfo =
    DescribeClass<TPlainItem, TCollectionItem>("Tests");

// Runs `OnDeleting` with the item reported as deleting, `OnAdded` with the
// item reported as added, and `OnUpdate` on a change; each once.
class THandledCollection : public TCollection {
  OVR_CLASS(THandledCollection)

 public:
  THandledCollection() : TCollection(TPlainItem::StaticClassInfo) {}
  std::function<void(TCollectionItem*)> OnDeleting;
  std::function<void(TCollectionItem*)> OnAdded;
  std::function<void()> OnUpdate;

 protected:
  void Update(TCollectionItem* item) override {
    TCollection::Update(item);
    if (const auto act = std::exchange(OnUpdate, nullptr)) act();
  }
  void Notify(TCollectionItem* item, TCollectionNotification action) override {
    TCollection::Notify(item, action);
    auto& handler = action == TCollectionNotification::Deleting ? OnDeleting
                    : action == TCollectionNotification::Added  ? OnAdded
                                                                : NoHandler;
    if (const auto act = std::exchange(handler, nullptr)) act(item);
  }

 private:
  std::function<void(TCollectionItem*)> NoHandler;
};

std::vector<int32_t> IdsOf(const TCollection& collection) {
  std::vector<int32_t> ids;
  for (int32_t i = 0; i < collection.Count(); ++i) ids.push_back(collection.Items(i)->ID());
  return ids;
}

// `Delete(index)` whose deleting handler frees the reported item or one
// before it, or moves the reported item: the item reported goes, wherever
// it stands, and no other; one the handler placed in another collection
// stays there.
TEST(CollectionCallOuts, DeleteFreesTheItemItReportedAndNoOther) {
  struct TCase {
    const char* What;
    int32_t Deleted;
    std::function<void(TCollection&, TCollection&, TCollectionItem*)> Handler;
    std::vector<int32_t> Left;       ///< the IDs of the items left
    std::vector<int32_t> Elsewhere;  ///< the IDs of the other collection's items
  };
  const TCase cases[] = {
      {"frees the reported item",
       1,
       [](TCollection&, TCollection&, TCollectionItem* item) { Free(item); },
       {0, 2},
       {}},
      {"frees the last, reported item",
       2,
       [](TCollection&, TCollection&, TCollectionItem* item) { Free(item); },
       {0, 1},
       {}},
      {"frees an item before it",
       1,
       [](TCollection& c, TCollection&, TCollectionItem*) { Free(c.Items(0)); },
       {2},
       {}},
      {"moves the reported item to the end",
       0,
       [](TCollection& c, TCollection&, TCollectionItem* item) { item->SetIndex(c.Count() - 1); },
       {1, 2},
       {}},
      {"places the reported item in another collection",
       1,
       [](TCollection&, TCollection& other, TCollectionItem* item) { item->SetCollection(&other); },
       {0, 2},
       {0}},  // numbered anew by the collection it joined
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.What);
    Owned<THandledCollection> collection = Make<THandledCollection>();
    Owned<THandledCollection> other = Make<THandledCollection>();
    for (int i = 0; i < 3; ++i) collection->Add();
    collection->OnDeleting = [&](TCollectionItem* item) { k.Handler(*collection, *other, item); };
    EXPECT_NO_THROW(collection->Delete(k.Deleted));
    EXPECT_EQ(IdsOf(*collection), k.Left);
    EXPECT_EQ(IdsOf(*other), k.Elsewhere);
  }
}

// `Insert(0)` whose reports free or move what it made: it hands back no
// freed item, and one that the insertion's handler placed in another
// collection keeps its place there.
TEST(CollectionCallOuts, InsertGivesNoItemThatAHandlerFreedAndMovesNoneItLost) {
  struct TCase {
    const char* What;
    std::function<void(Owned<THandledCollection>&, THandledCollection&)> Arm;
    bool Given;                 ///< Insert hands the item back
    std::vector<int32_t> Left;  ///< the IDs of the collection's items, if it lives
    std::vector<int32_t> Elsewhere;
  };
  const TCase cases[] = {
      {"the move's report frees the item",
       // The first report is the insertion's; the move's comes second.
       [](Owned<THandledCollection>& c, THandledCollection&) {
         c->OnUpdate = [&c] { c->OnUpdate = [&c] { Free(c->Items(0)); }; };
       },
       false,
       {0},
       {}},
      {"the move's report frees the collection",
       [](Owned<THandledCollection>& c, THandledCollection&) {
         c->OnUpdate = [&c] { c->OnUpdate = [&c] { c.reset(); }; };
       },
       false,
       {},
       {}},
      {"the insertion's handler places the item in another collection",
       [](Owned<THandledCollection>& c, THandledCollection& other) {
         other.Add();
         c->OnAdded = [&other](TCollectionItem* item) { item->SetCollection(&other); };
       },
       true,
       {0},
       {0, 1}},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.What);
    Owned<THandledCollection> collection = Make<THandledCollection>();
    Owned<THandledCollection> other = Make<THandledCollection>();
    collection->Add();
    k.Arm(collection, *other);
    TCollectionItem* const inserted = collection->Insert(0);
    EXPECT_EQ(inserted != nullptr, k.Given);
    if (collection) {
      EXPECT_EQ(IdsOf(*collection), k.Left);
    }
    EXPECT_EQ(IdsOf(*other), k.Elsewhere);
  }
}

// `Assign` whose insertion handler deletes the source's item that the new
// item was to copy: the copy goes on with the items the source still has,
// without an index error.
TEST(CollectionCallOuts, AssignCopiesOnlyWhatTheSourceStillHas) {
  Owned<THandledCollection> source = Make<THandledCollection>();
  source->Add();
  Owned<THandledCollection> copy = Make<THandledCollection>();
  copy->OnAdded = [&](TCollectionItem*) { source->Delete(0); };
  EXPECT_NO_THROW(copy->Assign(source.get()));
  EXPECT_EQ(source->Count(), 0);
  EXPECT_EQ(copy->Count(), 1);
}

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
