// Controls: geometry, the property setters with the messages they send, the
// change callbacks of the settings objects, the stored tests and the saved
// size that streams carry.
#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "foundation/component_streaming.h"
#include "foundation/numbers.h"
#include "ui/controls.h"
#include "ui/flex_manager.h"

namespace ovr {

std::string TovControl::GetPresentationClassName() const {
  return ClassName();
}

TSizeF TovControl::GetDefaultSize() const {
  return {50, 50};
}

TPointF TovControl::GetContentOffset() const {
  return {0, 0};
}

// Geometry

TRectF TovControl::Bounds() {
  const TPointF position = FPosition ? FPosition->ToPointF() : TPointF{};
  const TSizeF size = FSize ? FSize->ToSizeF() : TSizeF{};
  TRectF bounds{position.X, position.Y, position.X + size.cx, position.Y + size.cy};
  DoAdjustBounds(bounds);
  return bounds;
}

void TovControl::SetBounds(const TRectF& bounds) {
  const bool moves =
      !SameSingle(FPosition->X(), bounds.Left) || !SameSingle(FPosition->Y(), bounds.Top);
  const bool resizes = !SameRelative(FSize->Width(), bounds.Width()) ||
                       !SameRelative(FSize->Height(), bounds.Height());
  if (!moves && !resizes) return;
  // Each handler may free the control: it goes on only while it is alive.
  // One that moves or resizes it has made a newer request, which did its
  // own steps: this one's size must not overwrite it.
  const uint32_t request = ++FBoundsRequests;
  TLivenessGuard alive(FLiveness);
  const auto current = [&] { return alive.Alive() && request == FBoundsRequests; };
  if (moves) {
    FPosition->SetPointFWithoutChange(bounds.Left, bounds.Top);
    DoPositionChanged();
    if (!current()) return;
  }
  if (resizes) {
    FSize->SetSizeFWithoutChange(bounds.Width(), bounds.Height());
    DoResized();
    if (!current()) return;
  }
  if (FPositionMode == TovPositionMode::Absolute && !IsLoading()) {
    UpdateRelativePosition();
    if (!current()) return;
  }
  RequestRealign();
}

TRectF TovControl::LocalBounds() {
  const TRectF bounds = Bounds();
  return {0, 0, bounds.Width(), bounds.Height()};
}

float TovControl::Width() {
  return Bounds().Width();
}

void TovControl::SetWidth(float value) {
  FSize->SetWidth(value);
}

float TovControl::Height() {
  return Bounds().Height();
}

void TovControl::SetHeight(float value) {
  FSize->SetHeight(value);
}

bool TovControl::HitTestPoint(const TPointF& localPoint) {
  const TRectF bounds = LocalBounds();
  return localPoint.X >= 0 && localPoint.Y >= 0 && localPoint.X < bounds.Width() &&
         localPoint.Y < bounds.Height();
}

TovControl* TovControl::ControlAtPoint(const TPointF& localPoint, bool ignoreStored) {
  (void)ignoreStored;
  // Depth first over an explicit stack, so that a chain of any depth is
  // searched in bounded stack. The last child lies on top. Hit tests ask the
  // presentations, which may change the lists: only children still in them
  // are asked, and a control that went gives up its search, as does then
  // each level above it that went too.
  struct TLevel {
    TLevel(TovControl& control, const TPointF& point)
        : Control(&control), Alive(control.FLiveness), Point(point) {}
    TovControl* Control;
    TLivenessGuard Alive;
    TPointF Point;
    TPointF Offset;
    std::vector<TovControl*> Children;
    size_t Next = 0;
  };
  // A deque keeps each level, and the guard in it, where it was made; the
  // levels go innermost first, as guards must (user code may have moved a
  // control below itself, so that two levels watch it).
  struct TLevels : std::deque<TLevel> {
    ~TLevels() {
      while (!empty()) pop_back();
    }
  } stack;
  const auto enter = [&](TovControl& control, const TPointF& point) {
    TLevel& level = stack.emplace_back(control, point);
    level.Offset = control.GetContentOffset();
    level.Children = control.FControls;
    level.Next = level.Children.size();
  };
  const auto giveUp = [&] {
    do stack.pop_back();
    while (!stack.empty() && !stack.back().Alive.Alive());
  };
  // A hit test may also take a level out of the one below it: that level
  // and those above it left the searched tree, and their search ends. The
  // walk that asks is taken only after a hit test moved some control.
  uint64_t moves = TreeMoves();
  const auto leftTheTree = [&] {
    if (TreeMoves() == moves) return false;
    moves = TreeMoves();
    size_t kept = 0;
    while (kept < stack.size() && stack[kept].Alive.Alive() &&
           (kept == 0 || stack[kept].Control->FParent == stack[kept - 1].Control))
      ++kept;
    if (kept == stack.size()) return false;
    while (stack.size() > kept) stack.pop_back();
    return true;
  };
  enter(*this, localPoint);
  while (!stack.empty()) {
    TLevel& level = stack.back();
    TovControl* const control = level.Control;
    if (level.Next == 0) {
      const bool hit = control->HitTestPoint(level.Point);
      if (leftTheTree()) continue;
      if (hit && level.Alive.Alive()) return control;
      giveUp();
      continue;
    }
    const size_t i = --level.Next;
    TovControl* const child = level.Children[i];
    // One still in its place needs no search: a search for each child of a
    // wide list would make every miss cost the square of its width.
    const auto& children = control->FControls;
    if ((i >= children.size() || children[i] != child) &&
        std::find(children.begin(), children.end(), child) == children.end())
      continue;
    if (!child->FVisible) continue;
    const TPointF position = child->FPosition->ToPointF();
    const TPointF inner{level.Point.X - position.X - level.Offset.X,
                        level.Point.Y - position.Y - level.Offset.Y};
    // The child's hit test may free the child alone, or move it elsewhere.
    bool descend = false, gone = false;
    {
      const TLivenessGuard childAlive(child->FLiveness);
      const bool hit = child->HitTestPoint(inner);
      gone = !level.Alive.Alive();
      descend = !gone && hit && childAlive.Alive() && child->FParent == control;
    }
    // Levels change only once the child's guard has ended: guards end
    // innermost first.
    if (gone) {
      giveUp();
      leftTheTree();
    } else if (!leftTheTree() && descend) {
      enter(*child, inner);
    }
  }
  return nullptr;
}

TPointF TovControl::LocalToForm(const TPointF& localPoint) const {
  TPointF result{localPoint.X + FPosition->X(), localPoint.Y + FPosition->Y()};
  for (const TovControl* parent = FParent; parent; parent = parent->FParent) {
    const TPointF offset = parent->GetContentOffset();
    result.X += parent->FPosition->X() + offset.X;
    result.Y += parent->FPosition->Y() + offset.Y;
  }
  return result;
}

TRectF TovControl::GetFormBounds() {
  // The bounds query runs user code, which may move the control: its place
  // is read after the answer. A control freed meanwhile keeps the place it
  // had.
  TPointF position = GetFormPosition();
  TLivenessGuard alive(FLiveness);
  const TRectF bounds = Bounds();
  if (alive.Alive()) position = GetFormPosition();
  return {position.X, position.Y, position.X + bounds.Width(), position.Y + bounds.Height()};
}

// Setters

void TovControl::SetAutosize(TovSizeDimensions value) {
  if (value == FAutosize) return;
  FAutosize = value;
  RequestRealign();
}

void TovControl::SetPositionMode(TovPositionMode value) {
  if (value == FPositionMode) return;
  FPositionMode = value;
  RequestRealign();
}

void TovControl::SetAlignment(TovControlAlignment* value) {
  FAlignment->Assign(value);
}

void TovControl::SetPosition(TovPosition* value) {
  FPosition->Assign(value);
}

void TovControl::SetRelativePosition(TovRelativePosition* value) {
  FRelativePosition->Assign(value);
}

void TovControl::SetSize(TovSize* value) {
  FSize->Assign(value);
}

void TovControl::SetConstraints(TovConstraints* value) {
  FConstraints->Assign(value);
}

void TovControl::SetMargins(TovMargins* value) {
  FMargins->Assign(value);
}

void TovControl::SetAlignWithMargins(bool value) {
  if (value == FAlignWithMargins) return;
  FAlignWithMargins = value;
  // The margins' own change callback realigns.
  FMargins->Changed();
}

void TovControl::SetClipChildren(bool value) {
  if (value == FClipChildren) return;
  FClipChildren = value;
  if (!IsLoading() && !FIsCreating) SendMessage(TovControlMessage::ClipChildren, value);
}

std::string TovControl::StyleName() const {
  return FStyleLink ? FStyleLink->Name() : std::string();
}

void TovControl::SetStyleName(const std::string& value) {
  FStyleLink->SetName(value);
}

void TovControl::SetGestureKinds(TovGestureKinds value) {
  if (value == FGestureKinds) return;
  FGestureKinds = value;
  SendMessage(TovControlMessage::GestureKinds, TovGestureKindsValue::Of(value));
}

void TovControl::SetOpacity(float value) {
  // NaN is no opacity: the comparison below would take it for a change.
  if (std::isnan(value)) return;
  value = std::clamp(value, 0.0f, 1.0f);
  if (SameSingle(value, FOpacity)) return;
  FOpacity = value;
  TLivenessGuard alive(FLiveness);
  if (!FIsCreating && !IsLoading()) SendMessage(TovControlMessage::Opacity, FOpacity);
  if (alive.Alive()) Invalidate();
}

std::string TovControl::BackgroundName() const {
  return FBackgroundLink ? FBackgroundLink->Name() : std::string();
}

void TovControl::SetBackgroundName(const std::string& value) {
  FBackgroundLink->SetName(value);
}

void TovControl::SetEnabled(bool value) {
  if (value == FEnabled) return;
  FEnabled = value;
  if (!IsLoading() && !FIsCreating) SendMessage(TovControlMessage::Enabled, value);
}

bool TovControl::AbsoluteEnabled() const noexcept {
  for (const TovControl* control = this; control; control = control->FParent)
    if (!control->FEnabled) return false;
  return true;
}

void TovControl::SetVisible(bool value) {
  if (value == FVisible) return;
  FVisible = value;
  // Layout passes run user code: each step goes on only while the control lives.
  // A handler that reversed the request meanwhile told the presentation
  // itself, after this call began: the older state must not follow it.
  TLivenessGuard alive(FLiveness);
  if (value) {
    RequestRealign();
    if (alive.Alive() && FVisible) SendMessage(TovControlMessage::Shown);
    return;
  }
  // An invisible control leaves the flow of its parent.
  FlexManager().ApplyControlSettings(this, false);
  if (!alive.Alive() || FVisible) return;
  if (FParent) {
    FParent->RequestRealign();
    if (!alive.Alive() || FVisible) return;
  }
  SendMessage(TovControlMessage::Hidden);
}

void TovControl::SetHitTest(bool value) {
  if (value == FHitTest) return;
  FHitTest = value;
  if (!IsLoading() && !FIsCreating) SendMessage(TovControlMessage::HitTest, value);
}

void TovControl::SetOnPaint(TovPaintEvent value) {
  if (value == FOnPaint) return;
  FOnPaint = value;
  SendMessage(TovControlMessage::PaintEventChanged);
}

// Stored tests

bool TovControl::IsAlignmentStored() const {
  return !FAlignment->AreDefaultValues();
}

bool TovControl::IsPositionStored() const {
  return !FPosition->AreDefaultValues();
}

bool TovControl::IsConstraintsStored() const {
  return !FConstraints->AreDefaultValues();
}

bool TovControl::IsMarginsStored() const {
  return !FMargins->AreDefaultValues();
}

bool TovControl::IsOpacityStored() const noexcept {
  return !SameSingle(FOpacity, 1);
}

// The saved size travels as two values of its own.

void TovControl::DefineProperties(TFiler& filer) {
  TComponent::DefineProperties(filer);
  filer.DefineProperty(
      "SavedSizeWidth", [this](TReader& reader) { ReadSavedWidth(reader); },
      [this](TWriter& writer) { writer.WriteSingle(FSize->SavedSize().cx); }, true);
  filer.DefineProperty(
      "SavedSizeHeight", [this](TReader& reader) { ReadSavedHeight(reader); },
      [this](TWriter& writer) { writer.WriteSingle(FSize->SavedSize().cy); }, true);
}

void TovControl::ReadSavedWidth(TReader& reader) {
  FSize->SetWidthWithoutChange(reader.ReadSingle());
  FSize->StoreWidth();
}

void TovControl::ReadSavedHeight(TReader& reader) {
  FSize->SetHeightWithoutChange(reader.ReadSingle());
  FSize->StoreHeight();
}

// Change callbacks of the settings objects

void TovControl::PositionChanged(TObject* sender) {
  (void)sender;
  BoundsSettingChanged(&TovControl::DoPositionChanged);
}

void TovControl::RelativePositionChanged(TObject* sender) {
  (void)sender;
  if (FPositionMode == TovPositionMode::Absolute) RequestRealign();
}

void TovControl::SizeChanged(TObject* sender) {
  (void)sender;
  BoundsSettingChanged(&TovControl::DoResized);
}

void TovControl::BoundsSettingChanged(void (TovControl::*hook)()) {
  ++FBoundsRequests;
  TLivenessGuard alive(FLiveness);
  if (FPositionMode == TovPositionMode::Absolute && !IsLoading()) UpdateRelativePosition();
  if (!alive.Alive()) return;
  RequestRealign();
  if (alive.Alive()) (this->*hook)();
}

void TovControl::LayoutSettingChanged(TObject* sender) {
  (void)sender;
  RequestRealign();
}

void TovControl::UpdateRelativePosition() {
  if (FPositionMode != TovPositionMode::Absolute || !FRelativePosition || !FPosition || !FSize)
    return;
  using TValue = TovRelativePosition::TovValueType;
  const TovRelativePosition::TovValueTypes defined = FRelativePosition->DefinedValues();
  // The parent's size is asked of its presentation, which runs user code:
  // asked before the batch begins.
  TSizeF parentSize;
  if (FParent && (defined.Contains(TValue::Right) || defined.Contains(TValue::Bottom))) {
    TLivenessGuard alive(FLiveness);
    const TRectF bounds = FParent->Bounds();
    if (!alive.Alive() || !FParent) return;
    parentSize = {bounds.Width(), bounds.Height()};
  }
  const bool hasParent = FParent != nullptr;
  const TPointF position = FPosition->ToPointF();
  const TSizeF size = FSize->ToSizeF();
  BatchUpdate(*FRelativePosition, [&] {
    if (defined.Contains(TValue::Left)) FRelativePosition->SetLeft(position.X);
    if (defined.Contains(TValue::Top)) FRelativePosition->SetTop(position.Y);
    if (!hasParent) return;
    if (defined.Contains(TValue::Right))
      FRelativePosition->SetRight(parentSize.cx - (position.X + size.cx));
    if (defined.Contains(TValue::Bottom))
      FRelativePosition->SetBottom(parentSize.cy - (position.Y + size.cy));
  });
}

}  // namespace ovr
