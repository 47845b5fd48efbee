// A small control for the flex manager's tests: it keeps the settings the
// manager reads, a parent and owned children, tells the manager about its
// life and its moves as a control does, and records every hook a layout pass
// calls, with a handler per hook so that a test can run user code there.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/liveness.h"
#include "ui/flex_manager.h"
#include "ui/layout_types.h"

namespace ovr::test {

/// What the hooks of all fake controls were called with, in call order:
/// "Bounds:A", "Resized:A", "Moved:A", "Child:P<A", "BoundsChanged:A".
using TFlexEvents = std::vector<std::string>;

class TFakeFlexControl : public TObject, public IOVRFlexControl {
  OVR_CLASS(TFakeFlexControl)

 public:
  /// 50 x 50 at (0, 0), absolute, like a new control; `events` may be null.
  explicit TFakeFlexControl(std::string name, TFlexEvents* events = nullptr);
  ~TFakeFlexControl() override;
  /// Joins the flex manager, as a control's construction does.
  void AfterConstruction() override;
  /// Leaves its parent; then the destructor frees the children, last first,
  /// and leaves the flex manager.
  void BeforeDestruction() noexcept override;
  std::string ToString() const override { return "Fake{" + FName + "}"; }

  // Tree, as a control changes it: the manager hears of every move.

  /// Hangs `child` under this control as the last child; this control owns it.
  template <class T>
  T* Add(Owned<T> child) {
    T* const raw = child.release();
    raw->SetParent(this);
    return raw;
  }
  /// Sets the parent (null: none); the old parent gives up ownership.
  void SetParent(TFakeFlexControl* parent);
  /// Moves the control among its siblings to `index` (an insertion point).
  void SetIndex(int32_t index);
  TFakeFlexControl* Parent() const noexcept { return FParent; }
  const std::vector<TFakeFlexControl*>& Children() const noexcept { return FChildren; }

  // Settings (no change reports: tests ask the manager themselves).

  void SetSize(float width, float height) { FSize.SetSizeFWithoutChange(width, height); }
  void SetPosition(float x, float y) { FPosition.SetPointFWithoutChange(x, y); }
  /// The manager translates the settings and, when it can realign, lays out.
  void Realign() { FlexManager().ApplyControlSettings(this, true); }

  TovMargins Margins;
  TovControlAlignment Alignment;
  TovRelativePosition Anchors;
  TovConstraints Constraints;
  TovPositionMode PositionMode = TovPositionMode::Absolute;
  TovSizeDimensions Autosize;
  bool AlignWithMargins = true;
  bool Visible = true;
  bool CanRealign = true;
  /// Inside an update bracket: passes asked for below it are held back.
  bool Updating = false;
  TObject* TagObject = nullptr;
  /// What `FlexBoundsRequests` answers: a test that moves the control
  /// outside a pass counts it here.
  uint32_t BoundsRequests = 0;
  /// What `FlexMeasureSize` answers.
  TSizeF Measured;
  /// The specifications and sizes `FlexMeasureSize` was asked with.
  std::vector<std::string> MeasureCalls;
  /// The bounds the manager sent, in order.
  std::vector<TRectF> SentBounds;

  // Handlers run after the hook was recorded; a handler may free controls.
  // The questions to the presentation run `OnMeasure` and `OnBounds` first.
  std::function<void()> OnSendBounds, OnResized, OnPositionChanged, OnBoundsChanged;
  std::function<void()> OnMeasure, OnBounds;
  /// How often the manager asked for the parent: the cost of its walks up.
  mutable int64_t ParentQuestions = 0;
  std::function<void(TFakeFlexControl* child)> OnChildBoundsChanged;

  // IOVRFlexControl

  TObject& FlexObject() noexcept override { return *this; }
  std::string FlexName() const override { return FName; }
  IOVRFlexControl* FlexParent() const noexcept override {
    ++ParentQuestions;
    return FParent;
  }
  int32_t FlexIndex() const noexcept override;
  int32_t FlexChildCount() const noexcept override {
    return static_cast<int32_t>(FChildren.size());
  }
  IOVRFlexControl* FlexChild(int32_t index) const override {
    return FChildren.at(static_cast<size_t>(index));
  }
  bool FlexCanRealign() const override { return CanRealign && Visible && !FDestroying; }
  bool FlexUpdating() const noexcept override { return Updating; }
  bool FlexVisible() const noexcept override { return Visible; }
  TObject* FlexTagObject() const noexcept override { return TagObject; }
  TovPositionMode FlexPositionMode() const noexcept override { return PositionMode; }
  bool FlexAlignWithMargins() const noexcept override { return AlignWithMargins; }
  const TovMargins& FlexMargins() const noexcept override { return Margins; }
  const TovControlAlignment& FlexAlignment() const noexcept override { return Alignment; }
  const TovRelativePosition& FlexRelativePosition() const noexcept override { return Anchors; }
  const TovConstraints& FlexConstraints() const noexcept override { return Constraints; }
  TovSize& FlexSize() noexcept override { return FSize; }
  TovPosition& FlexPosition() noexcept override { return FPosition; }
  TovSizeDimensions FlexAutosize() const noexcept override { return Autosize; }
  TSizeF FlexMeasureSize(TovMeasuringSpecification widthSpec, float width,
                         TovMeasuringSpecification heightSpec, float height) override;
  TRectF FlexBounds() override;
  uint32_t FlexBoundsRequests() const noexcept override { return BoundsRequests; }
  void FlexSendBounds(const TRectF& bounds) override;
  void FlexResized() override;
  void FlexPositionChanged() override;
  void FlexChildBoundsChanged(IOVRFlexControl* child) override;
  void FlexBoundsChanged() override;

  const TovSize& CurrentSize() const noexcept { return FSize; }
  const TovPosition& CurrentPosition() const noexcept { return FPosition; }

 private:
  void Record(const std::string& event);

  std::string FName;
  TFlexEvents* FEvents;
  TFakeFlexControl* FParent = nullptr;
  bool FDestroying = false;
  std::vector<TFakeFlexControl*> FChildren;  ///< owned
  TovSize FSize;
  TovPosition FPosition;
  TLiveness FLiveness;
};

/// A flex container: children alignment and padding as a layout has them.
class TFakeFlexContainer : public TFakeFlexControl, public IOVRFlexContainer {
 public:
  using TFakeFlexControl::TFakeFlexControl;

  void SetChildrenAlignment(const TovChildrenAlignment* value) override {
    ChildrenAlignment.Assign(value);
  }
  TovChildrenAlignment* GetChildrenAlignment() override { return &ChildrenAlignment; }
  void SetPadding(const TovPadding* value) override { Padding.Assign(value); }
  TovPadding* GetPadding() override { return &Padding; }

  TovChildrenAlignment ChildrenAlignment;
  TovPadding Padding;
};

/// A flex container whose children lie in a content area of its own size.
class TFakeContentContainer : public TFakeFlexContainer, public IOVRFlexContentProvider {
 public:
  using TFakeFlexContainer::TFakeFlexContainer;

  TSizeF GetContentSize() override {
    ++ContentSizeQuestions;
    return ContentSize;
  }

  TSizeF ContentSize{100, 100};
  int ContentSizeQuestions = 0;
};

/// A relative child of `width` x `height`, as flex items are made in tests.
Owned<TFakeFlexControl> MakeItem(const std::string& name, float width, float height,
                                 TFlexEvents* events = nullptr);
/// A container of `width` x `height` laying out in `direction`.
Owned<TFakeFlexContainer> MakeContainer(const std::string& name, float width, float height,
                                        TovFlexDirection direction, TFlexEvents* events = nullptr);

/// The units the manager needs, started for the life of a test.
class TFlexUnits {
 public:
  TFlexUnits();
  ~TFlexUnits();
  TFlexUnits(const TFlexUnits&) = delete;
  TFlexUnits& operator=(const TFlexUnits&) = delete;
  /// Shuts the units down now.
  void Shutdown();

 private:
  std::unique_ptr<TUnitsScope> FScope;
};

}  // namespace ovr::test
