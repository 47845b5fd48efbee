// The texts of Yoga's values and enumerations, and a node's text form.
#include <cmath>
#include <span>

#include "foundation/format.h"
#include "ui/facebook_yoga.h"

namespace ovr {

namespace {

template <class E>
std::string TextOf(E value, std::span<const char* const> texts) {
  const auto index = static_cast<int>(value);
  return index >= 0 && static_cast<size_t>(index) < texts.size() ? texts[index] : "";
}

// "Not zero" as the text form decides it: beyond 0.0001 either way. A flex
// that was never set reads as NaN, which is absent, not a value to print.
bool IsPrintable(float value) noexcept {
  return !std::isnan(value) && std::fabs(value) > 0.0001f;
}

}  // namespace

std::string ToString(const YGValue& value) {
  switch (value.unit) {
    case YGUnitUndefined:
      return "Undefined";
    case YGUnitPoint:
      return Format("%f", value.value);
    case YGUnitPercent:
      return Format("%f%%", value.value);
    case YGUnitAuto:
      return "Auto";
  }
  return "";
}

std::string ToString(YGPositionType value) {
  static constexpr const char* kTexts[] = {"Relative", "Absolute"};
  return TextOf(value, kTexts);
}

std::string ToString(YGEdge value) {
  static constexpr const char* kTexts[] = {"Left", "Top",        "Right",    "Bottom", "Start",
                                           "End",  "Horizontal", "Vertical", "All"};
  return TextOf(value, kTexts);
}

std::string ToString(YGAlign value) {
  static constexpr const char* kTexts[] = {"Auto",    "FlexStart", "Center",       "FlexEnd",
                                           "Stretch", "Baseline",  "SpaceBetween", "SpaceAround"};
  return TextOf(value, kTexts);
}

std::string ToString(YGJustify value) {
  static constexpr const char* kTexts[] = {"FlexStart",    "Center",      "FlexEnd",
                                           "SpaceBetween", "SpaceAround", "SpaceEvenly"};
  return TextOf(value, kTexts);
}

std::string ToString(YGDirection value) {
  static constexpr const char* kTexts[] = {"Inherit", "LTR", "RTL"};
  return TextOf(value, kTexts);
}

std::string ToString(YGFlexDirection value) {
  static constexpr const char* kTexts[] = {"Column", "ColumnReverse", "Row", "RowReverse"};
  return TextOf(value, kTexts);
}

std::string ToString(YGWrap value) {
  static constexpr const char* kTexts[] = {"NoWrap", "Wrap", "WrapReverse"};
  return TextOf(value, kTexts);
}

std::string TYogaNode::ToString() const {
  using ovr::ToString;
  // 1. The position type; 2. the positions given through the wrapper.
  std::string parts = Format(", PositionType=%s", ToString(GetPositionType()));
  for (int edge = YGEdgeLeft; edge <= YGEdgeAll; ++edge)
    if (FPosition[edge].unit != YGUnitUndefined)
      parts += Format(", %s=%s", ToString(static_cast<YGEdge>(edge)), ToString(FPosition[edge]));
  // 3. The dimensions given through the wrapper.
  if (FWidth.unit != YGUnitUndefined) parts += Format(", Width=%s", ToString(FWidth));
  if (FHeight.unit != YGUnitUndefined) parts += Format(", Height=%s", ToString(FHeight));
  // 4. The flex values Yoga has, when they say something.
  if (const float flex = GetFlex(); IsPrintable(flex)) parts += Format(", Flex=%f", flex);
  if (const float grow = GetFlexGrow(); IsPrintable(grow)) parts += Format(", FlexGrow=%f", grow);
  if (const float shrink = GetFlexShrink(); IsPrintable(shrink))
    parts += Format(", FlexShrink=%f", shrink);
  // 5. Always: alignment, direction and wrap.
  parts += Format(
      ", AlignItems=%s, AlignSelf=%s, AlignContent=%s, JustifyContent=%s, Direction=%s, "
      "FlexDirection=%s, Wrap=%s",
      ToString(GetAlignItems()), ToString(GetAlignSelf()), ToString(GetAlignContent()),
      ToString(GetJustifyContent()), ToString(GetDirection()), ToString(GetFlexDirection()),
      ToString(GetWrap()));
  const void* const self = this;
  if (FData)
    return Format("%s{Self=\"0x%p\", Data=%s%s}", ClassName(), self, FData->ToString(), parts);
  return Format("%s{Self=\"0x%p\"%s}", ClassName(), self, parts);
}

}  // namespace ovr
