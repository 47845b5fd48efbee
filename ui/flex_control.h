// What the flex manager sees of a control: the settings it turns into Yoga
// styles, the tree it mirrors, and the hooks through which it hands back the
// results of a layout pass.
//
// Controls and the flex manager need each other. The controls include this
// header and implement `IOVRFlexControl`; the manager includes it and never
// the controls' own header, so neither include chain closes a cycle. The
// enumerations that both sides name live here for the same reason.
//
// Every `Flex…` operation answers from the control's own state, with two
// exceptions that reach the native presentation and so may run user code:
// `FlexMeasureSize` and `FlexBounds` (queries) and the five hooks at the end.
// A control has its entry in the manager from its construction until its
// destruction, and the manager treats the entry as the sign that the control
// is alive: after any call that may run user code it checks the entry before
// it touches the control again.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/geometry.h"
#include "foundation/guid.h"
#include "foundation/object.h"
#include "foundation/set.h"
#include "ui/controls_types.h"

namespace ovr {

/// Whether a control is a flex item of its container or placed by anchors.
enum class TovPositionMode : uint8_t { Relative = 0, Absolute = 1 };

/// One side of a control's size.
enum class TovSizeDimension : uint8_t { Width = 0, Height = 1 };
using TovSizeDimensions = TSet<TovSizeDimension>;

/// How a measured side is bounded: not at all, by an upper limit, or exactly.
enum class TovMeasuringSpecification : uint8_t { Unspecified = 0, AtMost = 1, Fixed = 2 };

/// A control as the flex manager lays it out.
class IOVRFlexControl : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{6B0F3C2E-9D41-4E57-A8B2-3C7D15E9F046}");
  static constexpr const char* Name = "IOVRFlexControl";

  // Identity, for the manager's texts and for the Yoga node's data link.

  /// The control itself: its class name and `ToString` go into the texts.
  virtual TObject& FlexObject() noexcept = 0;
  /// The component name (may be empty).
  virtual std::string FlexName() const = 0;

  // Tree

  /// The parent, or null for a root.
  virtual IOVRFlexControl* FlexParent() const noexcept = 0;
  /// The position among the parent's children; 0 without a parent.
  virtual int32_t FlexIndex() const noexcept = 0;
  virtual int32_t FlexChildCount() const noexcept = 0;
  /// The child at `index` (0..FlexChildCount()-1).
  virtual IOVRFlexControl* FlexChild(int32_t index) const = 0;

  // State

  /// Not creating, loading, updating or destroying, and visible.
  virtual bool FlexCanRealign() const = 0;
  /// Inside an update bracket, whose end lays the control's flex tree out.
  virtual bool FlexUpdating() const noexcept = 0;
  virtual bool FlexVisible() const noexcept = 0;
  /// While set, the control takes no part in flex layout and only hears its
  /// current bounds.
  virtual TObject* FlexTagObject() const noexcept = 0;

  // Settings

  virtual TovPositionMode FlexPositionMode() const noexcept = 0;
  /// The margins take part in layout.
  virtual bool FlexAlignWithMargins() const noexcept = 0;
  virtual const TovMargins& FlexMargins() const noexcept = 0;
  virtual const TovControlAlignment& FlexAlignment() const noexcept = 0;
  virtual const TovRelativePosition& FlexRelativePosition() const noexcept = 0;
  virtual const TovConstraints& FlexConstraints() const noexcept = 0;
  /// The size object itself: the manager saves, restores and stores sizes in
  /// it without change reports.
  virtual TovSize& FlexSize() noexcept = 0;
  /// The position object itself: the manager stores positions without change reports.
  virtual TovPosition& FlexPosition() noexcept = 0;
  /// The sides the presentation measures.
  virtual TovSizeDimensions FlexAutosize() const noexcept = 0;

  // Questions to the presentation

  /// The content size the presentation measures for the given bounds;
  /// (0, 0) without a presentation.
  virtual TSizeF FlexMeasureSize(TovMeasuringSpecification widthSpec, float width,
                                 TovMeasuringSpecification heightSpec, float height) = 0;
  /// The control's bounds in its parent, as the presentation adjusts them.
  virtual TRectF FlexBounds() = 0;
  /// Grows with every change of the control's position or size made
  /// outside a pass, so that a pass learns of one made by its call-outs.
  virtual uint32_t FlexBoundsRequests() const noexcept = 0;

  // Hooks of a layout pass, in the order a pass calls them

  /// Tells the presentation the bounds a pass gave the control (left, top,
  /// right, bottom in the parent): after every pass that visits it.
  virtual void FlexSendBounds(const TRectF& bounds) = 0;
  /// The pass changed the control's size.
  virtual void FlexResized() = 0;
  /// The pass changed the control's position.
  virtual void FlexPositionChanged() = 0;
  /// The pass changed the size or position of `child`, a child of this control.
  virtual void FlexChildBoundsChanged(IOVRFlexControl* child) = 0;
  /// Last of a pass, for each control whose size or position it changed.
  virtual void FlexBoundsChanged() = 0;
};

/// A control whose children lie in a content area of their own size: the
/// manager hangs them under a content node of that size.
class IOVRFlexContentProvider : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{E2F6A8D4-2A57-4C74-8ADE-EE7DDC2FDBD6}");
  static constexpr const char* Name = "IOVRFlexContentProvider";
  /// The size of the content area.
  virtual TSizeF GetContentSize() = 0;
};

}  // namespace ovr
