/*
 * Implements the fake flex control. It joins the flex manager once constructed. On the way out it
 * first leaves its parent with realigning turned off, then frees its children last first and
 * leaves the manager. SetParent and SetIndex change the controls' own child vectors and then ask
 * the manager to synchronize its tree, realigning only when the control allows it. Each hook a
 * pass calls appends a line to the shared events list, when one was given, and then runs the
 * test's handler; any answer is taken before the handler, so a handler may free the control.
 * MakeItem and MakeContainer build ready items and containers, and TFlexUnits starts the units the
 * manager needs for one test.
 */
#include "tests/ui/flex_fake_control.h"

#include <algorithm>

#include "foundation/format.h"
#include "foundation/log.h"
#include "foundation/main_queue.h"
#include "foundation/platform.h"
#include "ui/diagnostics.h"

namespace ovr::test {

namespace {

// Short names for the three specifications in MeasureCalls; any other value gives "?".
const char* SpecText(TovMeasuringSpecification spec) {
  switch (spec) {
    case TovMeasuringSpecification::Unspecified:
      return "Unspecified";
    case TovMeasuringSpecification::AtMost:
      return "AtMost";
    case TovMeasuringSpecification::Fixed:
      return "Fixed";
  }
  return "?";
}

}  // namespace

TFakeFlexControl::TFakeFlexControl(std::string name, TFlexEvents* events)
    : FName(std::move(name)), FEvents(events) {
  // The starting size is set without a change report, so the manager hears nothing of it.
  FSize.SetSizeFWithoutChange(50, 50);
}

void TFakeFlexControl::AfterConstruction() {
  TObject::AfterConstruction();
  // The base's step runs first; then the control joins the manager.
  FlexManager().AddControl(this);
}

void TFakeFlexControl::BeforeDestruction() noexcept {
  // Set first: it makes FlexCanRealign false, so SetParent(nullptr) below skips
  // ApplyControlSettings and only synchronizes the tree, without realigning.
  FDestroying = true;
  try {
    // Done only while a manager exists; any raise is swallowed, since this step may not raise.
    if (ExistingFlexManager()) SetParent(nullptr);
  } catch (...) {
  }
}

TFakeFlexControl::~TFakeFlexControl() {
  // The children go last first, each without a parent when it is freed.
  while (!FChildren.empty()) {
    TFakeFlexControl* const child = FChildren.back();
    FChildren.pop_back();
    // With FParent cleared before Free, the child's own BeforeDestruction finds the same null
    // parent and returns at once, never touching this vector, which was already popped.
    child->FParent = nullptr;
    if (TovFlexManager* manager = ExistingFlexManager()) {
      try {
        // The manager hears of the detached child without realigning, and a raise there does not
        // stop the teardown.
        manager->SynchronizeTreeFor(child, false);
      } catch (...) {
      }
    }
    Free(child);
  }
  // The manager is left last, after every child is gone.
  if (TovFlexManager* manager = ExistingFlexManager()) manager->RemoveControl(this);
}

void TFakeFlexControl::SetParent(TFakeFlexControl* parent) {
  if (parent == FParent) return;
  // On detaching, the manager hears of it before the vectors change, while the old parent is still
  // set.
  if (!parent) FlexManager().RemoveFromParent(this);
  if (FParent) {
    auto& siblings = FParent->FChildren;
    // The control must be among its old siblings, as every attach below puts it there.
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
  }
  FParent = parent;
  if (parent) parent->FChildren.push_back(this);
  // Read after the tree changed: a destroying, hidden or non-realigning control skips the settings
  // step.
  const bool canRealign = FlexCanRealign();
  if (canRealign) {
    // The presentation's answers run user code, which may free or move the control.
    const TLivenessGuard alive(FLiveness);
    FlexManager().ApplyControlSettings(this, false);
    // If the handlers freed the control or hung it under another parent, nothing more is done for
    // this move.
    if (!alive.Alive() || FParent != parent) return;
  }
  FlexManager().SynchronizeTreeFor(this, canRealign);
}

void TFakeFlexControl::SetIndex(int32_t index) {
  if (!FParent) return;
  auto& siblings = FParent->FChildren;
  const int32_t current = FlexIndex();
  if (index == current) return;
  // index is an insertion point counted before removal: with A, B, C, D and A at 0, index 3 gives
  // target 2 and B, C, A, D, while index 4 gives B, C, D, A; the clamp sends indexes outside the
  // range to the ends.
  const int32_t target = index > current ? index - 1 : index;
  siblings.erase(siblings.begin() + current);
  siblings.insert(siblings.begin() + std::clamp<int32_t>(target, 0, siblings.size()), this);
  FlexManager().SynchronizeTreeFor(this, true);
}

int32_t TFakeFlexControl::FlexIndex() const noexcept {
  if (!FParent) return 0;
  const auto& siblings = FParent->FChildren;
  return static_cast<int32_t>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

TSizeF TFakeFlexControl::FlexMeasureSize(TovMeasuringSpecification widthSpec, float width,
                                         TovMeasuringSpecification heightSpec, float height) {
  MeasureCalls.push_back(
      Format("%s %g, %s %g", SpecText(widthSpec), width, SpecText(heightSpec), height));
  // The answer is copied before the handler runs, so it stays what was set at the call even if the
  // handler changes Measured or frees the control; a call records lines such as "Fixed 100, AtMost
  // 50".
  const TSizeF measured = Measured;
  if (const auto handler = OnMeasure) handler();
  return measured;
}

TRectF TFakeFlexControl::FlexBounds() {
  if (const auto handler = OnBounds) {
    // The handler may free this control: the answer is taken before.
    const TRectF bounds{FPosition.X(), FPosition.Y(), FPosition.X() + FSize.Width(),
                        FPosition.Y() + FSize.Height()};
    handler();
    return bounds;
  }
  return {FPosition.X(), FPosition.Y(), FPosition.X() + FSize.Width(),
          FPosition.Y() + FSize.Height()};
}

void TFakeFlexControl::Record(const std::string& event) {
  // Without an events list the hook is not recorded in it.
  if (FEvents) FEvents->push_back(event);
}

void TFakeFlexControl::FlexSendBounds(const TRectF& bounds) {
  SentBounds.push_back(bounds);
  Record("Bounds:" + FName);
  if (const auto handler = OnSendBounds) handler();
}

void TFakeFlexControl::FlexResized() {
  Record("Resized:" + FName);
  if (const auto handler = OnResized) handler();
}

void TFakeFlexControl::FlexPositionChanged() {
  Record("Moved:" + FName);
  if (const auto handler = OnPositionChanged) handler();
}

void TFakeFlexControl::FlexChildBoundsChanged(IOVRFlexControl* child) {
  // A child that is not a fake shows as "?", and its handler then gets null.
  auto* const fake = dynamic_cast<TFakeFlexControl*>(child);
  Record("Child:" + FName + "<" + (fake ? fake->FName : "?"));
  if (const auto handler = OnChildBoundsChanged) handler(fake);
}

void TFakeFlexControl::FlexBoundsChanged() {
  Record("BoundsChanged:" + FName);
  if (const auto handler = OnBoundsChanged) handler();
}

Owned<TFakeFlexControl> MakeItem(const std::string& name, float width, float height,
                                 TFlexEvents* events) {
  Owned<TFakeFlexControl> item = Make<TFakeFlexControl>(name, events);
  // Items are relative, unlike a new control's absolute default, so the manager lays them out as
  // flex items.
  item->PositionMode = TovPositionMode::Relative;
  item->SetSize(width, height);
  return item;
}

Owned<TFakeFlexContainer> MakeContainer(const std::string& name, float width, float height,
                                        TovFlexDirection direction, TFlexEvents* events) {
  Owned<TFakeFlexContainer> container = Make<TFakeFlexContainer>(name, events);
  container->SetSize(width, height);
  container->ChildrenAlignment.SetDirection(direction);
  // Applied without realigning, so the container's direction reaches the manager before any pass.
  FlexManager().ApplyControlSettings(container.get(), false);
  return container;
}

namespace {
const TUnitEntry kFlexUnits[] = {MainQueueUnit, PlatformUnit, LogUnit, DiagnosticsUnit,
                                 FlexManagerUnit};
}  // namespace

TFlexUnits::TFlexUnits() : FScope(std::make_unique<TUnitsScope>(kFlexUnits)) {}

TFlexUnits::~TFlexUnits() {
  // The scope is ended first; then the manager unit is started again.
  FScope.reset();
  // Other tests of the program make the manager on first use, as controls do
  // outside a started program: the unit is left as a program finds it.
  FlexManagerUnit.Initialization();
}

void TFlexUnits::Shutdown() {
  // Lets a test shut the units down before this object goes.
  FScope->Shutdown();
}

}  // namespace ovr::test
