#include "ui/layout.h"

#include <algorithm>
#include <vector>

#include "ui/class_storage.h"
#include "ui/controls_published.h"
#include "ui/flex_manager.h"

namespace ovr {

constinit const TClassInfo TovCustomLayout::StaticClassInfo =
    DescribeClass<TovCustomLayout, TovControl>("OVR.Layout");

void TovCustomLayout::Construct() {
  TovControl::Construct();
  FChildrenAlignment = Make<TovChildrenAlignment>(
      this, TNotifyEvent::Bind<&TovCustomLayout::AlignmentChildrenChanged>(this));
  FPadding = Make<TovPadding>(this, TNotifyEvent::Bind<&TovCustomLayout::PaddingChanged>(this));
  SetHitTest(false);
}

void TovCustomLayout::SetAlignmentChildren(TovChildrenAlignment* value) {
  FChildrenAlignment->Assign(value);
}

void TovCustomLayout::SetPadding(TovPadding* value) {
  FPadding->Assign(value);
}

void TovCustomLayout::SetChildrenAlignment(const TovChildrenAlignment* value) {
  FChildrenAlignment->Assign(value);
}

void TovCustomLayout::SetPadding(const TovPadding* value) {
  FPadding->Assign(value);
}

bool TovCustomLayout::IsAlignmentChildrenStored() const {
  return !FChildrenAlignment->AreDefaultValues();
}

bool TovCustomLayout::IsPaddingStored() const {
  return !FPadding->AreDefaultValues();
}

void TovCustomLayout::PaddingChanged(TObject* sender) {
  (void)sender;
  if (!CanRealign()) return;
  TLivenessGuard alive(FLiveness);
  FlexManager().ApplyControlSettings(this, true);
  // The pass ran handlers, which may have freed the layout.
  if (alive.Alive()) SendMessage(TovControlMessage::Padding, FPadding.get());
}

void TovCustomLayout::AlignmentChildrenChanged(TObject* sender) {
  (void)sender;
  if (!CanRealign()) return;
  TLivenessGuard alive(FLiveness);
  TovFlexManager& manager = FlexManager();
  // Whether a child's sides are fixed depends on the container's direction
  // and item alignment, so each child is translated again, and only then is
  // the tree laid out: a pass in between would report the sizes of the old
  // translation. Asking a presentation runs user code, which may free or
  // move children: the walk goes over a copy and skips a child that is no
  // longer in the list (a freed child leaves it first, so one still in it is
  // alive).
  manager.ApplyControlSettings(this, false);
  if (!alive.Alive()) return;
  const std::vector<TovControl*> children = Controls();
  for (size_t i = 0; i < children.size(); ++i) {
    TovControl* const child = children[i];
    const std::vector<TovControl*>& current = Controls();
    const bool stillChild = (i < current.size() && current[i] == child) ||
                            std::find(current.begin(), current.end(), child) != current.end();
    if (!stillChild) continue;
    manager.ApplyControlSettings(child, false);
    if (!alive.Alive()) return;
  }
  // Inside a bracket above the layout, the bracket's end lays the tree out.
  if (CanRealign()) manager.RecalculateLayoutAfterChange(this);
  if (!alive.Alive()) return;
  SendMessage(TovControlMessage::ChildrenAlignment, FChildrenAlignment.get());
}

// The layout control

constinit const TPropInfo TovLayout::PublishedProperties[] = {
    Published<&TovCustomLayout::AlignmentChildren, &TovCustomLayout::SetAlignmentChildren,
              &TovCustomLayout::IsAlignmentChildrenStored>("AlignmentChildren"),
    // The property's setter, not the flex container's.
    Published<&TovCustomLayout::Padding,
              static_cast<void (TovCustomLayout::*)(TovPadding*)>(&TovCustomLayout::SetPadding),
              &TovCustomLayout::IsPaddingStored>("Padding"),
    control_published::Alignment,
    control_published::AlignWithMargins,
    control_published::BackgroundName,
    control_published::Enabled,
    control_published::Locked,
    control_published::LookupName,
    control_published::PositionMode,
    control_published::Position,
    control_published::RelativePosition,
    control_published::Size,
    control_published::Constraints,
    control_published::Margins,
    control_published::GestureKinds,
    // A layout lets touches through by default.
    Published<&TovControl::HitTest, &TovControl::SetHitTest>("HitTest", 0),
    control_published::Opacity,
    control_published::Visible,
};

constinit const TEventInfo TovLayout::PublishedEvents[] = {
    control_published::OnDestroy,
    control_published::OnResized,
    control_published::OnLongTap,
    control_published::OnZoom,
    control_published::OnPositionChanged,
    control_published::OnTouch,
    control_published::OnTap,
};

constinit const TClassInfo TovLayout::StaticClassInfo = DescribeClass<TovLayout, TovCustomLayout>(
    "OVR.Layout", TovLayout::PublishedProperties, TovLayout::PublishedEvents);

namespace {

void RegisterLayout() {
  TovClassStorage::RegisterClass(TovLayout::StaticClassInfo);
}

}  // namespace

const TUnitEntry LayoutUnit = {"OVR.Layout", RegisterLayout, nullptr};

}  // namespace ovr
