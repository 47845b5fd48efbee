// The state value (unit OVR.Types.StateValue): a nestable update counter with
// events, the batching behind every settings object's BeginUpdate/EndUpdate.
//
// `OnChange` fires on every `BeginUpdate` and every effective `EndUpdate` and
// sees the counter before it moves; `OnBeginUpdate` fires when the counter
// leaves 0 and `OnEndUpdate` when it returns there, each followed by its
// callback. An `EndUpdate` without a `BeginUpdate` does nothing at all.
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/delegate.h"
#include "foundation/liveness.h"
#include "foundation/object.h"

namespace ovr {

class TovStateValue : public TObject {
  OVR_CLASS(TovStateValue)

 public:
  enum class TovChangeKind : uint8_t { BeginUpdate = 0, EndUpdate = 1 };
  using TovChangeEvent = TDelegate<void(TovChangeKind kind)>;
  using TovUpdateEvent = TDelegate<void()>;
  /// A closure, held by value: it may keep what it captured alive.
  using TovUpdateCallback = std::function<void()>;

  /// A state value without events.
  TovStateValue() = default;
  /// A state value whose end-update event is `onEndUpdate`.
  static Owned<TovStateValue> CreateWithEvent(TovUpdateEvent onEndUpdate);
  /// A state value whose end-update callback is `onEndUpdateCallback`.
  static Owned<TovStateValue> CreateWithCallback(TovUpdateCallback onEndUpdateCallback);
  /// Freeing a state value that is still updating is allowed and silent.
  ~TovStateValue() override;

  void BeginUpdate();
  void EndUpdate();
  bool IsUpdating() const noexcept { return FUpdatingCount > 0; }

  const TovChangeEvent& OnChange() const noexcept { return FOnChange; }
  void SetOnChange(TovChangeEvent event) noexcept { FOnChange = event; }
  const TovUpdateEvent& OnEndUpdate() const noexcept { return FOnEndUpdate; }
  void SetOnEndUpdate(TovUpdateEvent event) noexcept { FOnEndUpdate = event; }
  const TovUpdateCallback& OnEndUpdateCallback() const noexcept { return FOnEndUpdateCallback; }
  void SetOnEndUpdateCallback(TovUpdateCallback callback) {
    FOnEndUpdateCallback = std::move(callback);
  }
  const TovUpdateEvent& OnBeginUpdate() const noexcept { return FOnBeginUpdate; }
  void SetOnBeginUpdate(TovUpdateEvent event) noexcept { FOnBeginUpdate = event; }
  const TovUpdateCallback& OnBeginUpdateCallback() const noexcept { return FOnBeginUpdateCallback; }
  void SetOnBeginUpdateCallback(TovUpdateCallback callback) {
    FOnBeginUpdateCallback = std::move(callback);
  }

 protected:
  /// Fires `OnChange`.
  virtual void DoChange(TovChangeKind kind);
  /// Fires `OnBeginUpdate`, then its callback.
  virtual void DoBeginUpdate();
  /// Fires `OnEndUpdate`, then its callback.
  virtual void DoEndUpdate();

 private:
  int32_t FUpdatingCount = 0;
  TovChangeEvent FOnChange;
  TovUpdateEvent FOnEndUpdate;
  TovUpdateCallback FOnEndUpdateCallback;
  TovUpdateEvent FOnBeginUpdate;
  TovUpdateCallback FOnBeginUpdateCallback;
  TLiveness FLiveness;
};

}  // namespace ovr
