// Collections under user code that frees, adds, removes, moves and clears at
// every call out: the reports of insertions, extractions, deletions and
// changes, and the teardown of items. Seeded sequences over a few
// collections; any sanitizer report, abort or hang fails, and the failing
// seed is printed.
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

class THostileItem;
class THostileCollection;

/// The collections and items of one sequence and its random source.
struct TWorld {
  explicit TWorld(uint64_t seed) : Random(seed) {}

  test::THostileRandom Random;
  /// Every collection and item made and not yet deleted; an item without a
  /// collection is the sequence's to free.
  std::vector<THostileCollection*> Collections;
  std::vector<THostileItem*> Items;
  /// How many more call outs act, and how deep they nest.
  int Budget = 0;
  int Depth = 0;

  THostileCollection* AnyCollection() {
    return Collections.empty() ? nullptr : Collections[Random.Below(Collections.size())];
  }
  THostileItem* AnyItem() { return Items.empty() ? nullptr : Items[Random.Below(Items.size())]; }
  bool Holds(const TCollection* collection) const;
  bool Holds(const TCollectionItem* item) const;
  void Act(THostileCollection* self, TCollectionItem* reported);
  void CheckStructure() const;
};

TWorld* gWorld = nullptr;

/// Acts whenever it is told of an item, and when it goes.
class THostileItem : public TCollectionItem {
  OVR_PERSISTENT(THostileItem)

 public:
  explicit THostileItem(TCollection* collection) : TCollectionItem(collection) {
    gWorld->Items.push_back(this);
  }
  ~THostileItem() override { std::erase(gWorld->Items, this); }

  void BeforeDestruction() noexcept override {
    gWorld->Act(nullptr, this);
    TCollectionItem::BeforeDestruction();
  }
};

constinit const TClassInfo THostileItem::StaticClassInfo =
    DescribeClass<THostileItem, TCollectionItem>("Tests");

class THostileCollection : public TCollection {
  OVR_CLASS(THostileCollection)

 public:
  THostileCollection() : TCollection(THostileItem::StaticClassInfo) {
    gWorld->Collections.push_back(this);
  }
  ~THostileCollection() override { std::erase(gWorld->Collections, this); }

  /// Calls `f` inside an update, which is ended only when the collection is still there.
  template <class F>
  void Updating(F f) {
    const TLivenessGuard alive(FLiveness);
    BeginUpdate();
    f();
    if (alive.Alive()) EndUpdate();
  }

 protected:
  void Notify(TCollectionItem* item, TCollectionNotification action) override {
    TCollection::Notify(item, action);
    gWorld->Act(this, item);
  }
  void Update(TCollectionItem* item) override {
    TCollection::Update(item);
    gWorld->Act(this, item);
  }
};

bool TWorld::Holds(const TCollection* collection) const {
  return std::find(Collections.begin(), Collections.end(), collection) != Collections.end();
}

bool TWorld::Holds(const TCollectionItem* item) const {
  return std::find(Items.begin(), Items.end(), item) != Items.end();
}

void TWorld::Act(THostileCollection* self, TCollectionItem* reported) {
  if (Budget <= 0 || Depth >= 4) return;
  --Budget;
  ++Depth;
  // Raised by a refused change is an answer, not a failure; an item or a
  // collection being freed already is left to that free.
  try {
    switch (Random.Below(13)) {
      case 0:  // free the item reported
        if (Holds(reported)) Free(reported);
        break;
      case 1:  // free another item
        if (THostileItem* item = AnyItem()) Free(item);
        break;
      case 2:  // free the collection called
        if (self) Free(self);
        break;
      case 3:  // free another collection
        if (THostileCollection* collection = AnyCollection()) Free(collection);
        break;
      case 4:  // add
        if (THostileCollection* collection = AnyCollection()) collection->Add();
        break;
      case 5:  // insert anywhere
        if (THostileCollection* collection = AnyCollection())
          collection->Insert(static_cast<int32_t>(Random.Below(collection->Count() + 2)));
        break;
      case 6:  // delete anywhere, out of bounds included
        if (THostileCollection* collection = AnyCollection())
          collection->Delete(static_cast<int32_t>(Random.Below(collection->Count() + 1)));
        break;
      case 7:  // clear
        if (THostileCollection* collection = AnyCollection()) collection->Clear();
        break;
      case 8:  // move inside its collection
        if (THostileItem* item = AnyItem(); item && item->Collection())
          item->SetIndex(static_cast<int32_t>(Random.Below(item->Collection()->Count() + 1)));
        break;
      case 9:  // move to another collection, or out of any
        if (THostileItem* item = AnyItem())
          item->SetCollection(Random.Chance(0.3) ? nullptr : AnyCollection());
        break;
      case 10:  // copy one collection into another
        if (THostileCollection* collection = AnyCollection()) collection->Assign(AnyCollection());
        break;
      case 11:  // changes inside an update
        if (THostileCollection* collection = AnyCollection())
          collection->Updating([&] { Act(self, reported); });
        break;
      default:  // a new collection
        Make<THostileCollection>().release();
        break;
    }
  } catch (const Exception&) {
  }
  --Depth;
}

void TWorld::CheckStructure() const {
  for (const THostileCollection* collection : Collections) {
    EXPECT_GE(collection->UpdateCount(), 0);
    for (int32_t i = 0; i < collection->Count(); ++i) {
      const TCollectionItem* item = collection->Items(i);
      ASSERT_TRUE(Holds(item)) << "a collection holds an item that went";
      EXPECT_EQ(item->Collection(), collection);
      EXPECT_EQ(item->Index(), i);
    }
  }
  for (const THostileItem* item : Items)
    if (const TCollection* collection = item->Collection()) {
      ASSERT_TRUE(Holds(collection)) << "an item names a collection that went";
      EXPECT_GE(item->Index(), 0);
    }
}

TEST(TCollectionHostile, ItemsAndCollectionsSurviveWhateverHandlersDo) {
  test::RunHostileSequences("collections", 300, [](uint64_t seed) {
    const test::TWatchdog watchdog("hostile collections, seed " + std::to_string(seed),
                                   std::chrono::seconds(60));
    TWorld world(seed);
    gWorld = &world;
    for (int i = 0, count = 1 + static_cast<int>(world.Random.Below(3)); i < count; ++i) {
      THostileCollection* collection = Make<THostileCollection>().release();
      for (int j = 0, items = static_cast<int>(world.Random.Below(5)); j < items; ++j)
        collection->Add();
    }
    for (int step = 0; step < 40 && !::testing::Test::HasFailure(); ++step) {
      // Some steps act from outside, others from a collection's call out.
      world.Budget = 25;
      world.Act(world.Random.Chance(0.5) ? world.AnyCollection() : nullptr, world.AnyItem());
      world.CheckStructure();
    }
    // Freed without further acts: the collections take their items along.
    world.Budget = 0;
    while (!world.Collections.empty()) Free(world.Collections.back());
    while (!world.Items.empty()) Free(world.Items.back());
    gWorld = nullptr;
  });
}

}  // namespace
}  // namespace ovr
