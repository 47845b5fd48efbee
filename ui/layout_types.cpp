/*
 * Implements the two flex container settings objects, children alignment and padding: their
 * property tables, default checks, text forms and copying. A setter stores a value and reports a
 * change only when the value differs. Defaults are stored directly and never reported, yet they
 * decide what AreDefaultValues and the stored checks answer, so streams write only fields that
 * differ from them. AssignTo copies the source into locals, then sets the destination inside
 * BatchUpdate.
 */
#include "ui/layout_types.h"

#include "foundation/format.h"
#include "foundation/numbers.h"

namespace ovr {

namespace {

constexpr const char* kUnit = "OVR.Layout.Types";

// Turns an enumeration value into its number, used both as a property table default and for the %d
// fields of ToString.
template <class E>
constexpr int32_t Ordinal(E value) {
  return static_cast<int32_t>(value);
}

}  // namespace

// Children alignment

const TPropInfo TovChildrenAlignment::PublishedProperties[] = {
    Published<&TovChildrenAlignment::Direction, &TovChildrenAlignment::SetDirection,
              &TovChildrenAlignment::IsDirectionStored>("Direction"),
    Published<&TovChildrenAlignment::Wrap, &TovChildrenAlignment::SetWrap>(
        "Wrap", Ordinal(TovFlexWrap::Nowrap)),
    Published<&TovChildrenAlignment::JustifyContent, &TovChildrenAlignment::SetJustifyContent>(
        "JustifyContent", Ordinal(TovJustifyContent::FlexStart)),
    Published<&TovChildrenAlignment::AlignItems, &TovChildrenAlignment::SetAlignItems>(
        "AlignItems", Ordinal(TovAlignItems::Stretch)),
    Published<&TovChildrenAlignment::AlignContent, &TovChildrenAlignment::SetAlignContent>(
        "AlignContent", Ordinal(TovAlignContent::Stretch)),
};
constinit const TClassInfo TovChildrenAlignment::StaticClassInfo =
    DescribeClass<TovChildrenAlignment, TovPersistent>(kUnit, PublishedProperties);

// Direction is measured against the container's own default, not Row: for a container whose
// default is Column, Direction Column counts as default and is not written.
bool TovChildrenAlignment::AreDefaultValues() const {
  return FDirection == FDefaultDirection && FWrap == TovFlexWrap::Nowrap &&
         FJustifyContent == TovJustifyContent::FlexStart && FAlignItems == TovAlignItems::Stretch &&
         FAlignContent == TovAlignContent::Stretch;
}

std::string TovChildrenAlignment::ToString() const {
  return Format(
      "ChildrenAlignment{Direction=%d, Wrap=%d, JustifyContent=%d, AlignItems=%d, "
      "AlignContent=%d}",
      Ordinal(FDirection), Ordinal(FWrap), Ordinal(FJustifyContent), Ordinal(FAlignItems),
      Ordinal(FAlignContent));
}

void TovChildrenAlignment::AssignTo(TPersistent* dest) const {
  auto* alignment = dynamic_cast<TovChildrenAlignment*>(dest);
  if (!alignment) return TovPersistent::AssignTo(dest);
  // Copies first: the destination may be this object.
  const TovFlexDirection direction = FDirection, defaultDirection = FDefaultDirection;
  const TovFlexWrap wrap = FWrap;
  const TovJustifyContent justify = FJustifyContent;
  const TovAlignItems items = FAlignItems;
  const TovAlignContent content = FAlignContent;
  BatchUpdate(*alignment, [&] {
    // Direction goes through its setter so the destination reports it; DefaultDirection has no
    // reporting setter, so copying it alone raises no change report.
    alignment->SetDirection(direction);
    alignment->SetDefaultDirection(defaultDirection);
    alignment->SetWrap(wrap);
    alignment->SetJustifyContent(justify);
    alignment->SetAlignItems(items);
    alignment->SetAlignContent(content);
  });
}

// Padding

template <int I>
bool TovPadding::IsValueStored() const noexcept {
  // Compares with SameSingle rather than ==, so an edge is written only when it differs from its
  // own default under that comparison.
  return !SameSingle(FValues[I], FDefaultValues[I]);
}

const TPropInfo TovPadding::PublishedProperties[] = {
    Published<&TovPadding::Value<0>, &TovPadding::SetValue<0>, &TovPadding::IsValueStored<0>>(
        "Left"),
    Published<&TovPadding::Value<1>, &TovPadding::SetValue<1>, &TovPadding::IsValueStored<1>>(
        "Top"),
    Published<&TovPadding::Value<2>, &TovPadding::SetValue<2>, &TovPadding::IsValueStored<2>>(
        "Right"),
    Published<&TovPadding::Value<3>, &TovPadding::SetValue<3>, &TovPadding::IsValueStored<3>>(
        "Bottom"),
    Published<&TovPadding::Value<4>, &TovPadding::SetValue<4>, &TovPadding::IsValueStored<4>>(
        "Start"),
    Published<&TovPadding::Value<5>, &TovPadding::SetValue<5>, &TovPadding::IsValueStored<5>>(
        "End"),
};
constinit const TClassInfo TovPadding::StaticClassInfo =
    DescribeClass<TovPadding, TovPersistent>(kUnit, PublishedProperties);

void TovPadding::SetValues(float left, float top, float right, float bottom, float start,
                           float end) {
  BatchUpdate(*this, [&] {
    SetLeft(left);
    SetTop(top);
    SetRight(right);
    SetBottom(bottom);
    SetStart(start);
    SetEnd(end);
  });
}

// No change report is made, so a listener such as the owning layout's padding callback does not
// run from this call.
void TovPadding::SetValuesWithoutChange(float left, float top, float right, float bottom,
                                        float start, float end) noexcept {
  FValues = {left, top, right, bottom, start, end};
}

// Changing a default alters what AreDefaultValues and the stored checks report without a change
// report: with Left at 8, setting the left default to 8 stops Left from being written.
void TovPadding::SetDefaultValues(float left, float top, float right, float bottom, float start,
                                  float end) noexcept {
  FDefaultValues = {left, top, right, bottom, start, end};
}

TRectF TovPadding::ToRectF() const {
  // One question to the service for both sides, so that they cannot disagree.
  const bool rightToLeft = IsRightToLeftLayout();
  // Start and End take no part. In a right-to-left layout with Left 4 and Right 10, the
  // rectangle's left is 10 and its right is 4.
  return {rightToLeft ? Right() : Left(), Top(), rightToLeft ? Left() : Right(), Bottom()};
}

bool TovPadding::AreDefaultValues() const {
  for (size_t i = 0; i < FValues.size(); ++i)
    if (!SameSingle(FValues[i], FDefaultValues[i])) return false;
  return true;
}

std::string TovPadding::ToString() const {
  return Format("Padding{Left=%f, Top=%f, Right=%f, Bottom=%f, Start=%f, End=%f}", FValues[0],
                FValues[1], FValues[2], FValues[3], FValues[4], FValues[5]);
}

void TovPadding::AssignTo(TPersistent* dest) const {
  auto* padding = dynamic_cast<TovPadding*>(dest);
  if (!padding) return TovPersistent::AssignTo(dest);
  // Both arrays are copied before any setter runs, as the destination may be this padding.
  const std::array<float, 6> values = FValues, defaults = FDefaultValues;
  BatchUpdate(*padding, [&] {
    padding->SetLeft(values[0]);
    padding->SetTop(values[1]);
    padding->SetRight(values[2]);
    padding->SetBottom(values[3]);
    padding->SetStart(values[4]);
    padding->SetEnd(values[5]);
    // The defaults are written straight into the private array, with no report, after the values
    // have been set.
    padding->FDefaultValues = defaults;
  });
}

}  // namespace ovr
