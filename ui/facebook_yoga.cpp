// The node's life, its place in the tree, and layout.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <yoga/YGNode.h>

#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "ui/facebook_yoga.h"

namespace ovr {

namespace {

YGNodeRef NewNode(YGConfigRef config) {
  // Yoga dereferences the configuration of every node it makes.
  const YGNodeRef node = config ? YGNodeNewWithConfig(config) : YGNodeNew();
  if (!node) throw Exception(SYogaNodeNotAllocated);
  return node;
}

// `ancestor` is `node` or lies on its way to the root, by Yoga's own links,
// which are the ones Yoga's recursions follow.
bool IsSelfOrAncestor(YGNodeRef ancestor, YGNodeRef node) noexcept {
  for (YGNodeRef current = node; current; current = YGNodeGetOwner(current))
    if (current == ancestor) return true;
  return false;
}

void CheckIndex(int32_t index, int32_t count) {
  if (index < 0 || index >= count) rtl::RaiseListIndexError(index);
}

// The layouts running on this thread, and the Yoga nodes whose wrappers were
// freed meanwhile: Yoga may still reach them through their parents until the
// outermost layout ends.
struct TLayoutState {
  int32_t Running = 0;
  std::vector<YGNodeRef> Orphans;
};
thread_local TLayoutState tLayout;

// Children leave a parent that is freed from the last back, so their place
// is looked for from there: a search from the front would make freeing a
// wide parent quadratic.
std::vector<TYogaNode*>::iterator FindFromBack(std::vector<TYogaNode*>& nodes,
                                               const TYogaNode* node) noexcept {
  const auto found = std::find(nodes.rbegin(), nodes.rend(), node);
  return found == nodes.rend() ? nodes.end() : std::prev(found.base());
}

// Yoga's own removal searches the children from the front. Where the place
// is known, its steps are taken there; otherwise Yoga searches.
void RemoveNativeChild(YGNodeRef owner, YGNodeRef child, size_t index) noexcept {
  if (index >= YGNodeGetChildCount(owner) ||
      YGNodeGetChild(owner, static_cast<uint32_t>(index)) != child) {
    YGNodeRemoveChild(owner, child);
    return;
  }
  const bool owned = child->getOwner() == owner;
  owner->removeChild(static_cast<uint32_t>(index));
  if (owned) {
    child->setLayout({});  // no longer valid
    child->setOwner(nullptr);
  }
  owner->markDirtyAndPropogate();
}

constexpr size_t kPlaceUnknown = SIZE_MAX;

void FreeNative(YGNodeRef node, size_t place = kPlaceUnknown) noexcept {
  // Removed first so that the parent is marked for the next layout; Yoga's
  // free clears the children's owner links and frees only this node.
  if (const YGNodeRef owner = YGNodeGetOwner(node)) RemoveNativeChild(owner, node, place);
  YGNodeFree(node);
}

// Marks the thread's layout as running for its life; the nodes freed
// meanwhile go when the outermost layout ends, also by an exception.
class TLayoutScope {
 public:
  TLayoutScope() noexcept { ++tLayout.Running; }
  ~TLayoutScope() {
    if (--tLayout.Running > 0) return;
    std::vector<YGNodeRef> orphans = std::move(tLayout.Orphans);
    tLayout.Orphans.clear();
    for (const YGNodeRef node : orphans) FreeNative(node);
  }
  TLayoutScope(const TLayoutScope&) = delete;
  TLayoutScope& operator=(const TLayoutScope&) = delete;
};

void CheckNoLayoutRunning() {
  if (tLayout.Running > 0) throw EYogaLayoutRunning(SYogaChangeInLayout);
}

// Yoga's layout and print recurse once per level; the walk here does not.
void CheckDepth(YGNodeRef root) {
  std::vector<std::pair<YGNodeRef, int32_t>> stack{{root, 0}};
  while (!stack.empty()) {
    const auto [node, depth] = stack.back();
    stack.pop_back();
    const uint32_t count = YGNodeGetChildCount(node);
    if (count > 0 && depth >= kYGMaxLayoutDepth)
      throw Exception(Format(SYogaTreeTooDeep, kYGMaxLayoutDepth));
    for (uint32_t i = 0; i < count; ++i) stack.emplace_back(YGNodeGetChild(node, i), depth + 1);
  }
}

bool HasPercentMargin(YGNodeRef node) noexcept {
  for (int edge = YGEdgeLeft; edge <= YGEdgeAll; ++edge)
    if (YGNodeStyleGetMargin(node, static_cast<YGEdge>(edge)).unit == YGUnitPercent) return true;
  return false;
}

// Yoga 0.62 takes a margin in percent of the width in which the node's parent
// lays out its children (for the root: the space). Where that width is
// unknown the margin is NaN, a size built from it is NaN with an exact measure
// mode, and Yoga's assertion ends the process. Whether Yoga knows a node's
// width follows from the styles, as Yoga hands each node its width:
// - the root: the space, else its own width, else its maximum width;
// - a flex item: its own width, its maximum width, or its parent's width,
//   except below a parent that scrolls along a row, which measures its items
//   without one;
// - an absolute node: its own width, both horizontal anchors, or a column
//   parent whose width is more than 0, which caps its measurement. That last
//   rule needs a number, and only the root's width is known as a number before
//   the layout: below any other parent it does not count.
// Where the rules cannot tell, the width counts as unknown: a layout Yoga
// would manage may be refused, never one it would abort.

// Yoga lays a node whose minimum and maximum width agree out at that width.
YGValue ResolvedWidth(YGNodeRef node) noexcept {
  const YGValue max = YGNodeStyleGetMaxWidth(node);
  const YGValue min = YGNodeStyleGetMinWidth(node);
  if (max.unit != YGUnitUndefined && max.unit == min.unit &&
      ((std::isnan(max.value) && std::isnan(min.value)) ||
       std::fabs(max.value - min.value) < 0.0001f))
    return max;
  return YGNodeStyleGetWidth(node);
}

// Yoga's "style dimension defined" for the width.
bool HasOwnWidth(YGNodeRef node, bool parentWidthKnown) noexcept {
  const YGValue width = ResolvedWidth(node);
  if (std::isnan(width.value) || width.value < 0) return false;
  return width.unit == YGUnitPoint || (width.unit == YGUnitPercent && parentWidthKnown);
}

bool HasMaxWidth(YGNodeRef node, bool parentWidthKnown) noexcept {
  const YGValue max = YGNodeStyleGetMaxWidth(node);
  if (std::isnan(max.value)) return false;
  return max.unit == YGUnitPoint || (max.unit == YGUnitPercent && parentWidthKnown);
}

bool IsPositionSet(YGNodeRef node, YGEdge edge) noexcept {
  return YGNodeStyleGetPosition(node, edge).unit != YGUnitUndefined;
}

bool HasBothHorizontalAnchors(YGNodeRef node) noexcept {
  const bool shared = IsPositionSet(node, YGEdgeHorizontal) || IsPositionSet(node, YGEdgeAll);
  return (shared || IsPositionSet(node, YGEdgeStart) || IsPositionSet(node, YGEdgeLeft)) &&
         (shared || IsPositionSet(node, YGEdgeEnd) || IsPositionSet(node, YGEdgeRight));
}

bool IsRow(YGNodeRef node) noexcept {
  const YGFlexDirection direction = YGNodeStyleGetFlexDirection(node);
  return direction == YGFlexDirectionRow || direction == YGFlexDirectionRowReverse;
}

// A point value or a percent of `base`; 0 for anything else.
float Resolve(const YGValue& value, float base) noexcept {
  if (std::isnan(value.value)) return 0;
  if (value.unit == YGUnitPoint) return value.value;
  if (value.unit == YGUnitPercent) return value.value * base / 100;
  return 0;
}

// Whether the width in which the root lays out its children is surely more
// than 0. It errs low: every horizontal margin, padding and border counts
// against it in full, whichever of them Yoga would take.
bool RootInnerWidthIsPositive(YGNodeRef root, float space) noexcept {
  const bool spaceKnown = !std::isnan(space);
  float width = space;
  if (HasOwnWidth(root, spaceKnown))
    width = Resolve(ResolvedWidth(root), space);
  else if (HasMaxWidth(root, spaceKnown))
    width = Resolve(YGNodeStyleGetMaxWidth(root), space);
  if (std::isnan(width)) return false;
  constexpr YGEdge kHorizontal[] = {YGEdgeLeft, YGEdgeRight,      YGEdgeStart,
                                    YGEdgeEnd,  YGEdgeHorizontal, YGEdgeAll};
  float edges = 0;
  for (const YGEdge edge : kHorizontal) {
    edges += std::fabs(Resolve(YGNodeStyleGetMargin(root, edge), space));
    edges += std::fabs(Resolve(YGNodeStyleGetPadding(root, edge), space));
    const float border = YGNodeStyleGetBorder(root, edge);
    if (!std::isnan(border)) edges += std::fabs(border);
  }
  float inner = width - edges;
  if (HasMaxWidth(root, spaceKnown))
    inner = std::min(inner, Resolve(YGNodeStyleGetMaxWidth(root), space) - edges);
  return std::isfinite(inner) && inner > 0;
}

// Iterative, over Yoga's own links: any depth.
bool PercentMarginMeetsUnknownWidth(YGNodeRef root, float space) {
  const bool spaceKnown = !std::isnan(space);
  if (!spaceKnown && HasPercentMargin(root)) return true;
  struct TItem {
    YGNodeRef Node;
    bool WidthKnown;     ///< every width Yoga lays the children out in is known
    bool WidthPositive;  ///< and surely more than 0 (the root only)
  };
  const bool rootWidthKnown = spaceKnown || HasOwnWidth(root, false) || HasMaxWidth(root, false);
  std::vector<TItem> stack{
      {root, rootWidthKnown, rootWidthKnown && RootInnerWidthIsPositive(root, space)}};
  while (!stack.empty()) {
    const TItem item = stack.back();
    stack.pop_back();
    const bool row = IsRow(item.Node);
    const bool scrollsAlongRow = row && YGNodeStyleGetOverflow(item.Node) == YGOverflowScroll;
    for (uint32_t i = 0, count = YGNodeGetChildCount(item.Node); i < count; ++i) {
      const YGNodeRef child = YGNodeGetChild(item.Node, i);
      const bool absolute = YGNodeStyleGetPositionType(child) == YGPositionTypeAbsolute;
      // Yoga never lays out an item that is not displayed, nor anything below
      // it; an absolute node it lays out all the same.
      if (!absolute && YGNodeStyleGetDisplay(child) == YGDisplayNone) continue;
      bool known, marginKnown;
      if (absolute) {
        // Measured at the width it has before its content is, its margins
        // included; placed in the parent's width.
        known = HasOwnWidth(child, item.WidthKnown) || HasBothHorizontalAnchors(child) ||
                (!row && item.WidthPositive);
        marginKnown = item.WidthKnown && known;
      } else {
        known = HasOwnWidth(child, item.WidthKnown) || HasMaxWidth(child, item.WidthKnown) ||
                (item.WidthKnown && !scrollsAlongRow);
        marginKnown = item.WidthKnown;
      }
      if (!marginKnown && HasPercentMargin(child)) return true;
      stack.push_back({child, known, false});
    }
  }
  return false;
}

}  // namespace

TYogaNode::TYogaNode() : TYogaNode(nullptr) {}

TYogaNode::TYogaNode(YGConfigRef config) : FNativePointer(NewNode(config)) {
  ForgetStyle();
}

TYogaNode::~TYogaNode() {
  // The children stay, as roots: nothing may point at this node afterwards.
  size_t place = kPlaceUnknown;
  if (FParent) {
    const auto found = FindFromBack(FParent->FChildren, this);
    if (found != FParent->FChildren.end())
      place = static_cast<size_t>(found - FParent->FChildren.begin());
  }
  Unlink();
  if (tLayout.Running > 0) {
    try {
      tLayout.Orphans.push_back(FNativePointer);
      return;
    } catch (...) {
      // Out of memory: a lost Yoga node is better than one freed under Yoga.
      return;
    }
  }
  FreeNative(FNativePointer, place);
}

YGNodeRef TYogaNode::Changeable() const {
  CheckNoLayoutRunning();
  return FNativePointer;
}

void TYogaNode::Unlink() noexcept {
  if (FParent) {
    auto& siblings = FParent->FChildren;
    const auto found = FindFromBack(siblings, this);
    if (found != siblings.end()) siblings.erase(found);
    FParent = nullptr;
  }
  for (TYogaNode* child : FChildren) child->FParent = nullptr;
  FChildren.clear();
}

void TYogaNode::ForgetStyle() noexcept {
  FEdgeSetFlag = 0;
  FHasSetPosition = false;
  FHasNewLayout = true;
  FWidth = kYGValueUndefined;
  FHeight = kYGValueUndefined;
  FPosition.fill(kYGValueUndefined);
}

void TYogaNode::Reset() {
  CheckNoLayoutRunning();
  if (FParent || !FChildren.empty() || YGNodeGetOwner(FNativePointer) ||
      YGNodeGetChildCount(FNativePointer) != 0)
    throw Exception(SYogaResetInTree);
  YGNodeReset(FNativePointer);
  ForgetStyle();
}

void TYogaNode::AddChildAt(TYogaNode* child, int32_t index) {
  if (!child) throw EArgumentException("Child is nil.");
  // Every check comes before the first change, so a refusal changes nothing.
  CheckNoLayoutRunning();
  if (child->FParent || YGNodeGetOwner(child->FNativePointer)) throw Exception(SYogaChildHasParent);
  // A child without children can be an ancestor only by being this node:
  // the walk to the root is spared for every leaf, so that a chain grows in
  // linear time.
  const bool hasChildren = !child->FChildren.empty() || YGNodeGetChildCount(child->FNativePointer);
  if (child == this || (hasChildren && IsSelfOrAncestor(child->FNativePointer, FNativePointer)))
    throw Exception(SYogaChildIsAncestor);
  if (YGNodeHasMeasureFunc(FNativePointer)) throw Exception(SYogaNodeMeasured);
  if (index < 0 || index > GetChildCount()) rtl::RaiseListIndexError(index);
  FChildren.insert(FChildren.begin() + index, child);
  child->FParent = this;
  YGNodeInsertChild(FNativePointer, child->FNativePointer, static_cast<uint32_t>(index));
}

void TYogaNode::RemoveChild(TYogaNode* child) {
  CheckNoLayoutRunning();
  const auto found = FindFromBack(FChildren, child);
  // Anything else is not ours to detach: its parent link stays as it is.
  if (found == FChildren.end()) return;
  const auto place = static_cast<size_t>(found - FChildren.begin());
  FChildren.erase(found);
  child->FParent = nullptr;
  RemoveNativeChild(FNativePointer, child->FNativePointer, place);
}

TYogaNode* TYogaNode::RemoveChildAt(int32_t index) {
  CheckIndex(index, GetChildCount());
  TYogaNode* const child = FChildren[static_cast<size_t>(index)];
  RemoveChild(child);
  return child;
}

void TYogaNode::RemoveFromParent() {
  if (FParent) FParent->RemoveChild(this);
}

TYogaNode* TYogaNode::GetChildAt(int32_t index) const {
  CheckIndex(index, GetChildCount());
  return FChildren[static_cast<size_t>(index)];
}

int32_t TYogaNode::IndexOf(const TYogaNode* child) const noexcept {
  const auto found = std::find(FChildren.begin(), FChildren.end(), child);
  return found == FChildren.end() ? -1 : static_cast<int32_t>(found - FChildren.begin());
}

void TYogaNode::CalculateLayout(float width, float height) {
  Layout(width, height, false);
}

void TYogaNode::CalculateLayoutAfresh(float width, float height) {
  Layout(width, height, true);
}

void TYogaNode::Layout(float width, float height, bool afresh) {
  // Yoga takes only NaN as unbounded: a percent of infinity is NaN or
  // infinity again, and either ends in its assertions.
  width = std::isfinite(width) ? std::clamp(width, -kYGMaxPoints, kYGMaxPoints) : YGUndefined;
  height = std::isfinite(height) ? std::clamp(height, -kYGMaxPoints, kYGMaxPoints) : YGUndefined;
  CheckNoLayoutRunning();
  CheckDepth(FNativePointer);
  if (PercentMarginMeetsUnknownWidth(FNativePointer, width))
    throw Exception(SYogaPercentMarginUnknownWidth);
  // Dirty nodes drop their kept measurements; the depth is checked above, so
  // Yoga's recursion through the tree stays bounded.
  if (afresh) YGNodeMarkDirtyAndPropogateToDescendants(Changeable());
  const TLayoutScope layout;
  YGNodeCalculateLayout(FNativePointer, width, height, YGDirectionLTR);
}

void TYogaNode::CopyStyle(const TYogaNode* source) {
  if (source) YGNodeCopyStyle(Changeable(), source->FNativePointer);
}

void TYogaNode::Dirty() {
  if (YGNodeHasMeasureFunc(FNativePointer)) YGNodeMarkDirty(Changeable());
}

bool TYogaNode::IsDirty() const noexcept {
  return YGNodeIsDirty(FNativePointer);
}

void TYogaNode::Print() {
  CheckDepth(FNativePointer);
  YGNodePrint(FNativePointer,
              static_cast<YGPrintOptions>(YGPrintOptionsLayout | YGPrintOptionsStyle |
                                          YGPrintOptionsChildren));
}

TPointF TYogaNode::Position() const noexcept {
  return {YGNodeLayoutGetLeft(FNativePointer), YGNodeLayoutGetTop(FNativePointer)};
}

TSizeF TYogaNode::Size() const noexcept {
  return {YGNodeLayoutGetWidth(FNativePointer), YGNodeLayoutGetHeight(FNativePointer)};
}

}  // namespace ovr
