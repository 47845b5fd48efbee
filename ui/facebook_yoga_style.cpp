// The node's style: each setter and getter passes to Yoga's function of the
// same name, after the checks that keep Yoga's arrays and bit fields in range.
#include <algorithm>
#include <cmath>

#include "foundation/asserts.h"
#include "ui/facebook_yoga.h"

namespace ovr {

namespace {

// Yoga indexes arrays and packs bit fields with these values unchecked.
template <class E>
E Checked(E value, const char* typeName) {
  // The enumerator is read as its integer, so a value cast in from outside the enumeration is
  // caught as well.
  const int ordinal = static_cast<int>(value);
  // Valid ordinals run from 0 to count minus one. An ordinal of -1, or one equal to the count,
  // raises through RaiseUnknownValue before Yoga sees it, so no setter below hands Yoga an
  // out-of-range enumerator.
  if (ordinal < 0 || ordinal >= facebook::yoga::enums::count<E>()) RaiseUnknownValue(typeName);
  return value;
}

// Every edge the setters and getters take passes through here. The getters call it only for its
// raise and drop the result.
YGEdge CheckedEdge(YGEdge edge) {
  return Checked(edge, "YGEdge");
}

// Yoga adds, subtracts and multiplies styles unchecked: infinity, or sums and
// products that overflow to it, come back as infinity minus infinity or 0
// times infinity, a NaN size that its assertions end the process on. Values
// are kept where no tree of honest depth can overflow: far beyond any screen,
// and NaN stays Yoga's "undefined".
constexpr float kMaxPercent = 1e6f;
// The bound that Factor applies to flex, flex grow and flex shrink.
constexpr float kMaxFactor = 1e8f;
// The magnitude of an aspect ratio is kept between 1/kMaxRatio and kMaxRatio, so 1e-12 becomes
// 1e-8 and 1e12 becomes 1e8.
constexpr float kMaxRatio = 1e8f;

// A length in points: infinity is no length at all.
float Points(float value) noexcept {
  // Infinity of either sign becomes YGUndefined rather than the largest length, so the side is
  // left unset instead of huge.
  if (std::isinf(value)) return YGUndefined;
  // NaN passes unchanged as undefined. Finite values are clamped to plus or minus kYGMaxPoints, so
  // 1e30 is stored as kYGMaxPoints.
  return std::isnan(value) ? value : std::clamp(value, -kYGMaxPoints, kYGMaxPoints);
}
// The same as Points but for percentages, clamped to plus or minus kMaxPercent: 5e6 is stored as
// 1e6 and -inf becomes undefined.
float Percent(float value) noexcept {
  if (std::isinf(value)) return YGUndefined;
  return std::isnan(value) ? value : std::clamp(value, -kMaxPercent, kMaxPercent);
}
// A flex factor: infinity is the largest one.
float Factor(float value) noexcept {
  // Unlike Points, infinity is not turned into undefined. std::clamp makes +inf into 1e8 and -inf
  // into -1e8, so an infinite grow still means the largest share.
  return std::isnan(value) ? value : std::clamp(value, -kMaxFactor, kMaxFactor);
}

}  // namespace

// Properties

YGDirection TYogaNode::GetDirection() const noexcept {
  // Getters read FNativePointer directly, while every setter writes through Changeable().
  return YGNodeStyleGetDirection(FNativePointer);
}
void TYogaNode::SetDirection(YGDirection value) {
  YGNodeStyleSetDirection(Changeable(), Checked(value, "YGDirection"));
}
YGFlexDirection TYogaNode::GetFlexDirection() const noexcept {
  return YGNodeStyleGetFlexDirection(FNativePointer);
}
void TYogaNode::SetFlexDirection(YGFlexDirection value) {
  YGNodeStyleSetFlexDirection(Changeable(), Checked(value, "YGFlexDirection"));
}
YGJustify TYogaNode::GetJustifyContent() const noexcept {
  return YGNodeStyleGetJustifyContent(FNativePointer);
}
void TYogaNode::SetJustifyContent(YGJustify value) {
  YGNodeStyleSetJustifyContent(Changeable(), Checked(value, "YGJustify"));
}
YGAlign TYogaNode::GetAlignItems() const noexcept {
  return YGNodeStyleGetAlignItems(FNativePointer);
}
void TYogaNode::SetAlignItems(YGAlign value) {
  YGNodeStyleSetAlignItems(Changeable(), Checked(value, "YGAlign"));
}
YGAlign TYogaNode::GetAlignSelf() const noexcept {
  return YGNodeStyleGetAlignSelf(FNativePointer);
}
void TYogaNode::SetAlignSelf(YGAlign value) {
  YGNodeStyleSetAlignSelf(Changeable(), Checked(value, "YGAlign"));
}
YGAlign TYogaNode::GetAlignContent() const noexcept {
  return YGNodeStyleGetAlignContent(FNativePointer);
}
void TYogaNode::SetAlignContent(YGAlign value) {
  YGNodeStyleSetAlignContent(Changeable(), Checked(value, "YGAlign"));
}
YGPositionType TYogaNode::GetPositionType() const noexcept {
  return YGNodeStyleGetPositionType(FNativePointer);
}
void TYogaNode::SetPositionType(YGPositionType value) {
  YGNodeStyleSetPositionType(Changeable(), Checked(value, "YGPositionType"));
}
YGWrap TYogaNode::GetWrap() const noexcept {
  return YGNodeStyleGetFlexWrap(FNativePointer);
}
void TYogaNode::SetWrap(YGWrap value) {
  YGNodeStyleSetFlexWrap(Changeable(), Checked(value, "YGWrap"));
}
YGOverflow TYogaNode::GetOverflow() const noexcept {
  return YGNodeStyleGetOverflow(FNativePointer);
}
void TYogaNode::SetOverflow(YGOverflow value) {
  YGNodeStyleSetOverflow(Changeable(), Checked(value, "YGOverflow"));
}
YGDisplay TYogaNode::GetDisplay() const noexcept {
  return YGNodeStyleGetDisplay(FNativePointer);
}
void TYogaNode::SetDisplay(YGDisplay value) {
  YGNodeStyleSetDisplay(Changeable(), Checked(value, "YGDisplay"));
}
float TYogaNode::GetFlex() const noexcept {
  return YGNodeStyleGetFlex(FNativePointer);
}
void TYogaNode::SetFlex(float value) {
  // Flex, flex grow and flex shrink all pass through Factor, so NaN stays unset and any finite
  // value beyond 1e8 is cut to 1e8.
  YGNodeStyleSetFlex(Changeable(), Factor(value));
}
float TYogaNode::GetFlexGrow() const noexcept {
  return YGNodeStyleGetFlexGrow(FNativePointer);
}
void TYogaNode::SetFlexGrow(float value) {
  YGNodeStyleSetFlexGrow(Changeable(), Factor(value));
}
float TYogaNode::GetFlexShrink() const noexcept {
  return YGNodeStyleGetFlexShrink(FNativePointer);
}
void TYogaNode::SetFlexShrink(float value) {
  YGNodeStyleSetFlexShrink(Changeable(), Factor(value));
}

// Flex basis

void TYogaNode::SetFlexBasis(float value) {
  YGNodeStyleSetFlexBasis(Changeable(), Points(value));
}
void TYogaNode::SetFlexBasisAuto() {
  // Auto carries no number, so there is nothing to clamp.
  YGNodeStyleSetFlexBasisAuto(Changeable());
}
void TYogaNode::SetFlexBasisPercent(float percent) {
  YGNodeStyleSetFlexBasisPercent(Changeable(), Percent(percent));
}

// Edges

void TYogaNode::SetMargin(YGEdge edge, float margin) {
  YGNodeStyleSetMargin(Changeable(), CheckedEdge(edge), Points(margin));
  // One flag covers every margin edge. Until some margin setter has run, GetMargin reports
  // undefined for all edges.
  FEdgeSetFlag |= kMarginSet;
}
void TYogaNode::SetMarginAuto(YGEdge edge) {
  YGNodeStyleSetMarginAuto(Changeable(), CheckedEdge(edge));
  FEdgeSetFlag |= kMarginSet;
}
void TYogaNode::SetMarginPercent(YGEdge edge, float percent) {
  YGNodeStyleSetMarginPercent(Changeable(), CheckedEdge(edge), Percent(percent));
  FEdgeSetFlag |= kMarginSet;
}
YGValue TYogaNode::GetMargin(YGEdge edge) const {
  CheckedEdge(edge);
  // Before any margin setter the answer is kYGValueUndefined without asking Yoga. After one,
  // Yoga's value for the asked edge is returned, even for an edge never set itself.
  if (!(FEdgeSetFlag & kMarginSet)) return kYGValueUndefined;
  return YGNodeStyleGetMargin(FNativePointer, edge);
}

void TYogaNode::SetPadding(YGEdge edge, float padding) {
  YGNodeStyleSetPadding(Changeable(), CheckedEdge(edge), Points(padding));
  FEdgeSetFlag |= kPaddingSet;
}
void TYogaNode::SetPaddingPercent(YGEdge edge, float percent) {
  YGNodeStyleSetPaddingPercent(Changeable(), CheckedEdge(edge), Percent(percent));
  FEdgeSetFlag |= kPaddingSet;
}
// This checks the edge and marks padding as set, but sends nothing to Yoga. GetPadding then
// returns whatever Yoga holds for that edge.
void TYogaNode::SetPaddingAuto(YGEdge edge) {
  CheckedEdge(edge);
  FEdgeSetFlag |= kPaddingSet;
}
YGValue TYogaNode::GetPadding(YGEdge edge) const {
  CheckedEdge(edge);
  if (!(FEdgeSetFlag & kPaddingSet)) return kYGValueUndefined;
  return YGNodeStyleGetPadding(FNativePointer, edge);
}

void TYogaNode::SetBorder(YGEdge edge, float border) {
  YGNodeStyleSetBorder(Changeable(), CheckedEdge(edge), Points(border));
  FEdgeSetFlag |= kBorderSet;
}
float TYogaNode::GetBorder(YGEdge edge) const {
  CheckedEdge(edge);
  // Unlike margin and padding, an unset border reads as -1 rather than an undefined value.
  if (!(FEdgeSetFlag & kBorderSet)) return -1;
  return YGNodeStyleGetBorder(FNativePointer, edge);
}

void TYogaNode::SetPosition(YGEdge edge, float value) {
  const float points = Points(value);
  YGNodeStyleSetPosition(Changeable(), CheckedEdge(edge), points);
  FHasSetPosition = true;
  // The edge was already checked inside the Yoga call's arguments, which finish before this line,
  // so the index into FPosition is in range. The stored value is the clamped one.
  FPosition[edge] = YGValueCreate(points, YGUnitPoint);
}
void TYogaNode::SetPositionPercent(YGEdge edge, float percent) {
  const float kept = Percent(percent);
  YGNodeStyleSetPositionPercent(Changeable(), CheckedEdge(edge), kept);
  FHasSetPosition = true;
  // The percent unit is kept so that the text form prints the position with a percent sign.
  FPosition[edge] = YGValueCreate(kept, YGUnitPercent);
}
YGValue TYogaNode::GetPosition(YGEdge edge) const {
  CheckedEdge(edge);
  // One flag covers all edges: after any position setter, every edge is read from Yoga.
  if (!FHasSetPosition) return kYGValueUndefined;
  return YGNodeStyleGetPosition(FNativePointer, edge);
}

// Dimensions

void TYogaNode::SetWidth(float value) {
  const float points = Points(value);
  YGNodeStyleSetWidth(Changeable(), points);
  // FWidth mirrors the last width set through the wrapper, after clamping, for the text form.
  // GetWidth still asks Yoga.
  FWidth = YGValueCreate(points, YGUnitPoint);
}
void TYogaNode::SetWidthAuto() {
  YGNodeStyleSetWidthAuto(Changeable());
  // Auto is recorded with value 0 and the auto unit, so the text form prints "Auto".
  FWidth = YGValueCreate(0, YGUnitAuto);
}
void TYogaNode::SetWidthPercent(float percent) {
  const float kept = Percent(percent);
  YGNodeStyleSetWidthPercent(Changeable(), kept);
  FWidth = YGValueCreate(kept, YGUnitPercent);
}
YGValue TYogaNode::GetWidth() const noexcept {
  return YGNodeStyleGetWidth(FNativePointer);
}
void TYogaNode::SetHeight(float value) {
  const float points = Points(value);
  YGNodeStyleSetHeight(Changeable(), points);
  FHeight = YGValueCreate(points, YGUnitPoint);
}
void TYogaNode::SetHeightAuto() {
  YGNodeStyleSetHeightAuto(Changeable());
  FHeight = YGValueCreate(0, YGUnitAuto);
}
void TYogaNode::SetHeightPercent(float percent) {
  const float kept = Percent(percent);
  YGNodeStyleSetHeightPercent(Changeable(), kept);
  FHeight = YGValueCreate(kept, YGUnitPercent);
}
// The answer comes from Yoga, not from FHeight.
YGValue TYogaNode::GetHeigth() const noexcept {
  return YGNodeStyleGetHeight(FNativePointer);
}

void TYogaNode::SetMinWidth(float value) {
  // Min and max sizes go to Yoga only. No field mirrors them, so the text form leaves them out.
  YGNodeStyleSetMinWidth(Changeable(), Points(value));
}
void TYogaNode::SetMinWidthPercent(float percent) {
  YGNodeStyleSetMinWidthPercent(Changeable(), Percent(percent));
}
YGValue TYogaNode::GetMinWidth() const noexcept {
  return YGNodeStyleGetMinWidth(FNativePointer);
}
void TYogaNode::SetMaxWidth(float value) {
  YGNodeStyleSetMaxWidth(Changeable(), Points(value));
}
void TYogaNode::SetMaxWidthPercent(float percent) {
  YGNodeStyleSetMaxWidthPercent(Changeable(), Percent(percent));
}
YGValue TYogaNode::GetMaxWidth() const noexcept {
  return YGNodeStyleGetMaxWidth(FNativePointer);
}
void TYogaNode::SetMinHeigth(float value) {
  YGNodeStyleSetMinHeight(Changeable(), Points(value));
}
void TYogaNode::SetMinHeigthPercent(float percent) {
  YGNodeStyleSetMinHeightPercent(Changeable(), Percent(percent));
}
YGValue TYogaNode::GetMinHeigth() const noexcept {
  return YGNodeStyleGetMinHeight(FNativePointer);
}
void TYogaNode::SetMaxHeight(float value) {
  YGNodeStyleSetMaxHeight(Changeable(), Points(value));
}
void TYogaNode::SetMaxHeightPercent(float percent) {
  YGNodeStyleSetMaxHeightPercent(Changeable(), Percent(percent));
}
YGValue TYogaNode::GetMaxHeight() const noexcept {
  return YGNodeStyleGetMaxHeight(FNativePointer);
}

float TYogaNode::GetAspectRatio() const noexcept {
  return YGNodeStyleGetAspectRatio(FNativePointer);
}
// A ratio of 0 or of either infinity becomes YGUndefined and skips the clamp. Any other finite
// ratio has its magnitude clamped while copysign keeps its sign: -1e12 becomes -1e8, and 0.5 stays
// 0.5.
void TYogaNode::SetAspectRatio(float value) {
  // A ratio of 0 or of infinity turns a side of 0 into NaN, which Yoga then
  // asserts on; later Yoga versions take such a ratio as none.
  if (value == 0 || std::isinf(value)) value = YGUndefined;
  // Kept where a side times the ratio, or over it, stays finite.
  if (!std::isnan(value))
    value = std::copysign(std::clamp(std::fabs(value), 1 / kMaxRatio, kMaxRatio), value);
  // NaN is passed on as it is, including a ratio of 0 or infinity turned undefined above.
  YGNodeStyleSetAspectRatio(Changeable(), value);
}

}  // namespace ovr
