/*
 * Implements the state value's counter and event order. After every handler, a liveness guard
 * checks that the object still exists, since a handler may free it, and no field is touched
 * otherwise.
 */
#include "foundation/types_state_value.h"

#include "foundation/asserts.h"

namespace ovr {

Owned<TovStateValue> TovStateValue::CreateWithEvent(TovUpdateEvent onEndUpdate) {
  Owned<TovStateValue> state = Make<TovStateValue>();
  state->FOnEndUpdate = onEndUpdate;
  return state;
}

Owned<TovStateValue> TovStateValue::CreateWithCallback(TovUpdateCallback onEndUpdateCallback) {
  Owned<TovStateValue> state = Make<TovStateValue>();
  state->FOnEndUpdateCallback = std::move(onEndUpdateCallback);
  return state;
}

TovStateValue::~TovStateValue() {
  TovAssert::IsFalse(IsUpdating(), SStateValueStillUpdating);
}

void TovStateValue::BeginUpdate() {
  TLivenessGuard alive(FLiveness);
  DoChange(TovChangeKind::BeginUpdate);
  if (!alive.Alive()) return;
  // Only the 0 → 1 step fires the begin events: Begin, Begin, End, End fires OnBeginUpdate once at
  // the first call and OnEndUpdate once at the last.
  if (++FUpdatingCount == 1) DoBeginUpdate();
}

void TovStateValue::EndUpdate() {
  if (!IsUpdating()) return;
  TLivenessGuard alive(FLiveness);
  DoChange(TovChangeKind::EndUpdate);
  // The handler may have ended the batch itself.
  if (!alive.Alive() || !IsUpdating()) return;
  if (--FUpdatingCount == 0) DoEndUpdate();
}

void TovStateValue::DoChange(TovChangeKind kind) {
  FOnChange(kind);
}

void TovStateValue::DoBeginUpdate() {
  TLivenessGuard alive(FLiveness);
  FOnBeginUpdate();
  if (!alive.Alive() || !FOnBeginUpdateCallback) return;
  // A copy: the callback may replace itself.
  const TovUpdateCallback callback = FOnBeginUpdateCallback;
  callback();
}

void TovStateValue::DoEndUpdate() {
  TLivenessGuard alive(FLiveness);
  FOnEndUpdate();
  if (!alive.Alive() || !FOnEndUpdateCallback) return;
  // Copied so that a callback that replaces or clears itself still runs to its end.
  const TovUpdateCallback callback = FOnEndUpdateCallback;
  callback();
}

}  // namespace ovr
