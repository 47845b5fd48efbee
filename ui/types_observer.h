// The notification observable (unit OVR.Types.Observer): objects subscribe per
// notification type to another object's structural notifications (a control's
// destruction, children inserted, removed or moved).
//
// Observers are not owned: a subscription does not keep an observer alive,
// and an observer that goes away unsubscribes first. A notification runs user
// code, so it walks a snapshot of the subscribers and calls only those still
// subscribed when their turn comes: one that unsubscribes (or is freed and so
// unsubscribes) meanwhile is skipped; one that subscribes meanwhile gets the
// next notification, not this one. If the observable itself is freed by an
// observer, the notification ends there. Main thread only; no lock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/liveness.h"
#include "foundation/object.h"

namespace ovr {

/// Receives notifications of type T.
template <class T>
class IOVRNotificationObserver {
 public:
  virtual ~IOVRNotificationObserver() = default;
  /// `sender` is the object the notification is about.
  virtual void OnNotification(TObject* sender, T notificationType) = 0;
};

/// Sends notifications of type T to its subscribers.
template <class T>
class IOVRNotificationObservable {
 public:
  virtual ~IOVRNotificationObservable() = default;
  virtual void SubscribeOnNotification(IOVRNotificationObserver<T>* observer,
                                       T notificationType) = 0;
  virtual void UnsubscribeOnNotification(IOVRNotificationObserver<T>* observer,
                                         T notificationType) = 0;
  virtual void Notify(TObject* sender, T notificationType) = 0;
};

/// The subscribers of one object, per notification type, in subscription order.
template <class T>
class TovObservable : public TObject, public IOVRNotificationObservable<T> {
 public:
  static constexpr const char* StaticClassName = "TovObservable";
  const char* ClassName() const noexcept override { return StaticClassName; }

  /// `owner` (not owned) is the sender of notifications sent without one.
  explicit TovObservable(TObject* owner) noexcept : FOwner(owner) {}

  TObject* Owner() const noexcept { return FOwner; }

  /// Adds the observer to the type's list unless it is there already. Null is ignored.
  void SubscribeOnNotification(IOVRNotificationObserver<T>* observer, T notificationType) override {
    if (!observer) return;
    TList& list = FObservers[notificationType];
    if (list.Subscriptions.contains(observer)) return;
    const uint64_t subscription = FLastSubscription + 1;
    list.Order.emplace(subscription, observer);
    try {
      list.Subscriptions.emplace(observer, subscription);
    } catch (...) {
      list.Order.erase(subscription);
      throw;
    }
    FLastSubscription = subscription;
  }

  /// Removes the observer from the type's list; a type left without observers is dropped.
  void UnsubscribeOnNotification(IOVRNotificationObserver<T>* observer,
                                 T notificationType) override {
    const auto found = FObservers.find(notificationType);
    if (found == FObservers.end()) return;
    TList& list = found->second;
    const auto entry = list.Subscriptions.find(observer);
    if (entry != list.Subscriptions.end()) {
      list.Order.erase(entry->second);
      list.Subscriptions.erase(entry);
    }
    if (list.Order.empty()) FObservers.erase(found);
  }

  /// Calls every observer of the type with `sender`, or the owner when it is null.
  void Notify(TObject* sender, T notificationType) override {
    Notify(sender, notificationType, nullptr);
  }
  /// `Notify` about a sender that an observer may free: `senderLiveness` is
  /// the sender's, and once the sender is gone the observers left hear
  /// nothing, as they would be handed an object that no longer exists.
  /// With `current`, asked after each observer while both live, the observers
  /// left hear nothing once it says no: an observer undid what the
  /// notification tells (moved the child back, say), and the later ones
  /// heard that newer change already.
  void Notify(TObject* sender, T notificationType, TLiveness* senderLiveness,
              const std::function<bool()>& current = nullptr) {
    const auto found = FObservers.find(notificationType);
    if (found == FObservers.end()) return;
    const std::vector<std::pair<uint64_t, IOVRNotificationObserver<T>*>> snapshot(
        found->second.Order.begin(), found->second.Order.end());
    TObject* const from = sender ? sender : FOwner;
    TLivenessGuard alive(FLiveness);
    std::optional<TLivenessGuard> senderAlive;
    if (senderLiveness) senderAlive.emplace(*senderLiveness);
    for (const auto& [subscription, observer] : snapshot) {
      // By subscription, not by address: an observer made meanwhile where a
      // freed one lived has the same address but a later subscription.
      if (!HoldsSubscription(observer, subscription, notificationType)) continue;
      observer->OnNotification(from, notificationType);
      if (!alive.Alive() || (senderAlive && !senderAlive->Alive())) return;
      if (current && !current()) return;
    }
  }

  /// `Notify` with the owner as sender.
  void Notify(T notificationType) { Notify(nullptr, notificationType); }

  /// The observer is subscribed to the type.
  bool IsSubscribed(IOVRNotificationObserver<T>* observer, T notificationType) const {
    const auto found = FObservers.find(notificationType);
    return found != FObservers.end() && found->second.Subscriptions.contains(observer);
  }

 private:
  /// The subscriptions of one type, in order and by observer: thousands of
  /// observers of one object must not make each notification, subscription
  /// or departure search all the others.
  struct TList {
    /// Subscription number to observer: the order in which they are called.
    std::map<uint64_t, IOVRNotificationObserver<T>*> Order;
    /// Observer to its subscription number.
    std::unordered_map<const IOVRNotificationObserver<T>*, uint64_t> Subscriptions;
  };

  bool HoldsSubscription(const IOVRNotificationObserver<T>* observer, uint64_t subscription,
                         T notificationType) const {
    const auto found = FObservers.find(notificationType);
    if (found == FObservers.end()) return false;
    const auto entry = found->second.Subscriptions.find(observer);
    return entry != found->second.Subscriptions.end() && entry->second == subscription;
  }

  TObject* FOwner;
  std::map<T, TList> FObservers;
  /// The number of the latest subscription; each new one takes the next.
  uint64_t FLastSubscription = 0;
  TLiveness FLiveness;
};

}  // namespace ovr
