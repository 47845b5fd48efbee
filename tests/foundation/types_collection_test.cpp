// Item collections that report to their owner: the order of the reports for
// every kind of change, and the states in which nothing is reported.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/asserts.h"
#include "foundation/types.h"

namespace ovr {
namespace {

using N = TovCollectionNotification;

// An item with a name for the log, and a public way to report its changes.
class TNamedItem : public TovCollectionItem {
  OVR_PERSISTENT(TNamedItem)

 public:
  // The collection's Add and Insert build items through this constructor. The class info
  // registered below tells the collection what to make. The tests expect the Added report to
  // arrive while this construction is still running, so the item shows as creating.
  explicit TNamedItem(TCollection* collection) : TovCollectionItem(collection) {}
  // Changed is protected, so this opens it to the tests. Passing false is expected to report
  // Updated for this item alone. Passing true reports OrderChanged for the whole list, with no
  // item.
  void Touch(bool allItems) { Changed(allItems); }
  // Only a TNamedItem source has its Name copied. Any other source goes to the base item's Assign.
  // The collection copy test relies on this to carry names from one collection's items to the
  // other's.
  void Assign(const TPersistent* source) override {
    if (const auto* item = dynamic_cast<const TNamedItem*>(source)) {
      Name = item->Name;
      return;
    }
    TovCollectionItem::Assign(source);
  }

  std::string Name;
};

// The class info handed to every collection in this file as its item class, with TovCollectionItem
// as the recorded parent.
constinit const TClassInfo TNamedItem::StaticClassInfo =
    DescribeClass<TNamedItem, TovCollectionItem>("Tests");

// Exposes the run time's hook so that an action it does not know can be given.
class TOpenCollection : public TovCollection {
 public:
  using TovCollection::Notify;
  using TovCollection::TovCollection;
};

// Owns a collection and logs what it reports, items by name.
class TOwnerLog : public TComponent {
  OVR_CLASS(TOwnerLog)

 public:
  TOwnerLog() : TComponent(nullptr) {}

  // The owner passed first is what lets reports reach Changed. A collection made without an owner
  // reports nothing, as WithoutOwnerNothingIsReported shows.
  Owned<TOpenCollection> Collection = Make<TOpenCollection>(
      this, TNamedItem::StaticClassInfo, TovCollectionChanged::Bind<&TOwnerLog::Changed>(this));
  // One entry per report, as the action name and the item's description. Tests clear it after
  // setting up their items, because those Add calls report too.
  std::vector<std::string> Lines;
  /// Runs after each report is logged, with the reported item (or null).
  std::function<void(TNamedItem* item, N action)> OnReport;

  // The cast holds because the item class given to the collection is TNamedItem. The name is set
  // only after Add returns, so the Added report made during Add sees the item as creating, not by
  // its name.
  TNamedItem* Add(const std::string& name) {
    auto* item = static_cast<TNamedItem*>(Collection->Add());
    item->Name = name;
    return item;
  }
  // Items raises EListError for an index outside the list, and this passes it through unchanged.
  TNamedItem* Item(int index) { return static_cast<TNamedItem*>(Collection->Items(index)); }

 private:
  // Turns a report into one log line. The action's integer value indexes kNames, so the array's
  // order must follow the notification values. The item part is "-" for a report about the whole
  // list (null item), "(creating)" while the item is being built, "(unnamed)" for an empty Name,
  // and otherwise the Name.
  void Changed(TovCollection* collection, TCollectionItem* item, N action) {
    static const char* const kNames[] = {"Added", "Extracting", "Deleting", "Updated",
                                         "OrderChanged"};
    // Every report must name this owner's own collection.
    EXPECT_EQ(collection, Collection.get());
    auto* named = static_cast<TNamedItem*>(item);
    std::string line = kNames[static_cast<int>(action)];
    line += " ";
    line += !named                ? "-"
            : named->IsCreating() ? "(creating)"
            : named->Name.empty() ? "(unnamed)"
                                  : named->Name;
    Lines.push_back(line);
    // Called after the line is logged, so a test hook sees the report already in Lines.
    if (OnReport) OnReport(named, action);
  }
};

// One table row: a name for the failure message, the action to run on a fresh owner, and the exact
// log it must leave.
struct TOrderCase {
  const char* Name;
  std::function<void(TOwnerLog&)> Action;
  std::vector<std::string> Expected;
};

// Reading the table: deleting by index reports Deleting before Extracting, while freeing an item
// reports only Extracting. A move reports the list, then the moved item. An index the item already
// has reports only the item. Insert reports Added, then the list twice, then the new item, still
// unnamed because Insert sets no name.
TEST(TovCollection, ReportsEachChangeInTheRunTimesOrder) {
  // Each case starts from the items a, b and c, with the log cleared.
  const TOrderCase cases[] = {
      {"add", [](TOwnerLog& o) { o.Collection->Add(); }, {"Added (creating)", "OrderChanged -"}},
      {"extract",
       [](TOwnerLog& o) {
         // Index 1 is b, since each case starts from a, b and c.
         TNamedItem* b = o.Item(1);
         // Detaching reports Extracting b, then OrderChanged for the list.
         b->SetCollection(nullptr);
         Free(b);  // the caller owns it now: no further report
       },
       {"Extracting b", "OrderChanged -"}},
      {"delete by index",
       [](TOwnerLog& o) { o.Collection->Delete(0); },
       {"Deleting a", "Extracting a", "OrderChanged -"}},
      {"free", [](TOwnerLog& o) { Free(o.Item(2)); }, {"Extracting c", "OrderChanged -"}},
      {"move", [](TOwnerLog& o) { o.Item(0)->SetIndex(2); }, {"OrderChanged -", "OrderChanged a"}},
      {"index it already has", [](TOwnerLog& o) { o.Item(1)->SetIndex(1); }, {"OrderChanged b"}},
      {"insert",
       [](TOwnerLog& o) { o.Collection->Insert(0); },
       {"Added (creating)", "OrderChanged -", "OrderChanged -", "OrderChanged (unnamed)"}},
      {"item change", [](TOwnerLog& o) { o.Item(1)->Touch(false); }, {"Updated b"}},
      {"change of all items", [](TOwnerLog& o) { o.Item(1)->Touch(true); }, {"OrderChanged -"}},
      {"batch",
       [](TOwnerLog& o) {
         // Two nested batches: the add, delete, touch and move inside them are all held back. Only
         // the outer EndUpdate reports, and it does so once, for the whole list.
         o.Collection->BeginUpdate();
         o.Collection->BeginUpdate();
         o.Collection->Add();
         o.Collection->Delete(0);
         o.Item(0)->Touch(false);
         o.Item(0)->SetIndex(1);
         o.Collection->EndUpdate();
         o.Collection->EndUpdate();
         o.Collection->EndUpdate();  // unbalanced: ignored
       },
       {"OrderChanged -"}},
      {"clear", [](TOwnerLog& o) { o.Collection->Clear(); }, {"OrderChanged -"}},
  };
  // A fresh owner per case, so no case depends on the state another left behind.
  for (const TOrderCase& c : cases) {
    Owned<TOwnerLog> owner = Make<TOwnerLog>();
    for (const char* name : {"a", "b", "c"}) owner->Add(name);
    owner->Lines.clear();
    c.Action(*owner);
    EXPECT_EQ(owner->Lines, c.Expected) << c.Name;
  }
}

// The owner hears of a new item while the item is still being made: the item
// is in the list by then, and what the owner's handler does to it is no
// change of its own to report.
TEST(TovCollection, AnItemTouchedByTheOwnerWhileItIsAddedReportsOnlyItsArrival) {
  Owned<TOwnerLog> owner = Make<TOwnerLog>();
  owner->Add("a");
  owner->Lines.clear();
  int indexWhenAdded = -1;
  int countWhenAdded = 0;
  // Runs inside the Added report. It checks that the item already sits at index 1, that the count
  // already includes it, and that it points at this collection. The two touches made here must not
  // appear in the log.
  owner->OnReport = [&](TNamedItem* item, N action) {
    if (action != N::Added) return;
    indexWhenAdded = item->Index();
    countWhenAdded = owner->Collection->Count();
    EXPECT_EQ(item->Collection(), owner->Collection.get());
    item->Touch(false);
    item->Touch(true);
  };
  // Only the list-wide OrderChanged follows the Added report; neither touch shows up.
  TNamedItem* added = static_cast<TNamedItem*>(owner->Collection->Add());
  EXPECT_EQ(owner->Lines, (std::vector<std::string>{"Added (creating)", "OrderChanged -"}));
  EXPECT_EQ(indexWhenAdded, 1);
  EXPECT_EQ(countWhenAdded, 2);
  EXPECT_EQ(owner->Item(1), added);
  // Once made, the same touches are reported.
  owner->OnReport = nullptr;
  owner->Lines.clear();
  // Add has returned, so IsCreating is false and the touch reports Updated. The item is unnamed
  // because Collection->Add, unlike TOwnerLog::Add, sets no name.
  added->Touch(false);
  EXPECT_EQ(owner->Lines, (std::vector<std::string>{"Updated (unnamed)"}));
}

// IDs are handed out in creation order: a gets 0, b gets 1, and c gets 2 even after a is deleted.
// That is why FindItemID(0) finds nothing. GetOwner links item to collection and collection to
// owner.
TEST(TovCollection, ItemsKeepTheirPlaceNumberAndOwner) {
  Owned<TOwnerLog> owner = Make<TOwnerLog>();
  TNamedItem* a = owner->Add("a");
  TNamedItem* b = owner->Add("b");
  owner->Collection->Delete(0);
  TNamedItem* c = owner->Add("c");
  EXPECT_EQ(owner->Collection->Count(), 2);
  EXPECT_EQ(b->Index(), 0);
  EXPECT_EQ(c->Index(), 1);
  EXPECT_EQ(b->ID(), 1);
  EXPECT_EQ(c->ID(), 2);  // numbers are never reused
  EXPECT_EQ(owner->Collection->FindItemID(2), c);
  EXPECT_EQ(owner->Collection->FindItemID(0), nullptr);
  EXPECT_EQ(c->GetOwner(), owner->Collection.get());
  EXPECT_EQ(owner->Collection->GetOwner(), owner.get());
  EXPECT_FALSE(c->IsCreating());
  (void)a;
}

// Returns the message of an EListError, so the test can compare its text. Other exceptions pass
// through. The marker string is returned when nothing is raised, so the comparison fails with a
// readable value.
std::string ListErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EListError& e) {
    return e.Message();
  }
  return "(nothing raised)";
}

// Index 1 is one past a single-item list, and -1 is below any list. 5 is past a list of two.
TEST(TovCollection, IndexesOutsideTheListRaiseTheListError) {
  Owned<TOwnerLog> owner = Make<TOwnerLog>();
  owner->Add("a");
  EXPECT_EQ(ListErrorOf([&] { owner->Collection->Items(1); }), "List index out of bounds (1)");
  EXPECT_EQ(ListErrorOf([&] { owner->Collection->Delete(-1); }), "List index out of bounds (-1)");
  owner->Add("b");
  EXPECT_EQ(ListErrorOf([&] { owner->Item(0)->SetIndex(5); }), "List index out of bounds (5)");
  // The failed SetIndex must leave a at index 0.
  EXPECT_EQ(owner->Item(0)->Name, "a");
}

// After SetCollection(nullptr) the item belongs to no list. The Owned wrapper then frees it at the
// end of the test.
TEST(TovCollection, ItemWithoutACollectionChangesIndexWithoutReporting) {
  Owned<TOwnerLog> owner = Make<TOwnerLog>();
  TNamedItem* item = owner->Add("a");
  item->SetCollection(nullptr);
  Owned<TNamedItem> loose(item);
  owner->Lines.clear();
  loose->SetIndex(3);  // nobody to report to, and nothing to move
  // A detached item reports index -1, and SetIndex neither raises nor moves it.
  EXPECT_EQ(loose->Index(), -1);
  EXPECT_TRUE(owner->Lines.empty());
}

// 7 lies outside the actions the handler names. The open subclass exposes Notify so it can be
// passed in. The expected message names the enum type.
TEST(TovCollection, UnknownActionRaisesTheAssertError) {
  Owned<TOwnerLog> owner = Make<TOwnerLog>();
  TNamedItem* item = owner->Add("a");
  try {
    owner->Collection->Notify(item, static_cast<TCollectionNotification>(7));
    FAIL() << "nothing raised";
  } catch (const EovAssertError& e) {
    EXPECT_EQ(e.Message(), "Неизвестное значение: type=\"TCollectionNotification\"");
  }
}

// Counts calls and nothing else, so any report at all would show in Reports.
struct TReportCounter {
  int Reports = 0;
  void Changed(TovCollection*, TCollectionItem*, N) { ++Reports; }
};

// The collection is made without an owner argument. The bound handler must stay silent through
// add, move and delete.
TEST(TovCollection, WithoutOwnerNothingIsReported) {
  TReportCounter counter;
  Owned<TovCollection> collection = Make<TovCollection>(
      TNamedItem::StaticClassInfo, TovCollectionChanged::Bind<&TReportCounter::Changed>(&counter));
  collection->Add();
  collection->Items(0)->SetIndex(0);
  collection->Delete(0);
  EXPECT_EQ(counter.Reports, 0);
}

// Between BeginLoading and Loaded, both the add and the touch go unreported. After Loaded, reports
// resume in the usual order. Once Destroying has been called, a delete is silent again.
TEST(TovCollection, OwnerThatIsLoadingOrBeingDestroyedHearsNothing) {
  Owned<TOwnerLog> owner = Make<TOwnerLog>();
  owner->BeginLoading();
  owner->Add("a");
  owner->Item(0)->Touch(false);
  EXPECT_TRUE(owner->Lines.empty());
  owner->Loaded();
  owner->Add("b");
  EXPECT_EQ(owner->Lines, (std::vector<std::string>{"Added (creating)", "OrderChanged -"}));

  owner->Lines.clear();
  owner->Destroying();
  owner->Collection->Delete(0);
  EXPECT_TRUE(owner->Lines.empty());
}

// Assign replaces "old" with copies of x and y. The whole copy yields a single OrderChanged,
// because it runs inside one batch.
TEST(TovCollection, CopiesAnotherCollectionInOneBatch) {
  Owned<TOwnerLog> source = Make<TOwnerLog>();
  source->Add("x");
  source->Add("y");
  Owned<TOwnerLog> dest = Make<TOwnerLog>();
  dest->Add("old");
  dest->Lines.clear();
  dest->Collection->Assign(source->Collection.get());
  ASSERT_EQ(dest->Collection->Count(), 2);
  EXPECT_EQ(dest->Item(0)->Name, "x");
  EXPECT_EQ(dest->Item(1)->Name, "y");
  EXPECT_EQ(dest->Lines, std::vector<std::string>{"OrderChanged -"});
  // Assigning a collection to itself keeps its items as they are.
  dest->Collection->Assign(dest->Collection.get());  // itself: kept as it is
  EXPECT_EQ(dest->Collection->Count(), 2);
  Owned<TovPersistent> other = Make<TovPersistent>();
  // A source that is not a collection raises EConvertError.
  EXPECT_THROW(dest->Collection->Assign(other.get()), EConvertError);
}

// TovPersistent's class info is used as an item class that can make no items. Add raises
// EInvalidCast and leaves the list empty.
TEST(TovCollection, ItemClassWithoutFactoryCannotMakeItems) {
  Owned<TovCollection> collection = Make<TovCollection>(TovPersistent::StaticClassInfo);
  EXPECT_THROW(collection->Add(), EInvalidCast);
  EXPECT_EQ(collection->Count(), 0);
}

// An owner that frees its collection as soon as an item arrives.
class TImpatientOwner : public TovPersistent {
 public:
  // Made with this object as its owner, so reports reach Changed.
  Owned<TovCollection> Collection =
      Make<TovCollection>(this, TNamedItem::StaticClassInfo,
                          TovCollectionChanged::Bind<&TImpatientOwner::Changed>(this));
  int Reports = 0;

 private:
  // Frees the collection from inside its own report.
  void Changed(TovCollection*, TCollectionItem*, N) {
    ++Reports;
    Collection.reset();
  }
};

// Exactly one report, Added, reaches the owner. The OrderChanged that would normally follow never
// arrives once the handler has freed the collection.
TEST(TovCollection, HandlerMayFreeTheCollection) {
  Owned<TImpatientOwner> owner = Make<TImpatientOwner>();
  owner->Collection->Add();
  EXPECT_EQ(owner->Reports, 1);
  EXPECT_EQ(owner->Collection, nullptr);
}

}  // namespace
}  // namespace ovr
