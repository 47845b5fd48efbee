// Numbered messages (unit OVR.Messaging): how a control talks to its native
// presentation and how input reaches the control.
//
// A message is a record whose first field is a 16-bit number, followed by a
// typed value. The sending end, `TovMessageSender`, hands it to its receiver's
// `Dispatch`, which calls the handler the receiver's class registered for the
// number; nothing is queued, the handler runs inside the send. Queries are
// sent with `SendQuery`, which copies the value the handler wrote back to the
// caller; a plain `SendMessage` never writes to the caller's variable.
//
// Values are read only through their types, never at raw offsets: the value's
// offset in the record is the C++ layout's (2 for a one-byte value, 4 for a
// four-byte one, the value's alignment in general). Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "foundation/types.h"

namespace ovr {

/// A message with a value of type T.
template <class T>
struct TovMessage {
  static_assert(!std::is_array_v<T> && !std::is_reference_v<T>,
                "a message carries a value, not an array or a reference");
  uint16_t MsgID = 0;
  T Value{};

  static TovMessage Create(uint16_t messageId, T value) { return {messageId, std::move(value)}; }
};

/// A message without value: the number alone.
template <>
struct TovMessage<void> {
  uint16_t MsgID = 0;

  static TovMessage Create(uint16_t messageId) { return {messageId}; }
};

/// A message as a receiver's dispatch sees it: the number, the record, and
/// the type of the value (`void` for none), so that a handler reads the value
/// only as the type it was sent with.
struct TovMessageRef {
  uint16_t MsgID;
  void* Record;
  const std::type_info* ValueType;

  template <class T>
  static TovMessageRef Of(TovMessage<T>& message) noexcept {
    return {message.MsgID, &message, &typeid(T)};
  }
};

/// Receives numbered messages. A class with handlers overrides `Dispatch`:
/// it offers the message to its own table (`DispatchMessage`) and, when no
/// entry took it, calls its base class's `Dispatch`, so that a derived class's
/// handler for a number comes before its base's. What nobody handles reaches
/// `DefaultHandler`.
class TovMessageReceiver {
 public:
  virtual ~TovMessageReceiver() = default;
  /// Calls the handler for the message's number, else `DefaultHandler`.
  virtual void Dispatch(TovMessageRef message) { DefaultHandler(message); }
  /// Gets every message that no handler took; ignores it.
  virtual void DefaultHandler(TovMessageRef message) { (void)message; }
};

namespace messaging_detail {

template <class Method>
struct THandlerTraits;
template <class Class, class T>
struct THandlerTraits<void (Class::*)(TovMessage<T>&)> {
  using TReceiver = Class;
  using TValue = T;
};

}  // namespace messaging_detail

/// One entry of a receiver class's handler table: a message number and the
/// method that handles it, which takes `TovMessage<T>&` (it may write
/// `Value` to answer a query).
template <class Receiver>
struct TovMessageHandler {
  uint16_t MsgID;
  const std::type_info* ValueType;
  void (*Call)(Receiver& receiver, void* record);

  /// The entry for `Method` under the number `messageId`.
  template <auto Method>
  static TovMessageHandler On(uint16_t messageId) noexcept {
    using Traits = messaging_detail::THandlerTraits<decltype(Method)>;
    using T = typename Traits::TValue;
    static_assert(std::is_base_of_v<typename Traits::TReceiver, Receiver>,
                  "the handler is not a method of the receiver");
    return {messageId, &typeid(T), [](Receiver& receiver, void* record) {
              (receiver.*Method)(*static_cast<TovMessage<T>*>(record));
            }};
  }
};

/// Offers `message` to the first entry of `table` with its number and its
/// value's type; answers whether one took it. A message whose value has
/// another type than the handler's is left to the caller, as unhandled.
template <class Receiver>
bool DispatchMessage(std::span<const TovMessageHandler<std::type_identity_t<Receiver>>> table,
                     Receiver& receiver, TovMessageRef message) {
  for (const TovMessageHandler<Receiver>& entry : table) {
    if (entry.MsgID != message.MsgID || *entry.ValueType != *message.ValueType) continue;
    entry.Call(receiver, message.Record);
    return true;
  }
  return false;
}

/// The sending end: a settings object that holds its receiver (not owned) and
/// can be muted. Without a receiver nothing is delivered and every query keeps
/// the caller's value, as on a platform without native presentations.
class TovMessageSender : public TovPersistent {
  OVR_PERSISTENT(TovMessageSender)

 public:
  using TovPersistent::TovPersistent;

  /// The receiver; null delivers nothing.
  TovMessageReceiver* Receiver() const noexcept { return FReceiver; }
  void SetReceiver(TovMessageReceiver* receiver) noexcept { FReceiver = receiver; }
  bool HasReceiver() const noexcept { return FReceiver != nullptr; }

  /// Mutes; muting nests, each call needs its own `EnableNotify`.
  virtual void DisableNotify() noexcept;
  /// Undoes one `DisableNotify`; ignored when not muted.
  virtual void EnableNotify() noexcept;
  /// Messages go out: not muted. Every form of sending asks it.
  virtual bool CanNotify() const noexcept;

  /// A message without value.
  void SendMessage(uint16_t messageId);
  /// A message with a copy of `value`; what the handler writes stays in the copy.
  template <class T>
  void SendMessage(uint16_t messageId, const T& value) {
    if (!ReadyToSend()) return;
    TovMessage<T> message{messageId, value};
    FReceiver->Dispatch(TovMessageRef::Of(message));
  }
  /// A query: `value` goes out and comes back as the handler left it; it is
  /// unchanged when nobody handled the message or it was not sent.
  template <class T>
  void SendQuery(uint16_t messageId, T& value) {
    if (!ReadyToSend()) return;
    TovMessage<T> message{messageId, value};
    FReceiver->Dispatch(TovMessageRef::Of(message));
    // Only the caller's variable is touched afterwards: the handler may have
    // freed this sender.
    value = std::move(message.Value);
  }

 private:
  bool ReadyToSend() const noexcept { return FReceiver && CanNotify(); }

  TovMessageReceiver* FReceiver = nullptr;  ///< not owned
  int32_t FCanNotify = 0;                   ///< mute depth: 0 = messages go out
};

}  // namespace ovr
