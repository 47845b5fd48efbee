// The publish/subscribe message manager: typed messages delivered, at once
// and on the caller's thread, to every subscriber of their exact type.
//
// Subscriptions are RAII tokens. Delivery works on a snapshot of the
// subscribers, so a listener may subscribe or unsubscribe itself or others
// while a message is delivered: one unsubscribed before its turn is not
// called, one subscribed meanwhile receives the next message, not this one.
// Main thread only; no lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <typeinfo>

#include "foundation/liveness.h"
#include "foundation/object.h"
#include "foundation/startup.h"

namespace ovr {

namespace messaging_detail {
struct TState;
using TErasedListener = std::function<void(TObject* sender, const void* message)>;
}  // namespace messaging_detail

/// One subscription; unsubscribes when destroyed. Safe to destroy after its
/// manager is gone.
class TMessageSubscription {
 public:
  TMessageSubscription() = default;
  TMessageSubscription(TMessageSubscription&& other) noexcept;
  TMessageSubscription& operator=(TMessageSubscription&& other) noexcept;
  ~TMessageSubscription();

  /// Ends the subscription; a second call does nothing.
  void Unsubscribe() noexcept;
  /// The listener still receives messages.
  bool IsSubscribed() const noexcept;

 private:
  friend class TMessageManager;
  TMessageSubscription(std::weak_ptr<messaging_detail::TState> state, const std::type_info* type,
                       uint64_t id)
      : FState(std::move(state)), FType(type), FId(id) {}
  std::weak_ptr<messaging_detail::TState> FState;
  const std::type_info* FType = nullptr;
  uint64_t FId = 0;
};

class TMessageManager {
 public:
  template <class Message>
  using TListener = std::function<void(TObject* sender, const Message& message)>;

  TMessageManager();
  ~TMessageManager();
  TMessageManager(const TMessageManager&) = delete;
  TMessageManager& operator=(const TMessageManager&) = delete;

  /// Calls `listener` for every later message of type `Message` until the
  /// token ends. A null listener gives an empty token.
  template <class Message>
  [[nodiscard]] TMessageSubscription Subscribe(TListener<Message> listener) {
    if (!listener) return {};
    return SubscribeErased(typeid(Message),
                           [listener = std::move(listener)](TObject* sender, const void* message) {
                             listener(sender, *static_cast<const Message*>(message));
                           });
  }

  /// Delivers `message` to the subscribers of its type, in order of
  /// subscription. An exception of a listener propagates; the listeners after
  /// it are not called.
  template <class Message>
  void Send(TObject* sender, const Message& message) {
    SendErased(typeid(Message), sender, &message, nullptr, nullptr);
  }
  /// `Send` for a message about an object that a listener may free: once
  /// `about` says it is gone, the listeners left are not called, as they
  /// would be handed an object that no longer exists.
  template <class Message>
  void Send(TObject* sender, const Message& message, const TLivenessGuard& about) {
    SendErased(typeid(Message), sender, &message, &about, nullptr);
  }
  /// The same for a message that a listener may also overtake (a form shown
  /// that a listener hides again): once `current` says no, while `about` is
  /// alive, the listeners left are not called, as they would be told of a
  /// state that a newer message has told them of already.
  template <class Message>
  void Send(TObject* sender, const Message& message, const TLivenessGuard& about,
            const std::function<bool()>& current) {
    SendErased(typeid(Message), sender, &message, &about, &current);
  }

  /// The number of subscriptions to `Message`.
  template <class Message>
  size_t SubscriberCount() const {
    return SubscriberCountErased(typeid(Message));
  }

  /// The process's manager, made on first use; freed by `MessageManagerUnit`'s
  /// shut-down, after which the next use makes a new, empty one.
  static TMessageManager& DefaultManager();

 private:
  TMessageSubscription SubscribeErased(const std::type_info& type,
                                       messaging_detail::TErasedListener listener);
  void SendErased(const std::type_info& type, TObject* sender, const void* message,
                  const TLivenessGuard* about, const std::function<bool()>* current);
  size_t SubscriberCountErased(const std::type_info& type) const;

  std::shared_ptr<messaging_detail::TState> FState;
};

/// Shut-down frees the default manager and with it every listener.
extern const TUnitEntry MessageManagerUnit;

}  // namespace ovr
