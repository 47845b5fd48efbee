// The Yoga node wrapper (unit Facebook.Yoga): an object that owns one Yoga
// node, mirrors the parent-child links in the object world, and gives the
// node's style and layout through Yoga's own C types.
//
// Yoga aborts the whole process on several misuses (marking a node without a
// measure function dirty, resetting a node that is in a tree, inserting a
// child that has an owner, adding a child to a node with a measure function)
// and has undefined behaviour for an index past the end or an edge or
// enumeration value it does not know. The wrapper checks each of these before
// any Yoga call and raises instead, and refuses to make a node its own
// ancestor, which Yoga would follow without end. Layout itself aborts where a
// size becomes NaN: the wrapper takes an aspect ratio of 0 or infinity as
// none, an infinite space as unbounded, and refuses a layout in which a margin
// in percent may be a percent of a width Yoga does not know. As long as the tree is
// changed only through the wrapper, a node's children are Yoga's children of
// its node, in the same order. One thread (the main thread) uses a tree.
//
// A layout calls out to user code: the measure functions. A measure function
// may not change a tree: while a layout runs on its thread, the wrapper
// refuses every change of a node's place, children or style, and a nested
// layout, with EYogaLayoutRunning (`SYogaChangeInLayout`), because Yoga walks
// its children lists and styles across those calls. A node freed meanwhile
// leaves the wrapper's tree at once and Yoga's when the layout ends, so
// that Yoga never reads a freed node. Yoga's layout recurses once per level:
// a tree deeper than `kYGMaxLayoutDepth` is refused before it starts.
#pragma once

#include <yoga/Yoga.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/geometry.h"
#include "foundation/object.h"

namespace ovr {

/// "Failed to allocate native memory": Yoga gave no node.
inline constexpr const char* SYogaNodeNotAllocated = "Failed to allocate native memory";
/// A child that already has a parent.
inline constexpr const char* SYogaChildHasParent =
    "Child already has a parent, it must be removed first.";
/// A child that is the node itself or one of its ancestors.
inline constexpr const char* SYogaChildIsAncestor =
    "Child is the node itself or one of its ancestors.";
/// A child for a node whose size a measure function gives.
inline constexpr const char* SYogaNodeMeasured =
    "Cannot add child: nodes with measure functions cannot have children.";
/// `Reset` of a node that has a parent or children.
inline constexpr const char* SYogaResetInTree =
    "Cannot reset a node that has a parent or children.";
/// A layout with a margin in percent of a width that Yoga may not know.
inline constexpr const char* SYogaPercentMarginUnknownWidth =
    "Cannot calculate layout: a margin in percent needs the width it is a percent of.";

/// A change of a tree, or a layout, asked for while a layout runs on the same
/// thread (from a measure function).
inline constexpr const char* SYogaChangeInLayout =
    "Cannot change the tree: a layout is being calculated.";
/// A layout or print of a tree deeper than `kYGMaxLayoutDepth`: the limit.
inline constexpr const char* SYogaTreeTooDeep =
    "Cannot calculate layout: the tree is deeper than %d levels.";

/// Raised for a change or a layout while a layout runs on the thread.
OVR_DECLARE_EXCEPTION(EYogaLayoutRunning, Exception);

/// The deepest tree, in levels below the node laid out, that the wrapper lets
/// Yoga lay out or print; both recurse once per level. A level of Yoga 0.62's
/// layout takes about 750 bytes of stack in an optimised build and about
/// 3.8 KiB under AddressSanitizer, so a layout of this depth needs under a
/// quarter of a default 8 MiB main-thread stack even then. Trees read from
/// streams are far shallower; a thread with a smaller stack must keep its
/// trees shallower still.
inline constexpr int32_t kYGMaxLayoutDepth = 500;

/// The largest length, in points, that the wrapper hands Yoga: a style or a
/// space beyond it is clamped, as sums and products of larger ones could
/// overflow to infinity inside a layout.
inline constexpr float kYGMaxPoints = 1e8f;

/// The wrapper's undefined value, (0, YGUnitUndefined); Yoga's own has NaN.
inline constexpr YGValue kYGValueUndefined{0, YGUnitUndefined};

/// A value of `unit`.
constexpr YGValue YGValueCreate(float value, YGUnit unit) noexcept {
  return {value, unit};
}

/// "Undefined", the value with "%f", the same with "%", "Auto"; "" for another unit.
std::string ToString(const YGValue& value);
// The texts of Yoga's enumerations ("Relative", "FlexStart", "LTR", ...);
// "" for a value outside the enumeration.
std::string ToString(YGPositionType value);
std::string ToString(YGEdge value);
std::string ToString(YGAlign value);
std::string ToString(YGJustify value);
std::string ToString(YGDirection value);
std::string ToString(YGFlexDirection value);
std::string ToString(YGWrap value);

class TYogaNode : public TObject {
  OVR_CLASS(TYogaNode)

 public:
  /// A node of Yoga's default configuration.
  TYogaNode();
  /// A node of `config` (null: Yoga's default configuration).
  explicit TYogaNode(YGConfigRef config);
  /// Leaves its parent, lets its children go (they become roots) and frees
  /// the Yoga node; while a layout runs, Yoga's node is freed when it ends.
  ~TYogaNode() override;

  /// The owned Yoga node, for what the wrapper does not cover (a measure
  /// function, a context).
  YGNodeRef NativePointer() const noexcept { return FNativePointer; }

  // Tree

  /// Back to Yoga's default style, forgetting the edge bits, the position
  /// flag and the remembered values. Raises Exception with `SYogaResetInTree`
  /// for a node with a parent or children, which Yoga would abort on.
  void Reset();
  /// Inserts `child` at `index` (0..GetChildCount()). Raises Exception with
  /// `SYogaChildHasParent` for a child with a parent, with
  /// `SYogaChildIsAncestor` for this node or an ancestor, with
  /// `SYogaNodeMeasured` when this node has a measure function, and
  /// EListError "List index out of bounds (%d)" outside; nothing changes then.
  void AddChildAt(TYogaNode* child, int32_t index);
  /// `AddChildAt` at the end.
  void AddChild(TYogaNode* child) { AddChildAt(child, GetChildCount()); }
  /// Takes `child` out; a node that is not a child is left alone.
  void RemoveChild(TYogaNode* child);
  /// Takes out and returns the child at `index`; EListError outside.
  TYogaNode* RemoveChildAt(int32_t index);
  /// Leaves the parent, if any.
  void RemoveFromParent();
  int32_t GetChildCount() const noexcept { return static_cast<int32_t>(FChildren.size()); }
  /// The child at `index`; EListError outside.
  TYogaNode* GetChildAt(int32_t index) const;
  /// The position of `child`, or -1.
  int32_t IndexOf(const TYogaNode* child) const noexcept;
  TYogaNode* Parent() const noexcept { return FParent; }

  /// A free link for the user (the flex manager keeps the control); not owned.
  TObject* Data() const noexcept { return FData; }
  void SetData(TObject* data) noexcept { FData = data; }

  // Layout

  /// Lays the tree under this node out in the given space, left to right; a
  /// side that is NaN or infinite is unbounded. Raises Exception with
  /// `SYogaTreeTooDeep` for a tree deeper than `kYGMaxLayoutDepth`, and with
  /// `SYogaPercentMarginUnknownWidth`, laying nothing out, when a node has a
  /// margin in percent and the width it is a percent of may be unknown while
  /// Yoga measures: the root's in an unbounded space; a node's below a root
  /// of unbounded space without a width or maximum width, below an item
  /// without either in a row that scrolls, or below an absolute node without
  /// a width, both horizontal anchors or a root column of known width around it.
  void CalculateLayout(float width, float height);
  /// `CalculateLayout` with every node below this one laid out anew: no
  /// measurement that Yoga kept from earlier layouts is reused.
  void CalculateLayoutAfresh(float width, float height);
  /// Takes `source`'s style; a null source is ignored.
  void CopyStyle(const TYogaNode* source);
  /// Asks for a new measurement: only a node with a measure function can be
  /// marked (Yoga aborts for any other); for the rest layout passes already
  /// see every style change, so nothing is done.
  void Dirty();
  /// Yoga's dirty flag: the next layout pass recomputes the node.
  bool IsDirty() const noexcept;
  /// True after creation and `Reset` until `MarkLayoutSeen`.
  bool HasNewLayout() const noexcept { return FHasNewLayout; }
  void MarkLayoutSeen() noexcept { FHasNewLayout = false; }
  /// Prints the layout, the style and the children through the configuration's
  /// logger; Exception with `SYogaTreeTooDeep` as for a layout.
  void Print();
  /// The computed position, relative to the parent.
  TPointF Position() const noexcept;
  /// The computed size.
  TSizeF Size() const noexcept;

  /// "TYogaNode{Self=\"0x…\"[, Data=…], PositionType=Relative, …}": the
  /// address as 16 upper-case hex digits, the positions and sizes given
  /// through the wrapper, Flex, FlexGrow and FlexShrink when set and not 0,
  /// and the alignment, direction and wrap Yoga has.
  std::string ToString() const override;

  // Style properties. A setter raises EovAssertError with `SUnknownValue`
  // for a value outside Yoga's enumeration. Every change of the tree or of a
  // style raises EYogaLayoutRunning while a layout runs on the thread.

  YGDirection GetDirection() const noexcept;
  void SetDirection(YGDirection value);
  YGFlexDirection GetFlexDirection() const noexcept;
  void SetFlexDirection(YGFlexDirection value);
  YGJustify GetJustifyContent() const noexcept;
  void SetJustifyContent(YGJustify value);
  YGAlign GetAlignItems() const noexcept;
  void SetAlignItems(YGAlign value);
  YGAlign GetAlignSelf() const noexcept;
  void SetAlignSelf(YGAlign value);
  YGAlign GetAlignContent() const noexcept;
  void SetAlignContent(YGAlign value);
  YGPositionType GetPositionType() const noexcept;
  void SetPositionType(YGPositionType value);
  YGWrap GetWrap() const noexcept;
  void SetWrap(YGWrap value);
  YGOverflow GetOverflow() const noexcept;
  void SetOverflow(YGOverflow value);
  YGDisplay GetDisplay() const noexcept;
  void SetDisplay(YGDisplay value);
  /// NaN while no flex is set.
  float GetFlex() const noexcept;
  void SetFlex(float value);
  float GetFlexGrow() const noexcept;
  void SetFlexGrow(float value);
  float GetFlexShrink() const noexcept;
  void SetFlexShrink(float value);

  // Style setters and getters over Yoga's functions of the same names. An
  // edge outside `YGEdge` raises EovAssertError with `SUnknownValue`.

  void SetFlexBasis(float value);
  void SetFlexBasisAuto();
  void SetFlexBasisPercent(float percent);

  void SetMargin(YGEdge edge, float margin);
  void SetMarginAuto(YGEdge edge);
  void SetMarginPercent(YGEdge edge, float percent);
  /// The undefined value until a margin was set on some edge.
  YGValue GetMargin(YGEdge edge) const;

  void SetPadding(YGEdge edge, float padding);
  void SetPaddingPercent(YGEdge edge, float percent);
  /// Yoga has no automatic padding: marks the padding as set and leaves the
  /// node's padding as it is.
  void SetPaddingAuto(YGEdge edge);
  /// The undefined value until a padding was set on some edge.
  YGValue GetPadding(YGEdge edge) const;

  void SetBorder(YGEdge edge, float border);
  /// -1 until a border was set on some edge.
  float GetBorder(YGEdge edge) const;

  void SetPosition(YGEdge edge, float value);
  void SetPositionPercent(YGEdge edge, float percent);
  /// The undefined value until a position was set on some edge.
  YGValue GetPosition(YGEdge edge) const;

  void SetWidth(float value);
  void SetWidthAuto();
  void SetWidthPercent(float percent);
  YGValue GetWidth() const noexcept;
  void SetHeight(float value);
  void SetHeightAuto();
  void SetHeightPercent(float percent);
  YGValue GetHeigth() const noexcept;

  void SetMinWidth(float value);
  void SetMinWidthPercent(float percent);
  YGValue GetMinWidth() const noexcept;
  void SetMaxWidth(float value);
  void SetMaxWidthPercent(float percent);
  YGValue GetMaxWidth() const noexcept;
  void SetMinHeigth(float value);
  void SetMinHeigthPercent(float percent);
  YGValue GetMinHeigth() const noexcept;
  void SetMaxHeight(float value);
  void SetMaxHeightPercent(float percent);
  YGValue GetMaxHeight() const noexcept;

  /// NaN while no ratio is set.
  float GetAspectRatio() const noexcept;
  void SetAspectRatio(float value);

 private:
  void Layout(float width, float height, bool afresh);
  enum : uint32_t { kMarginSet = 1, kPaddingSet = 2, kBorderSet = 4 };

  void ForgetStyle() noexcept;
  /// The native node, to be changed: EYogaLayoutRunning while a layout runs.
  YGNodeRef Changeable() const;
  /// Takes the node out of its parent's list and its children's links.
  void Unlink() noexcept;

  YGNodeRef FNativePointer;
  TYogaNode* FParent = nullptr;
  std::vector<TYogaNode*> FChildren;  ///< not owned
  TObject* FData = nullptr;
  uint32_t FEdgeSetFlag = 0;
  bool FHasSetPosition = false;
  bool FHasNewLayout = true;
  YGValue FWidth = kYGValueUndefined;
  YGValue FHeight = kYGValueUndefined;
  std::array<YGValue, YGEdgeAll + 1> FPosition;
};

}  // namespace ovr
