// Owners and collections whose reports run user code that frees other
// members of the list being reported to or deleted from.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/classes.h"

namespace ovr {
namespace {

using TLog = std::vector<std::string>;

// Logs what it hears as "<name> <insert|remove> <component>", and acts once
// on the first notification it hears.
class TReview4Listener : public TComponent {
  OVR_PERSISTENT(TReview4Listener)

 public:
  TReview4Listener(TComponent* owner, TLog* log, const std::string& name)
      : TComponent(owner), FLog(log) {
    SetName(name);
  }
  std::function<void()> Act;

 protected:
  void Notification(TComponent* component, TOperation operation) noexcept override {
    FLog->push_back(Name() + (operation == TOperation::Insert ? " insert " : " remove ") +
                    component->Name());
    TComponent::Notification(component, operation);
    if (const std::function<void()> act = std::exchange(Act, nullptr)) act();
  }

 private:
  TLog* FLog;
};

constinit const TClassInfo TReview4Listener::StaticClassInfo =
    DescribeClass<TReview4Listener, TComponent>("Tests");

// Shape: A, B and C hear notifications (told from the end: C first); on
// hearing of N's insertion, C frees A, which stands before it. The walk's
// place then points at C again: C hears of N's insertion twice.
TEST(Review4Components, DISABLED_AListenerThatFreesAnEarlierSiblingIsNotToldTwice) {
  TLog log;
  Owned<TComponent> owner = Make<TComponent>(nullptr);
  TComponent* const a = Make<TReview4Listener>(owner.get(), &log, "A").release();
  Make<TReview4Listener>(owner.get(), &log, "B").release();
  auto* const c = Make<TReview4Listener>(owner.get(), &log, "C").release();
  Owned<TComponent> n = Make<TComponent>(nullptr);
  n->SetName("N");
  log.clear();
  c->Act = [a] { Free(a); };
  owner->InsertComponent(n.get());
  EXPECT_EQ(std::count(log.begin(), log.end(), "C insert N"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "B insert N"), 1);
  owner->RemoveComponent(n.get());
}

class TReview4Item : public TCollectionItem {
  OVR_PERSISTENT(TReview4Item)

 public:
  using TCollectionItem::TCollectionItem;
};

constinit const TClassInfo TReview4Item::StaticClassInfo =
    DescribeClass<TReview4Item, TCollectionItem>("Tests");

// Runs `OnDeleting` with the item reported as deleting.
class TReview4Collection : public TCollection {
  OVR_CLASS(TReview4Collection)

 public:
  TReview4Collection() : TCollection(TReview4Item::StaticClassInfo) {}
  std::function<void(TCollectionItem*)> OnDeleting;
  std::function<void()> OnUpdate;

 protected:
  void Update(TCollectionItem* item) override {
    TCollection::Update(item);
    if (const auto act = std::exchange(OnUpdate, nullptr)) act();
  }
  void Notify(TCollectionItem* item, TCollectionNotification action) override {
    TCollection::Notify(item, action);
    if (action != TCollectionNotification::Deleting) return;
    if (const auto act = std::exchange(OnDeleting, nullptr)) act(item);
  }
};

// Shape: `Delete(index)` whose deleting handler frees the reported item, or
// an item before it. Delete then frees whatever stands at the index now: an
// item nobody asked to delete goes, and at the end of the list it raises
// EListError, while the item reported as deleting may stay.
TEST(Review4Collections, DISABLED_DeleteFreesTheItemItReportedAndNoOther) {
  struct TCase {
    const char* What;
    int32_t Deleted;
    std::function<void(TCollection&, TCollectionItem*)> Handler;
    std::vector<int32_t> Left;  ///< the IDs of the items left
  };
  const TCase cases[] = {
      {"frees the reported item",
       1,
       [](TCollection&, TCollectionItem* item) { Free(item); },
       {0, 2}},
      {"frees the last, reported item",
       2,
       [](TCollection&, TCollectionItem* item) { Free(item); },
       {0, 1}},
      {"frees an item before it",
       1,
       [](TCollection& c, TCollectionItem*) { Free(c.Items(0)); },
       {2}},
      {"moves the reported item to the end",
       0,
       [](TCollection& c, TCollectionItem* item) { item->SetIndex(c.Count() - 1); },
       {1, 2}},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.What);
    Owned<TReview4Collection> collection = Make<TReview4Collection>();
    for (int i = 0; i < 3; ++i) collection->Add();
    TReview4Collection& self = *collection;
    collection->OnDeleting = [&](TCollectionItem* item) { k.Handler(self, item); };
    EXPECT_NO_THROW(collection->Delete(k.Deleted));
    std::vector<int32_t> left;
    for (int32_t i = 0; i < collection->Count(); ++i) left.push_back(collection->Items(i)->ID());
    EXPECT_EQ(left, k.Left);
  }
}

// Shape: `Insert(0)` whose change handler, told of the move to index 0,
// frees the new item (`Free(c.Items(0))`). Insert hands it back all the same,
// freed.
TEST(Review4Collections, DISABLED_InsertGivesNoItemThatAChangeHandlerFreed) {
  Owned<TReview4Collection> collection = Make<TReview4Collection>();
  collection->Add();
  TReview4Collection& self = *collection;
  // The first report is the insertion's; the move's comes second.
  collection->OnUpdate = [&] { self.OnUpdate = [&] { Free(self.Items(0)); }; };
  TCollectionItem* const inserted = collection->Insert(0);
  EXPECT_EQ(collection->Count(), 1);
  EXPECT_EQ(inserted, nullptr);
}

}  // namespace
}  // namespace ovr
