// Layouts (unit OVR.Layout): controls that arrange their children by flexbox
// rules. A layout owns the container settings (children alignment, padding)
// that the flex manager writes into its Yoga node, and tells the manager and
// its presentation when they change. `TovCustomLayout` is also the base of
// the forms; `TovLayout` publishes the properties that streams and styles set.
//
// A change of either settings object re-translates and lays out at once,
// which runs user code (presentations, resize handlers): the layout goes on
// only while it lives, and walks a copy of its children, skipping those that
// left meanwhile. While the layout cannot realign (creating, loading,
// updating, destroying, invisible) changes are not passed on: its settings
// are translated when it next applies them.
#pragma once

#include "foundation/startup.h"
#include "ui/controls.h"
#include "ui/layout_types.h"

namespace ovr {

class TovCustomLayout : public TovControl, public IOVRFlexContainer, public IOVRContainer {
  OVR_PERSISTENT(TovCustomLayout)

 public:
  using TovControl::Name;
  using TovControl::TovControl;

  /// The control's construction, then the settings objects; `HitTest` off.
  void Construct() override;

  /// The owned children alignment.
  TovChildrenAlignment* AlignmentChildren() const noexcept { return FChildrenAlignment.get(); }
  /// Copies `value`'s settings into the owned object, which reports a real change.
  void SetAlignmentChildren(TovChildrenAlignment* value);
  /// The owned padding.
  TovPadding* Padding() const noexcept { return FPadding.get(); }
  /// Copies `value`'s edges into the owned object, which reports a real change.
  void SetPadding(TovPadding* value);
  /// Streams write the settings only when they differ from their defaults.
  bool IsAlignmentChildrenStored() const;
  bool IsPaddingStored() const;

  // IOVRFlexContainer

  void SetChildrenAlignment(const TovChildrenAlignment* value) override;
  TovChildrenAlignment* GetChildrenAlignment() override { return FChildrenAlignment.get(); }
  void SetPadding(const TovPadding* value) override;
  TovPadding* GetPadding() override { return FPadding.get(); }

 private:
  // Change callbacks of the owned settings.
  void AlignmentChildrenChanged(TObject* sender);
  void PaddingChanged(TObject* sender);

  // Freed last to first: the padding before the children alignment.
  Owned<TovChildrenAlignment> FChildrenAlignment;
  Owned<TovPadding> FPadding;
};

/// The layout control, with its published properties.
class TovLayout : public TovCustomLayout {
  OVR_PERSISTENT(TovLayout)

 public:
  using TovCustomLayout::TovCustomLayout;

  static const TPropInfo PublishedProperties[];
  static const TEventInfo PublishedEvents[];
};

/// Start-up registers `TovLayout` with the class storage, so that streams can
/// name it; shut-down does nothing.
extern const TUnitEntry LayoutUnit;

}  // namespace ovr
