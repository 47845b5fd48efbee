/*
 * Checks a typed publish and subscribe hub. Listeners subscribe per message type and get back a
 * token, which is ended by its Unsubscribe, by assigning it a new subscription, or when the
 * manager goes away. Send calls each listener of exactly that type in subscription order and
 * passes the sender object along. The tests also cover listeners that change the subscriptions or
 * throw during delivery, and shutting the default manager down through a unit scope.
 */
#include "foundation/message_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "foundation/exceptions.h"

namespace ovr {
namespace {

// Two message types with different payloads, so delivery by exact type can be told apart.
struct TPing {
  int Value;
};
struct TPong {
  std::string Text;
};

// A concrete TObject to pass as the sender, so a listener can check that it gets the very pointer
// given to Send.
class TSender : public TObject {
  OVR_CLASS(TSender)
};

TEST(TMessageManager, DeliversToSubscribersOfTheExactTypeInOrder) {
  TMessageManager manager;
  TSender sender;
  std::string journal;
  auto first = manager.Subscribe<TPing>([&](TObject* s, const TPing& m) {
    EXPECT_EQ(s, &sender);
    journal += "1:" + std::to_string(m.Value) + " ";
  });
  auto second = manager.Subscribe<TPing>(
      [&](TObject*, const TPing& m) { journal += "2:" + std::to_string(m.Value) + " "; });
  auto pong = manager.Subscribe<TPong>(
      [&](TObject*, const TPong& m) { journal += "pong:" + m.Text + " "; });
  manager.Send(&sender, TPing{7});
  manager.Send<TPong>(nullptr, {"x"});
  EXPECT_EQ(journal, "1:7 2:7 pong:x ");
  EXPECT_EQ(manager.SubscriberCount<TPing>(), 2u);
  // A null listener yields a token that is not subscribed.
  EXPECT_FALSE(manager.Subscribe<TPing>(nullptr).IsSubscribed());
}

TEST(TMessageManager, TokenEndsTheSubscription) {
  TMessageManager manager;
  int calls = 0;
  TMessageSubscription kept;
  {
    auto token = manager.Subscribe<TPing>([&](TObject*, const TPing&) { ++calls; });
    // Moving hands the subscription over and leaves the source unsubscribed, so leaving this scope
    // does not end it.
    kept = std::move(token);
    EXPECT_FALSE(token.IsSubscribed());
  }
  EXPECT_TRUE(kept.IsSubscribed());
  manager.Send(nullptr, TPing{});
  EXPECT_EQ(calls, 1);

  kept = manager.Subscribe<TPing>([&](TObject*, const TPing&) { calls += 10; });
  EXPECT_EQ(manager.SubscriberCount<TPing>(), 1u);  // the assignment ended the first one
  manager.Send(nullptr, TPing{});
  EXPECT_EQ(calls, 11);

  kept.Unsubscribe();
  // A second Unsubscribe on an ended token does nothing.
  kept.Unsubscribe();
  manager.Send(nullptr, TPing{});
  EXPECT_EQ(calls, 11);
  EXPECT_EQ(manager.SubscriberCount<TPing>(), 0u);
}

TEST(TMessageManager, ListenersMayChangeTheSubscriptionsDuringDelivery) {
  TMessageManager manager;
  std::string journal;
  std::optional<TMessageSubscription> self, later, added;
  // Captures a heap object, so that freeing the running listener too early shows under ASan.
  auto witness = std::make_shared<std::string>("self");
  // During one Send this listener ends its own subscription, ends the later one and adds a new
  // one. The journals show that the removed listener is skipped in that same Send and the added
  // one first runs on the next Send.
  self = manager.Subscribe<TPing>([&, witness](TObject*, const TPing&) {
    self.reset();
    journal += *witness + " ";
    later.reset();
    added = manager.Subscribe<TPing>([&](TObject*, const TPing&) { journal += "added "; });
  });
  // From here the listener's copy owns the string alone, so reading it after self.reset() needs
  // the manager to keep the running listener alive until it returns.
  witness.reset();
  later = manager.Subscribe<TPing>([&](TObject*, const TPing&) { journal += "later "; });
  manager.Send(nullptr, TPing{});
  EXPECT_EQ(journal, "self ");
  manager.Send(nullptr, TPing{});
  EXPECT_EQ(journal, "self added ");
}

TEST(TMessageManager, ListenerExceptionStopsTheDelivery) {
  TMessageManager manager;
  int calls = 0;
  // The throwing listener comes first, so a call count of zero shows that the exception stops
  // delivery before the second listener.
  auto a = manager.Subscribe<TPing>([](TObject*, const TPing&) { throw EArgumentException("no"); });
  auto b = manager.Subscribe<TPing>([&](TObject*, const TPing&) { ++calls; });
  EXPECT_THROW(manager.Send(nullptr, TPing{}), EArgumentException);
  EXPECT_EQ(calls, 0);
}

TEST(TMessageManager, TokenMayOutliveItsManager) {
  auto captured = std::make_shared<int>(0);
  TMessageSubscription token;
  {
    TMessageManager manager;
    token = manager.Subscribe<TPing>([captured](TObject*, const TPing&) {});
    // The manager holds the listener, so the captured pointer is counted twice; destroying the
    // manager frees the listener while the token still exists.
    EXPECT_EQ(captured.use_count(), 2);
  }
  EXPECT_EQ(captured.use_count(), 1);
  EXPECT_FALSE(token.IsSubscribed());
  token.Unsubscribe();
}

TEST(TMessageManager, ShutdownFreesTheDefaultManager) {
  int calls = 0;
  TMessageSubscription token;
  {
    const TUnitEntry units[] = {MessageManagerUnit};
    TUnitsScope scope(units);
    token = TMessageManager::DefaultManager().Subscribe<TPing>(
        [&](TObject*, const TPing&) { ++calls; });
    // Within the scope, DefaultManager gives the same object on each call.
    EXPECT_EQ(&TMessageManager::DefaultManager(), &TMessageManager::DefaultManager());
    TMessageManager::DefaultManager().Send(nullptr, TPing{});
  }
  // After the scope closes the token is ended, and a later DefaultManager has no TPing
  // subscribers, so this Send reaches no one.
  EXPECT_FALSE(token.IsSubscribed());
  TMessageManager::DefaultManager().Send(nullptr, TPing{});
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(TMessageManager::DefaultManager().SubscriberCount<TPing>(), 0u);
}

}  // namespace
}  // namespace ovr
