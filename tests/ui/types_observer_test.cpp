// The notification observable: subscription rules, the default sender, and
// observers (or the observable) that change or free things while notified.
#include "ui/types_observer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ui/controls_types.h"

namespace ovr {
namespace {

using TObservable = TovObservable<TovNotificationType>;
using TObserver = IOVRNotificationObserver<TovNotificationType>;
using N = TovNotificationType;

// Writes "<name>:<type>" for each notification into a shared journal, then
// runs its action, if any. Unsubscribes from its observable as it goes, as a
// control does.
class TJournalObserver : public TObserver {
 public:
  // The observable is optional; when one is given, the destructor unsubscribes this observer from
  // it. The journal is held by reference, so it must outlive the observer, which holds in every
  // test because the fixture owns the journal.
  TJournalObserver(std::string name, std::vector<std::string>& journal,
                   TObservable* observable = nullptr)
      : FName(std::move(name)), FJournal(journal), FObservable(observable) {}
  // Unsubscribes from all four types whether or not each was subscribed, so the tests rely on
  // unsubscribing from an absent type doing nothing. Observers built without an observable touch
  // nothing here, which keeps the test that frees the observable from reaching it afterwards.
  ~TJournalObserver() override {
    if (!FObservable) return;
    for (N type : {N::Destroying, N::ChildInserted, N::ChildRemoved, N::ChildIndexChanged})
      FObservable->UnsubscribeOnNotification(this, type);
  }

  // The sender is kept before the journal line is written, and the action runs last, so anything
  // the action causes appears after this observer's own entry. The number is the type's integer
  // value: the expected journals show 0 for Destroying, 1 for ChildInserted and 2 for
  // ChildRemoved.
  void OnNotification(TObject* sender, N type) override {
    Senders.push_back(sender);
    FJournal.push_back(FName + ":" + std::to_string(static_cast<int>(type)));
    if (Action) Action();
  }

  std::function<void()> Action;
  std::vector<TObject*> Senders;

 private:
  std::string FName;
  std::vector<std::string>& FJournal;
  TObservable* FObservable;
};

class TovObservableTest : public ::testing::Test {
 protected:
  TObject FOwner;
  std::vector<std::string> FJournal;
  // FOwner is declared first, so it exists before the observable that takes it as the default
  // sender, and it is destroyed after it.
  Owned<TObservable> FObservable = Make<TObservable>(&FOwner);
};

// The repeated subscription of a, the null observer and the type nobody subscribed to all add
// nothing, which leaves exactly three entries.
TEST_F(TovObservableTest, ASecondSubscriptionOfTheSameObserverDeliversOnce) {
  TJournalObserver a("a", FJournal), b("b", FJournal);
  FObservable->SubscribeOnNotification(&a, N::ChildInserted);
  FObservable->SubscribeOnNotification(&b, N::ChildInserted);
  FObservable->SubscribeOnNotification(&a, N::ChildInserted);
  FObservable->SubscribeOnNotification(&b, N::ChildRemoved);
  FObservable->SubscribeOnNotification(nullptr, N::ChildRemoved);
  FObservable->Notify(N::ChildInserted);
  FObservable->Notify(N::ChildRemoved);
  FObservable->Notify(N::ChildIndexChanged);
  EXPECT_EQ(FJournal, (std::vector<std::string>{"a:1", "b:1", "b:2"}));
}

// The order goes a,b,c, then a,c without b, then a,c,b when b comes back, then c,b without a. A
// rejoining observer goes to the end instead of its old place.
TEST_F(TovObservableTest, AnObserverThatLeavesAndComesBackIsCalledLast) {
  TJournalObserver a("a", FJournal), b("b", FJournal), c("c", FJournal);
  for (TObserver* observer :
       {static_cast<TObserver*>(&a), static_cast<TObserver*>(&b), static_cast<TObserver*>(&c)})
    FObservable->SubscribeOnNotification(observer, N::ChildInserted);
  FObservable->UnsubscribeOnNotification(&b, N::ChildInserted);
  FObservable->SubscribeOnNotification(&b, N::ChildInserted);
  FObservable->UnsubscribeOnNotification(&a, N::ChildInserted);
  EXPECT_TRUE(FObservable->IsSubscribed(&b, N::ChildInserted));
  EXPECT_FALSE(FObservable->IsSubscribed(&a, N::ChildInserted));
  FObservable->Notify(N::ChildInserted);
  EXPECT_EQ(FJournal, (std::vector<std::string>{"c:1", "b:1"}));
}

// Unsubscribing again, or from a type that was never subscribed, must do nothing and must not
// fail.
TEST_F(TovObservableTest, AfterTheLastObserverLeavesNobodyIsCalled) {
  TJournalObserver a("a", FJournal);
  FObservable->SubscribeOnNotification(&a, N::ChildRemoved);
  FObservable->UnsubscribeOnNotification(&a, N::ChildRemoved);
  FObservable->UnsubscribeOnNotification(&a, N::ChildRemoved);
  FObservable->UnsubscribeOnNotification(&a, N::Destroying);
  EXPECT_FALSE(FObservable->IsSubscribed(&a, N::ChildRemoved));
  FObservable->Notify(N::ChildRemoved);
  EXPECT_TRUE(FJournal.empty());
}

TEST_F(TovObservableTest, WithoutASenderTheOwnerIsTheSender) {
  TJournalObserver a("a", FJournal);
  FObservable->SubscribeOnNotification(&a, N::Destroying);
  TObject other;
  FObservable->Notify(N::Destroying);
  FObservable->Notify(&other, N::Destroying);
  EXPECT_EQ(a.Senders, (std::vector<TObject*>{&FOwner, &other}));
}

// a leaves during its own call, yet b and c still get this notification. late, added
// mid-notification, is first called on the next one, after b and c.
TEST_F(TovObservableTest, AnObserverThatUnsubscribesItselfDuringTheNotification) {
  TJournalObserver a("a", FJournal), b("b", FJournal), c("c", FJournal);
  for (TObserver* observer :
       {static_cast<TObserver*>(&a), static_cast<TObserver*>(&b), static_cast<TObserver*>(&c)})
    FObservable->SubscribeOnNotification(observer, N::ChildInserted);
  TJournalObserver late("late", FJournal);
  a.Action = [&] {
    FObservable->UnsubscribeOnNotification(&a, N::ChildInserted);
    // Joins during the notification: gets the next one only.
    FObservable->SubscribeOnNotification(&late, N::ChildInserted);
  };
  FObservable->Notify(N::ChildInserted);
  EXPECT_EQ(FJournal, (std::vector<std::string>{"a:1", "b:1", "c:1"}));
  FJournal.clear();
  FObservable->Notify(N::ChildInserted);
  EXPECT_EQ(FJournal, (std::vector<std::string>{"b:1", "c:1", "late:1"}));
}

// Freeing b runs its destructor, which unsubscribes it before its turn, so the observable skips it
// and still reaches c.
TEST_F(TovObservableTest, AnObserverFreedByAnEarlierOneIsSkipped) {
  TJournalObserver a("a", FJournal);
  auto b = std::make_unique<TJournalObserver>("b", FJournal, FObservable.get());
  TJournalObserver c("c", FJournal);
  FObservable->SubscribeOnNotification(&a, N::ChildRemoved);
  FObservable->SubscribeOnNotification(b.get(), N::ChildRemoved);
  FObservable->SubscribeOnNotification(&c, N::ChildRemoved);
  a.Action = [&] { b.reset(); };
  FObservable->Notify(N::ChildRemoved);
  EXPECT_EQ(FJournal, (std::vector<std::string>{"a:2", "c:2"}));
}

// Destroying b and building late in the same storage gives the newcomer b's address. The
// observable must not mistake it for b's pending turn in the current notification. The guard on
// late makes the action run only once, so the second notification neither destroys nor rebuilds
// anything.
TEST_F(TovObservableTest, AnObserverMadeWhereAFreedOneLivedWaitsForTheNextNotification) {
  TJournalObserver a("a", FJournal), c("c", FJournal);
  // One slot for b and its successor, so the newcomer surely has b's address.
  alignas(TJournalObserver) unsigned char slot[sizeof(TJournalObserver)];
  TJournalObserver* const b = new (slot) TJournalObserver("b", FJournal, FObservable.get());
  FObservable->SubscribeOnNotification(&a, N::ChildRemoved);
  FObservable->SubscribeOnNotification(b, N::ChildRemoved);
  FObservable->SubscribeOnNotification(&c, N::ChildRemoved);
  TJournalObserver* late = nullptr;
  a.Action = [&] {
    if (late) return;
    b->~TJournalObserver();
    late = new (slot) TJournalObserver("late", FJournal, FObservable.get());
    FObservable->SubscribeOnNotification(late, N::ChildRemoved);
  };
  FObservable->Notify(N::ChildRemoved);
  EXPECT_EQ(FJournal, (std::vector<std::string>{"a:2", "c:2"}));
  FJournal.clear();
  FObservable->Notify(N::ChildRemoved);
  EXPECT_EQ(FJournal, (std::vector<std::string>{"a:2", "c:2", "late:2"}));
  ASSERT_EQ(static_cast<void*>(late), static_cast<void*>(b));
  // The storage is a raw array, so the object must be destroyed by hand; its destructor also
  // unsubscribes it.
  late->~TJournalObserver();
}

// Resetting the Owned frees the observable while it is still notifying; b is never called, and the
// fixture later destroys an empty pointer.
TEST_F(TovObservableTest, AnObservableFreedByItsObserverEndsTheNotification) {
  TJournalObserver a("a", FJournal), b("b", FJournal);
  FObservable->SubscribeOnNotification(&a, N::Destroying);
  FObservable->SubscribeOnNotification(&b, N::Destroying);
  a.Action = [&] { FObservable.reset(); };
  FObservable->Notify(N::Destroying);
  EXPECT_EQ(FJournal, (std::vector<std::string>{"a:0"}));
}

}  // namespace
}  // namespace ovr
