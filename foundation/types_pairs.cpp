/*
 * Registers the float pair and its size and point forms with the class registry, and implements
 * their comparison, default tests, and text and integer conversion. Equality goes through
 * SameSingle throughout, so CompareSingles, the stored predicates behind streaming and
 * AreDefaultValues all agree on which values count as the same. A published value equal to its
 * default is not stored.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/format.h"
#include "foundation/numbers.h"
#include "foundation/types.h"

namespace ovr {

template class TovPair<float>;

constinit const TClassInfo TovSinglePair::StaticClassInfo =
    DescribeClass<TovSinglePair, TovPair<float>>("OVR.Types");

const TPropInfo TovSingleSize::PublishedProperties[] = {
    Published<&TovSingleSize::Width, &TovSingleSize::SetWidth, &TovSingleSize::IsValue1Stored>(
        "Width"),
    Published<&TovSingleSize::Height, &TovSingleSize::SetHeight, &TovSingleSize::IsValue2Stored>(
        "Height"),
};
constinit const TClassInfo TovSingleSize::StaticClassInfo =
    DescribeClass<TovSingleSize, TovSinglePair>("OVR.Types", PublishedProperties);

// The static_cast picks the SetPointF overload that takes a TPointF, so the Point property gets a
// single setter address.
const TPropInfo TovSinglePoint::PublishedProperties[] = {
    Published<&TovSinglePoint::X, &TovSinglePoint::SetX, &TovSinglePoint::IsValue1Stored>("X"),
    Published<&TovSinglePoint::Y, &TovSinglePoint::SetY, &TovSinglePoint::IsValue2Stored>("Y"),
    Published<&TovSinglePoint::ToPointF,
              static_cast<void (TovSinglePoint::*)(TPointF)>(&TovSinglePoint::SetPointF)>("Point"),
};
constinit const TClassInfo TovSinglePoint::StaticClassInfo =
    DescribeClass<TovSinglePoint, TovSinglePair>("OVR.Types", PublishedProperties);

int TovSinglePair::CompareSingles(const float& left, const float& right) noexcept {
  // Values that SameSingle treats as equal compare as 0, even where < would order them.
  if (SameSingle(left, right)) return 0;
  return left < right ? -1 : 1;
}

bool TovSinglePair::IsValue1Stored() const {
  return !SameSingle(FValue1, FDefaultValue1);
}

bool TovSinglePair::IsValue2Stored() const {
  return !SameSingle(FValue2, FDefaultValue2);
}

bool TovSinglePair::AreDefaultValues() const {
  return !IsValue1Stored() && !IsValue2Stored();
}

std::string TovSinglePair::ToString() const {
  return Format("%s{Value1=%f, Value2=%f}", ClassName(), FValue1, FValue2);
}

float TovSingleSize::NormalizeValue1(const float& value) const {
  return value < 0 ? 0 : value;
}

float TovSingleSize::NormalizeValue2(const float& value) const {
  return value < 0 ? 0 : value;
}

bool TovSingleSize::IsEmpty() const noexcept {
  // Either side within 1e-4 of zero makes the size empty: 10 × 0.00005 is empty, 10 × 0.001 is
  // not.
  return std::fabs(FValue1) <= 1e-4f || std::fabs(FValue2) <= 1e-4f;
}

namespace {

// Adds 0.5, truncates, then clamps into the int32 range: 2.5 gives 3, 2.4 gives 2, and 3e9 gives
// 2147483647.
int32_t RoundSide(float value) noexcept {
  constexpr int64_t kLow = std::numeric_limits<int32_t>::min();
  constexpr int64_t kHigh = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(
      std::clamp(Trunc(static_cast<long double>(value) + 0.5L), kLow, kHigh));
}

}  // namespace

TSize TovSingleSize::ToSize() const noexcept {
  return {RoundSide(FValue1), RoundSide(FValue2)};
}

std::string TovSingleSize::ToString() const {
  return Format("%s{Width=%f, Height=%f}", ClassName(), FValue1, FValue2);
}

std::string TovSinglePoint::ToString() const {
  return Format("%s{X=%f, Y=%f}", ClassName(), FValue1, FValue2);
}

}  // namespace ovr
