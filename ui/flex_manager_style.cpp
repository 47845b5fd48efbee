// From control settings to Yoga styles: the translation into the proto
// nodes, the mapping of every framework enumeration onto Yoga's by name, the
// rules that decide which sides of a control Yoga computes, and the size step
// that rests on them.
#include <cmath>

#include "foundation/asserts.h"
#include "foundation/log.h"
#include "foundation/numbers.h"
#include "ui/diagnostics.h"
#include "ui/flex_manager.h"

namespace ovr {

namespace {

// The framework's enumerations and Yoga's are ordered differently, so each
// maps by name; a value outside its enumeration names the framework type.

YGPositionType ToYoga(TovPositionMode value) {
  switch (value) {
    case TovPositionMode::Relative:
      return YGPositionTypeRelative;
    case TovPositionMode::Absolute:
      return YGPositionTypeAbsolute;
  }
  RaiseUnknownValue("TovPositionMode");
}

YGAlign ToYoga(TovAlignSelf value) {
  switch (value) {
    case TovAlignSelf::Default:
      return YGAlignAuto;
    case TovAlignSelf::Stretch:
      return YGAlignStretch;
    case TovAlignSelf::FlexStart:
      return YGAlignFlexStart;
    case TovAlignSelf::FlexEnd:
      return YGAlignFlexEnd;
    case TovAlignSelf::Center:
      return YGAlignCenter;
  }
  RaiseUnknownValue("TovAlignSelf");
}

YGDirection ToYoga(TovControlLayoutDirection value) {
  switch (value) {
    case TovControlLayoutDirection::Inherit:
      return YGDirectionInherit;
    case TovControlLayoutDirection::LeftToRight:
      return YGDirectionLTR;
    case TovControlLayoutDirection::RightToLeft:
      return YGDirectionRTL;
  }
  RaiseUnknownValue("TovControlLayoutDirection");
}

YGFlexDirection ToYoga(TovFlexDirection value) {
  switch (value) {
    case TovFlexDirection::Column:
      return YGFlexDirectionColumn;
    case TovFlexDirection::Row:
      return YGFlexDirectionRow;
    case TovFlexDirection::ColumnReverse:
      return YGFlexDirectionColumnReverse;
    case TovFlexDirection::RowReverse:
      return YGFlexDirectionRowReverse;
  }
  RaiseUnknownValue("TovFlexDirection");
}

YGWrap ToYoga(TovFlexWrap value) {
  switch (value) {
    case TovFlexWrap::Nowrap:
      return YGWrapNoWrap;
    case TovFlexWrap::Wrap:
      return YGWrapWrap;
  }
  RaiseUnknownValue("TovFlexWrap");
}

YGJustify ToYoga(TovJustifyContent value) {
  switch (value) {
    case TovJustifyContent::FlexStart:
      return YGJustifyFlexStart;
    case TovJustifyContent::FlexEnd:
      return YGJustifyFlexEnd;
    case TovJustifyContent::Center:
      return YGJustifyCenter;
    case TovJustifyContent::SpaceBetween:
      return YGJustifySpaceBetween;
    case TovJustifyContent::SpaceAround:
      return YGJustifySpaceAround;
    case TovJustifyContent::SpaceEvenly:
      return YGJustifySpaceEvenly;
  }
  RaiseUnknownValue("TovJustifyContent");
}

YGAlign ToYoga(TovAlignItems value) {
  switch (value) {
    case TovAlignItems::Stretch:
      return YGAlignStretch;
    case TovAlignItems::FlexStart:
      return YGAlignFlexStart;
    case TovAlignItems::FlexEnd:
      return YGAlignFlexEnd;
    case TovAlignItems::Center:
      return YGAlignCenter;
  }
  RaiseUnknownValue("TovAlignItems");
}

YGAlign ToYoga(TovAlignContent value) {
  switch (value) {
    case TovAlignContent::FlexStart:
      return YGAlignFlexStart;
    case TovAlignContent::FlexEnd:
      return YGAlignFlexEnd;
    case TovAlignContent::Center:
      return YGAlignCenter;
    case TovAlignContent::Stretch:
      return YGAlignStretch;
    case TovAlignContent::SpaceBetween:
      return YGAlignSpaceBetween;
    case TovAlignContent::SpaceAround:
      return YGAlignSpaceAround;
  }
  RaiseUnknownValue("TovAlignContent");
}

/// A value counts as set when it is not 0: 0 leaves Yoga's default.
bool IsSet(float value) noexcept {
  return !SameSingle(value, 0);
}

// The six edges of margins, paddings and anchors are ordered as Yoga's first six.
constexpr YGEdge kEdges[] = {YGEdgeLeft,   YGEdgeTop,   YGEdgeRight,
                             YGEdgeBottom, YGEdgeStart, YGEdgeEnd};

template <class Edges>
float EdgeValue(const Edges& edges, int index) {
  switch (index) {
    case 0:
      return edges.Left();
    case 1:
      return edges.Top();
    case 2:
      return edges.Right();
    case 3:
      return edges.Bottom();
    case 4:
      return edges.Start();
    default:
      return edges.End();
  }
}

void ApplyChildrenAlignment(TYogaNode& node, const TovChildrenAlignment& alignment) {
  node.SetFlexDirection(ToYoga(alignment.Direction()));
  node.SetWrap(ToYoga(alignment.Wrap()));
  node.SetJustifyContent(ToYoga(alignment.JustifyContent()));
  node.SetAlignItems(ToYoga(alignment.AlignItems()));
  node.SetAlignContent(ToYoga(alignment.AlignContent()));
}

/// The container's children alignment; a container without one arranges as a
/// new alignment would.
TovFlexDirection ContainerDirection(IOVRFlexContainer& container) {
  const TovChildrenAlignment* alignment = container.GetChildrenAlignment();
  return alignment ? alignment->Direction() : TovFlexDirection::Row;
}
TovAlignItems ContainerAlignItems(IOVRFlexContainer& container) {
  const TovChildrenAlignment* alignment = container.GetChildrenAlignment();
  return alignment ? alignment->AlignItems() : TovAlignItems::Stretch;
}

bool IsColumn(TovFlexDirection direction) noexcept {
  return direction == TovFlexDirection::Column || direction == TovFlexDirection::ColumnReverse;
}
bool IsRow(TovFlexDirection direction) noexcept {
  return direction == TovFlexDirection::Row || direction == TovFlexDirection::RowReverse;
}

// One side of `IsWidthFixed` and `IsHeightFixed`: `mainAxis` holds the
// directions in which this side runs along the container's main axis,
// `crossAxis` those in which it runs across it.
using TDirectionTest = bool (*)(TovFlexDirection) noexcept;

bool IsSideFixed(IOVRFlexControl* control, TovRelativePosition::TovValueType startAnchor,
                 TovRelativePosition::TovValueType endAnchor, TDirectionTest mainAxis,
                 TDirectionTest crossAxis) {
  IOVRFlexContainer* const container = Supports<IOVRFlexContainer>(control->FlexParent());
  if (!container) return true;
  if (control->FlexPositionMode() == TovPositionMode::Absolute) {
    // Both anchors stretch the control between them; with neither Yoga sizes it too.
    const auto defined = control->FlexRelativePosition().DefinedValues();
    return defined.Contains(startAnchor) != defined.Contains(endAnchor);
  }
  const TovFlexDirection direction = ContainerDirection(*container);
  if (mainAxis(direction)) {
    return SameSingle(control->FlexAlignment().FlexGrow(), 0) &&
           !TovFlexManager::HasUsableAspectRatio(control->FlexSize());
  }
  if (crossAxis(direction)) {
    switch (control->FlexAlignment().AlignSelf()) {
      case TovAlignSelf::FlexStart:
      case TovAlignSelf::FlexEnd:
      case TovAlignSelf::Center:
        return true;
      case TovAlignSelf::Stretch:
        return false;
      case TovAlignSelf::Default:
        return ContainerAlignItems(*container) != TovAlignItems::Stretch;
    }
  }
  return false;
}

}  // namespace

bool TovFlexManager::HasUsableAspectRatio(const TovSize& size) noexcept {
  // Yoga collapses a control with a ratio of 0 or below to nothing, so such a
  // ratio is no ratio here ("0:5", "3:-4").
  const float ratio = size.AspectRationAsSingle();
  return size.HasAspectRation() && std::isfinite(ratio) && ratio > 0;
}

bool TovFlexManager::IsHeightFixed(IOVRFlexControl* control) {
  using T = TovRelativePosition::TovValueType;
  return IsSideFixed(control, T::Top, T::Bottom, &IsColumn, &IsRow);
}

bool TovFlexManager::IsWidthFixed(IOVRFlexControl* control) {
  using T = TovRelativePosition::TovValueType;
  return IsSideFixed(control, T::Left, T::Right, &IsRow, &IsColumn);
}

void TovFlexManager::TovControlNode::ApplyControlsSettingsToNode(
    const TPresentationAnswers& answers) {
  TYogaNode& node = *ProtoNode;
  IOVRFlexControl& control = *Control;
  // 1. Back to Yoga's defaults: only what is set below differs from them.
  node.Reset();
  const TovPositionMode mode = control.FlexPositionMode();
  // 2. Margins, as stored: Yoga resolves Start and End itself.
  if (mode == TovPositionMode::Relative && control.FlexAlignWithMargins()) {
    const TovMargins& margins = control.FlexMargins();
    for (int i = 0; i < 6; ++i)
      if (IsSet(EdgeValue(margins, i))) node.SetMargin(kEdges[i], EdgeValue(margins, i));
  }
  // 3. An invisible control leaves the flow.
  node.SetPositionType(control.FlexVisible() ? ToYoga(mode) : YGPositionTypeAbsolute);
  // 4. Flex item settings, or the anchors of an absolute control.
  if (mode == TovPositionMode::Relative) {
    const TovControlAlignment& alignment = control.FlexAlignment();
    node.SetAlignSelf(ToYoga(alignment.AlignSelf()));
    if (IsSet(alignment.FlexBasis())) node.SetFlexBasis(alignment.FlexBasis());
    if (IsSet(alignment.FlexGrow())) node.SetFlexGrow(alignment.FlexGrow());
    if (IsSet(alignment.FlexShrink())) node.SetFlexShrink(alignment.FlexShrink());
  } else if (mode == TovPositionMode::Absolute) {
    const TovRelativePosition& anchors = control.FlexRelativePosition();
    const auto defined = anchors.DefinedValues();
    for (int i = 0; i < 6; ++i)
      if (defined.Contains(static_cast<TovRelativePosition::TovValueType>(i)))
        node.SetPosition(kEdges[i], EdgeValue(anchors, i));
  }
  // 5. Constraints.
  const TovConstraints& constraints = control.FlexConstraints();
  if (IsSet(constraints.MinHeight())) node.SetMinHeigth(constraints.MinHeight());
  if (IsSet(constraints.MaxHeight())) node.SetMaxHeight(constraints.MaxHeight());
  if (IsSet(constraints.MinWidth())) node.SetMinWidth(constraints.MinWidth());
  if (IsSet(constraints.MaxWidth())) node.SetMaxWidth(constraints.MaxWidth());
  // 6. Size.
  ApplySize(answers.Measured);
  // 7. Direction.
  node.SetDirection(ToYoga(control.FlexAlignment().Direction()));
  // 8.-10. A container's padding and children alignment.
  if (IOVRFlexContainer* const container = Supports<IOVRFlexContainer>(&control)) {
    if (const TovPadding* padding = container->GetPadding())
      for (int i = 0; i < 6; ++i)
        if (IsSet(EdgeValue(*padding, i))) node.SetPadding(kEdges[i], EdgeValue(*padding, i));
    if (const TovChildrenAlignment* alignment = container->GetChildrenAlignment())
      ApplyChildrenAlignment(node, *alignment);
  }
  NeedRecalculate = true;
  if (ContentProtoNode) ApplyContentSettings(answers.ContentSize);
}

void TovFlexManager::TovControlNode::ApplyContentSettings(TSizeF contentSize) {
  TYogaNode& node = *ContentProtoNode;
  // The content node's styles are rebuilt like the proto node's, so an edge
  // or size set earlier never lingers; every padding edge is written, 0 too.
  node.Reset();
  node.SetPositionType(YGPositionTypeAbsolute);
  node.SetWidth(contentSize.cx);
  node.SetHeight(contentSize.cy);
  if (IOVRFlexContainer* const container = Supports<IOVRFlexContainer>(Control)) {
    if (const TovPadding* padding = container->GetPadding())
      for (int i = 0; i < 6; ++i) node.SetPadding(kEdges[i], EdgeValue(*padding, i));
    if (const TovChildrenAlignment* alignment = container->GetChildrenAlignment())
      ApplyChildrenAlignment(node, *alignment);
  }
}

void TovFlexManager::TovControlNode::ApplySize(TSizeF measured) {
  IOVRFlexControl& control = *Control;
  TovSize& size = control.FlexSize();
  const TSizeF before = size.ToSizeF();
  TovSizeDimensions calculated;
  const bool widthFixed = IsWidthFixed(&control);
  const bool heightFixed = IsHeightFixed(&control);
  const TovSizeDimensions autosize = control.FlexAutosize();
  // A side whose current value a pass wrote, because Yoga computed it or
  // shrank or stretched it while fixed, is not what the control asks for:
  // the saved value is. A side set since that pass shows another value and
  // is the wanted one, whoever computed the side until now: the value the
  // user sets while Yoga grows or stretches the side is the one it comes back
  // to. So re-applying unchanged settings gives Yoga the same styles again,
  // and a side squeezed while space was short grows back.
  const auto laidOut = [&](TovSizeDimension side) {
    if (!LaidOutSize) return false;
    return side == TovSizeDimension::Width ? SameSingle(LaidOutSize->cx, size.Width())
                                           : SameSingle(LaidOutSize->cy, size.Height());
  };
  // Width
  if (widthFixed) {
    float value;
    if (autosize.Contains(TovSizeDimension::Width)) {
      value = measured.cx;
    } else {
      // The wanted width goes back into the control first, so that it
      // survives when no pass follows (the control left its flex container).
      if (laidOut(TovSizeDimension::Width)) size.RestoreWidth();
      value = size.Width();
    }
    ProtoNode->SetWidth(value);
    size.StoreWidth();
  } else {
    // About to be computed: keep the wanted width, unless the saved one
    // already is (a pass wrote the current one).
    if (!laidOut(TovSizeDimension::Width)) size.StoreWidth();
    calculated.Include(TovSizeDimension::Width);
  }
  // Height
  if (heightFixed) {
    float value;
    if (autosize.Contains(TovSizeDimension::Height)) {
      value = measured.cy;
    } else {
      if (laidOut(TovSizeDimension::Height)) size.RestoreHeight();
      value = size.Height();
    }
    ProtoNode->SetHeight(value);
    size.StoreHeight();
  } else {
    if (!laidOut(TovSizeDimension::Height)) size.StoreHeight();
    calculated.Include(TovSizeDimension::Height);
  }
  CalculatedDimensions = calculated;
  SettledSize = size.ToSizeF();
  // Translation runs no user code, so a restored side is reported by the
  // pass that follows, against the size the control showed until now.
  const TSizeF after = size.ToSizeF();
  if (!UnreportedSize && !(SameSingle(before.cx, after.cx) && SameSingle(before.cy, after.cy)))
    UnreportedSize = before;
  if (HasUsableAspectRatio(size)) ProtoNode->SetAspectRatio(size.AspectRationAsSingle());
}

bool TovFlexManager::AskPresentation(TovControlNode& entry,
                                     TovControlNode::TPresentationAnswers& answers) {
  IOVRFlexControl* const control = entry.Control;
  const TEntryHold hold(*this);
  const TovSizeDimensions autosize = control->FlexAutosize();
  if (!autosize.IsEmpty()) {
    const TRectF bounds = control->FlexBounds();
    if (!hold.Alive(entry)) return false;
    const auto spec = [&](TovSizeDimension side) {
      return autosize.Contains(side) ? TovMeasuringSpecification::Unspecified
                                     : TovMeasuringSpecification::Fixed;
    };
    answers.Measured = control->FlexMeasureSize(spec(TovSizeDimension::Width), bounds.Width(),
                                                spec(TovSizeDimension::Height), bounds.Height());
    if (!hold.Alive(entry)) return false;
  }
  if (entry.ContentProtoNode) {
    auto* const provider = Supports<IOVRFlexContentProvider>(control);
    // Asked once per side, as a provider may answer each from its own state.
    answers.ContentSize.cx = provider->GetContentSize().cx;
    if (!hold.Alive(entry)) return false;
    answers.ContentSize.cy = provider->GetContentSize().cy;
    if (!hold.Alive(entry)) return false;
  }
  return true;
}

bool TovFlexManager::Translate(TovControlNode& entry, const TEntryHold& hold) {
  TovControlNode::TPresentationAnswers answers;
  const uint32_t translation = ++entry.Translations;
  if (!AskPresentation(entry, answers) || !hold.Alive(entry)) return false;
  // The presentation asked for a newer translation, which applied its own
  // answers: these are stale.
  if (entry.Translations != translation) return true;
  entry.ApplyControlsSettingsToNode(answers);
  if ((DiagnosticFlags & kDiagnosticTraceStyles) != 0)
    TovLog::Trace("[Yoga]: Новые настройки узла дерева были применены: control=%s, node=%s",
                  entry.Control->FlexObject().ToString(), entry.ProtoNode->ToString());
  return true;
}

bool TovFlexManager::TranslateReassignedChildren(TovControlNode& container,
                                                 const TEntryHold& hold) {
  // Which sides of a child Yoga computes depends on its container's direction
  // and item alignment. A container that could not realign when they changed
  // (hidden, updating, loading) left its children's translations as they
  // were; the children whose sides changed hands are translated now, before
  // any pass lays them out by the sides of the old settings.
  IOVRFlexControl* const control = container.Control;
  // Only the direction and the item alignment decide the children's sides:
  // other changes of the container (its padding, its size) cost no walk.
  auto* const flexContainer = Supports<IOVRFlexContainer>(control);
  if (!flexContainer) return true;
  const TovControlNode::TArrangement arrangement{ContainerDirection(*flexContainer),
                                                 ContainerAlignItems(*flexContainer)};
  if (container.ArrangedBy == arrangement) return true;
  container.ArrangedBy = arrangement;
  std::vector<TovControlNode*> stale;
  for (int32_t i = 0, count = control->FlexChildCount(); i < count; ++i) {
    TovControlNode* const child = Find(control->FlexChild(i));
    if (!child) continue;
    IOVRFlexControl* const item = child->Control;
    const bool widthComputed = !IsWidthFixed(item), heightComputed = !IsHeightFixed(item);
    if (widthComputed != child->CalculatedDimensions.Contains(TovSizeDimension::Width) ||
        heightComputed != child->CalculatedDimensions.Contains(TovSizeDimension::Height))
      stale.push_back(child);
  }
  // Asking a presentation runs user code, which may free any child: the
  // hold keeps each listed entry until the walk ends.
  for (TovControlNode* child : stale) {
    if (!hold.Alive(container)) return false;
    if (hold.Alive(*child)) Translate(*child, hold);
  }
  return hold.Alive(container);
}

void TovFlexManager::ApplyControlSettings(IOVRFlexControl* control, bool needRecalculate) {
  TovControlNode* const entry = Find(control);
  if (!entry) return;
  const TEntryHold hold(*this);
  if (!Translate(*entry, hold)) return;
  if (entry->IsContainer && !TranslateReassignedChildren(*entry, hold)) return;
  if (needRecalculate && control->FlexCanRealign() && !IsHeldBack(control))
    RecalculateLayout(control);
}

}  // namespace ovr
