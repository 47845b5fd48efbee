// Controls: the messages to the presentation and the handling of those that
// come from it, focus, measuring, painting and the operations that fire the
// control's events.
#include <array>
#include <optional>
#include <utility>

#include "graphics/canvas.h"
#include "ui/application.h"
#include "ui/controls.h"

namespace ovr {
namespace {

using TId = TovControlMessage;

/// Runs `body` inside the canvas's paint bracket, which closes also when the
/// body raises; then the body's exception is the one that propagates.
template <class Body>
void InsidePaint(TovCanvas& canvas, Body&& body) {
  canvas.BeginPaint();
  try {
    std::forward<Body>(body)();
  } catch (...) {
    try {
      canvas.EndPaint();
    } catch (...) {
      // The body's exception says more than a failing end of the bracket.
    }
    throw;
  }
  canvas.EndPaint();
}

}  // namespace

std::span<const TovMessageHandler<TovControl>> TovControl::MessageHandlers() {
  // Every message the presentation sends, with the value type it carries.
  static const std::array<TovMessageHandler<TovControl>, 8> handlers = {
      TovMessageHandler<TovControl>::On<&TovControl::HandlePaint>(MessageId(TId::Paint)),
      TovMessageHandler<TovControl>::On<&TovControl::HandleTouch>(MessageId(TId::Touch)),
      TovMessageHandler<TovControl>::On<&TovControl::HandleFocusChanged>(
          MessageId(TId::FocusChanged)),
      TovMessageHandler<TovControl>::On<&TovControl::HandleTap>(MessageId(TId::Tap)),
      TovMessageHandler<TovControl>::On<&TovControl::HandleLongTap>(MessageId(TId::LongTap)),
      TovMessageHandler<TovControl>::On<&TovControl::HandleDoubleTap>(MessageId(TId::DoubleTap)),
      TovMessageHandler<TovControl>::On<&TovControl::HandleZoom>(MessageId(TId::Zoom)),
      TovMessageHandler<TovControl>::On<&TovControl::HandleRotate>(MessageId(TId::Rotate)),
  };
  return handlers;
}

void TovControl::SendMessage(TovControlMessage message) {
  if (FHandle) FHandle->SendMessage(MessageId(message));
}

void TovControl::Dispatch(TovMessageRef message) {
  if (!DispatchMessage<TovControl>(MessageHandlers(), *this, message))
    TovMessageReceiver::Dispatch(message);
}

// Messages from the presentation

void TovControl::HandlePaint(TovMessage<TovCanvas*>& message) {
  TovCanvas* canvas = message.Value;
  if (!canvas) return;
  // The canvas belongs to the presentation: the bracket closes also when a
  // handler freed the control.
  InsidePaint(*canvas, [&] {
    TLivenessGuard alive(FLiveness);
    Paint(canvas);
    if (alive.Alive()) DoPaint(canvas);
  });
}

void TovControl::HandleTouch(TovMessage<TovTouchMessageValue>& message) {
  static const TovTouches kNoTouches;
  bool handled = message.Value.Handled;
  DoTouch(message.Value.Touches ? *message.Value.Touches : kNoTouches, message.Value.Action,
          handled);
  // The record belongs to the presentation, which outlives the call.
  message.Value.Handled = handled;
}

namespace {

// Counts the focus changes the presentations report, so that a climb learns
// that its user code moved the focus on.
uint64_t gFocusChanges = 0;

}  // namespace

void TovControl::HandleFocusChanged(TovMessage<bool>& message) {
  const bool focused = message.Value;
  const uint64_t change = ++gFocusChanges;
  TLivenessGuard alive(FLiveness);
  DoFocusChanged(focused);
  // The enter handler may have freed the control or moved it, or given the
  // focus to another control, whose own climb told the ancestors already.
  if (alive.Alive() && focused && FParent && change == gFocusChanges) ClimbFocus(FParent, this);
}

void TovControl::HandleTap(TovMessage<void>& message) {
  (void)message;
  DoTap();
}

void TovControl::HandleLongTap(TovMessage<TovTouch>& message) {
  DoLongTap(message.Value);
}

void TovControl::HandleDoubleTap(TovMessage<TovTouch>& message) {
  DoDoubleTap(message.Value);
}

void TovControl::HandleZoom(TovMessage<TovZoomInfo>& message) {
  DoZoom(message.Value);
}

void TovControl::HandleRotate(TovMessage<TovRotateInfo>& message) {
  DoRotate(message.Value);
}

// Focus, measuring, painting

void TovControl::SetFocus() {
  SendMessage(TovControlMessage::SetFocus);
}

bool TovControl::ResetFocus() {
  bool answer = false;
  SendQuery(TovControlMessage::ResetFocus, answer);
  return answer;
}

bool TovControl::IsFocused() {
  bool answer = false;
  SendQuery(TovControlMessage::IsFocused, answer);
  return answer;
}

TSizeF TovControl::MeasureSize(TovMeasuringSpecification widthSpec, float width,
                               TovMeasuringSpecification heightSpec, float height) {
  TovMeasureSizeInfo info{widthSpec, width, heightSpec, height, {0, 0}};
  SendQuery(TovControlMessage::MeasureSize, info);
  return info.Size;
}

void TovControl::PaintTo(TovCanvas* canvas) {
  if (!canvas) return;
  InsidePaint(*canvas, [&] { SendMessage(TovControlMessage::PaintTo, canvas); });
}

void TovControl::Invalidate() {
  SendMessage(TovControlMessage::Invalidate);
}

void TovControl::DoAdjustBounds(TRectF& bounds) {
  SendQuery(TovControlMessage::AdjustBounds, bounds);
}

// Operations that fire the events: each handler is copied before it runs,
// so it may free the control.

void TovControl::DoResized() {
  if (FOnResized) FOnResized(this, FSize ? FSize->ToSizeF() : TSizeF{});
}

void TovControl::DoPositionChanged() {
  if (FOnPositionChanged) FOnPositionChanged(this, FPosition ? FPosition->ToPointF() : TPointF{});
}

void TovControl::DoFocusChanged(bool focused) {
  try {
    if (focused)
      DoEnter();
    else
      DoExit();
  } catch (...) {
    HandleApplicationException(this);
  }
}

namespace {

// One step of a focus climb: the ancestor whose hook runs, and whether that
// hook handed the focus on by calling the base. Steps nest when a hook
// starts a climb of its own.
struct TFocusStep {
  const TovControl* Ancestor;
  bool HandedOn;
  TFocusStep* Outer;
};
TFocusStep* gFocusStep = nullptr;

}  // namespace

void TovControl::ClimbFocus(TovControl* ancestor, TovControl* child) {
  // One loop rather than one nested call per level, so that a chain of any
  // depth climbs in bounded stack. A hook that frees the child, or its own
  // control, ends the climb; one that moves its control hands the focus on
  // to the new parent.
  std::optional<TLivenessGuard> childAlive;
  if (child) childAlive.emplace(child->FLiveness);
  // A hook that moves the focus on ends the climb: the new holder's climb
  // told the ancestors, and the old holder must not follow it.
  const uint64_t change = gFocusChanges;
  // A hook that takes the child out from below its control ends the climb
  // there: the ancestors above no longer hold the focus. The walk that asks
  // it is taken only after a hook moved some control.
  uint64_t moves = TreeMoves();
  while (ancestor) {
    TFocusStep step{ancestor, false, gFocusStep};
    {
      struct TStepScope {
        TFocusStep& Step;
        ~TStepScope() { gFocusStep = Step.Outer; }
      } scope{step};
      gFocusStep = &step;
      const TLivenessGuard ancestorAlive(ancestor->FLiveness);
      ancestor->DoChildFocused(child);
      if (!step.HandedOn || !ancestorAlive.Alive() || (childAlive && !childAlive->Alive()) ||
          change != gFocusChanges)
        return;
    }
    if (child && TreeMoves() != moves) {
      moves = TreeMoves();
      if (!ancestor->IsChild(child)) return;
    }
    ancestor = ancestor->FParent;
  }
}

void TovControl::DoChildFocused(TovControl* child) {
  // Inside a climb the base only says that the climb goes on: the loop calls
  // the parent's hook once this one has returned.
  if (gFocusStep && gFocusStep->Ancestor == this && !gFocusStep->HandedOn) {
    gFocusStep->HandedOn = true;
    return;
  }
  ClimbFocus(FParent, child);
}

void TovControl::DoEnter() {
  if (FOnEnter) FOnEnter(this);
}

void TovControl::DoExit() {
  if (FOnExit) FOnExit(this);
}

void TovControl::DoDestroy() {
  if (FOnDestroy) FOnDestroy(this);
}

void TovControl::DoTouch(const TovTouches& touches, TovTouchAction action, bool& handled) {
  if (FOnTouch) FOnTouch(this, touches, action, handled);
}

void TovControl::DoTap() {
  if (FOnTap) FOnTap(this);
}

void TovControl::DoDoubleTap(const TovTouch& touchDown) {
  if (FOnDoubleTap) FOnDoubleTap(this, touchDown);
}

void TovControl::DoLongTap(const TovTouch& touchDown) {
  if (FOnLongTap) FOnLongTap(this, touchDown);
}

void TovControl::DoZoom(const TovZoomInfo& zoomInfo) {
  if (FOnZoom) FOnZoom(this, zoomInfo);
}

void TovControl::DoRotate(const TovRotateInfo& rotateInfo) {
  if (FOnRotate) FOnRotate(this, rotateInfo);
}

void TovControl::DoPaint(TovCanvas* canvas) {
  if (FOnPaint) FOnPaint(this, canvas);
}

}  // namespace ovr
