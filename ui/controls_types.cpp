/*
 * Defines the persistent value objects a control uses for layout (size with an aspect ratio,
 * position, constraints, margins, flex alignment, relative position) and the layout-direction
 * query. Each type lists its published properties as getter, setter and stored-predicate triples,
 * whose indices must match the slots that `ToString` and `AssignTo` read. Setters call `Changed`
 * only when the value really differs. A value is written only when it is non-zero or differs from
 * its declared default. `AssignTo` copies into a destination of the same type inside `BatchUpdate`
 * and hands any other destination to the base class.
 */
#include "ui/controls_types.h"

#include "foundation/format.h"
#include "foundation/numbers.h"

namespace ovr {

namespace {

// Unit name given to every `DescribeClass` call in this file.
constexpr const char* kUnit = "OVR.Controls.Types";

// Every zero test goes through `SameSingle`, so a value that `SameSingle` treats as 0 is neither
// stored nor seen as non-default.
bool IsZero(float value) noexcept {
  return SameSingle(value, 0);
}

// Reads "W:H": both sides 32-bit integers, H not 0. False for anything else.
bool ParseAspectRatio(std::string_view text, float& ratio) noexcept {
  // The shortest form with both sides and a colon, such as "1:2", has three characters.
  if (text.size() < 3) return false;
  // Only the first colon splits the text; everything after it goes to the height scan.
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  int32_t width = 0, height = 0;
  // A zero height is refused before the division. For "16:9", width 16 and height 9 give 16.0/9,
  // which narrows to about 1.7778f.
  if (!ScanInteger32(text.substr(0, colon), width) ||
      !ScanInteger32(text.substr(colon + 1), height) || height == 0)
    return false;
  // Both fit a double exactly, so only the final narrowing rounds.
  ratio = static_cast<float>(static_cast<double>(width) / height);
  return true;
}

}  // namespace

// With no layout-direction service registered, the layout counts as left-to-right.
bool IsRightToLeftLayout() {
  const auto service = TovPlatformServicesManager::RequestService<IOVRLayoutDirectionService>();
  if (!service) return false;
  switch (service->GetLayoutDirection()) {
    case TovLayoutDirection::LeftToRight:
      return false;
    case TovLayoutDirection::RightToLeft:
      return true;
  }
  // Reached only by a direction value matching neither case above.
  RaiseUnknownValue("TovLayoutDirection");
}

// Shared setter for single-precision slots: a value equal under `SameSingle` leaves the slot alone
// and calls no `Changed`.
void SetSingleValue(TovPersistent& object, float& slot, float value) {
  if (SameSingle(slot, value)) return;
  slot = value;
  object.Changed();
}

// Size

const TPropInfo TovSize::PublishedProperties[] = {
    Published<&TovSize::AspectRatio, &TovSize::SetAspectRatio, &TovSize::HasAspectRation>(
        "AspectRatio"),
};
constinit const TClassInfo TovSize::StaticClassInfo =
    DescribeClass<TovSize, TovSingleSize>(kUnit, PublishedProperties);

// Text equal to the current text returns at once. Parsable text updates both the cached ratio and
// the text. Unparsable text empties the text and leaves the cached ratio as it was. In both of
// those cases `Changed` is called, so setting "" over "4:3" fires it once.
void TovSize::SetAspectRatio(const std::string& value) {
  if (value == FAspectRatio) return;
  float ratio = 0;
  if (ParseAspectRatio(value, ratio)) {
    FCachedAspectRation = ratio;
    FAspectRatio = value;
  } else {
    FAspectRatio.clear();
  }
  Changed();
}

// The cached ratio plays no part here: only empty aspect-ratio text and the base defaults count.
bool TovSize::AreDefaultValues() const {
  return TovSingleSize::AreDefaultValues() && FAspectRatio.empty();
}

// Position

constinit const TClassInfo TovPosition::StaticClassInfo =
    DescribeClass<TovPosition, TovSinglePoint>(kUnit);

// Constraints

template <int I>
bool TovConstraints::IsValueStored() const noexcept {
  // Slot `I` of the four is written only while it is non-zero.
  return !IsZero(FValues[I]);
}

// Indices 0 to 3 are MinWidth, MaxWidth, MinHeight and MaxHeight, the same order `ToString` and
// `AssignTo` use for `FValues`.
const TPropInfo TovConstraints::PublishedProperties[] = {
    Published<&TovConstraints::Value<0>, &TovConstraints::SetValue<0>,
              &TovConstraints::IsValueStored<0>>("MinWidth"),
    Published<&TovConstraints::Value<1>, &TovConstraints::SetValue<1>,
              &TovConstraints::IsValueStored<1>>("MaxWidth"),
    Published<&TovConstraints::Value<2>, &TovConstraints::SetValue<2>,
              &TovConstraints::IsValueStored<2>>("MinHeight"),
    Published<&TovConstraints::Value<3>, &TovConstraints::SetValue<3>,
              &TovConstraints::IsValueStored<3>>("MaxHeight"),
};
constinit const TClassInfo TovConstraints::StaticClassInfo =
    DescribeClass<TovConstraints, TovPersistent>(kUnit, PublishedProperties);

bool TovConstraints::AreDefaultValues() const {
  for (const float value : FValues)
    if (!IsZero(value)) return false;
  return true;
}

std::string TovConstraints::ToString() const {
  // Unlike the other types here, this string starts with the class name.
  return Format("%s{MinWidth=%f, MaxWidth=%f, MinHeight=%f, MaxHeight=%f}", ClassName(), FValues[0],
                FValues[1], FValues[2], FValues[3]);
}

void TovConstraints::AssignTo(TPersistent* dest) const {
  auto* constraints = dynamic_cast<TovConstraints*>(dest);
  if (!constraints) return TovPersistent::AssignTo(dest);
  // A copy first: the destination may be this object.
  const std::array<float, 4> values = FValues;
  BatchUpdate(*constraints, [&] {
    constraints->SetMinWidth(values[0]);
    constraints->SetMaxWidth(values[1]);
    constraints->SetMinHeight(values[2]);
    constraints->SetMaxHeight(values[3]);
  });
}

// Margins

template <int I>
bool TovMargins::IsValueStored() const noexcept {
  return !IsZero(FValues[I]);
}

// Slots 0 to 5 are Left, Top, Right, Bottom, Start and End, matching the setter order in
// `AssignTo` and the fields in `ToString`.
const TPropInfo TovMargins::PublishedProperties[] = {
    Published<&TovMargins::Value<0>, &TovMargins::SetValue<0>, &TovMargins::IsValueStored<0>>(
        "Left"),
    Published<&TovMargins::Value<1>, &TovMargins::SetValue<1>, &TovMargins::IsValueStored<1>>(
        "Top"),
    Published<&TovMargins::Value<2>, &TovMargins::SetValue<2>, &TovMargins::IsValueStored<2>>(
        "Right"),
    Published<&TovMargins::Value<3>, &TovMargins::SetValue<3>, &TovMargins::IsValueStored<3>>(
        "Bottom"),
    Published<&TovMargins::Value<4>, &TovMargins::SetValue<4>, &TovMargins::IsValueStored<4>>(
        "Start"),
    Published<&TovMargins::Value<5>, &TovMargins::SetValue<5>, &TovMargins::IsValueStored<5>>(
        "End"),
};
constinit const TClassInfo TovMargins::StaticClassInfo =
    DescribeClass<TovMargins, TovPersistent>(kUnit, PublishedProperties);

// Default only when all six margins are zero.
bool TovMargins::AreDefaultValues() const {
  for (const float value : FValues)
    if (!IsZero(value)) return false;
  return true;
}

std::string TovMargins::ToString() const {
  return Format("{Left=%f, Top=%f, Right=%f, Bottom=%f, Start=%f, End=%f}", FValues[0], FValues[1],
                FValues[2], FValues[3], FValues[4], FValues[5]);
}

void TovMargins::AssignTo(TPersistent* dest) const {
  auto* margins = dynamic_cast<TovMargins*>(dest);
  if (!margins) return TovPersistent::AssignTo(dest);
  // Copied before any setter runs, for the same reason as in the constraints' `AssignTo`.
  const std::array<float, 6> values = FValues;
  BatchUpdate(*margins, [&] {
    margins->SetLeft(values[0]);
    margins->SetTop(values[1]);
    margins->SetRight(values[2]);
    margins->SetBottom(values[3]);
    margins->SetStart(values[4]);
    margins->SetEnd(values[5]);
  });
}

// Control alignment

const TPropInfo TovControlAlignment::PublishedProperties[] = {
    Published<&TovControlAlignment::AlignSelf, &TovControlAlignment::SetAlignSelf>(
        "AlignSelf", static_cast<int32_t>(TovAlignSelf::Default)),
    Published<&TovControlAlignment::FlexGrow, &TovControlAlignment::SetFlexGrow,
              &TovControlAlignment::IsFlexGrowStored>("FlexGrow"),
    Published<&TovControlAlignment::FlexShrink, &TovControlAlignment::SetFlexShrink,
              &TovControlAlignment::IsFlexShrinkStored>("FlexShrink"),
    Published<&TovControlAlignment::FlexBasis, &TovControlAlignment::SetFlexBasis,
              &TovControlAlignment::IsFlexBasisStored>("FlexBasis"),
    Published<&TovControlAlignment::Direction, &TovControlAlignment::SetDirection>(
        "Direction", static_cast<int32_t>(TovControlLayoutDirection::Inherit)),
};
constinit const TClassInfo TovControlAlignment::StaticClassInfo =
    DescribeClass<TovControlAlignment, TovPersistent>(kUnit, PublishedProperties);

// Enumerators compare exactly, so re-setting the same value fires no `Changed`.
void TovControlAlignment::SetAlignSelf(TovAlignSelf value) {
  if (FAlignSelf == value) return;
  FAlignSelf = value;
  Changed();
}

void TovControlAlignment::SetDirection(TovControlLayoutDirection value) {
  if (FDirection == value) return;
  FDirection = value;
  Changed();
}

bool TovControlAlignment::IsFlexGrowStored() const noexcept {
  return !IsZero(FFlexGrow);
}

bool TovControlAlignment::IsFlexShrinkStored() const noexcept {
  return !IsZero(FFlexShrink);
}

bool TovControlAlignment::IsFlexBasisStored() const noexcept {
  return !IsZero(FFlexBasis);
}

// These defaults, `TovAlignSelf::Default` and `TovControlLayoutDirection::Inherit`, are the ones
// declared in the published table, so an object here writes nothing.
bool TovControlAlignment::AreDefaultValues() const {
  return IsZero(FFlexGrow) && IsZero(FFlexShrink) && IsZero(FFlexBasis) &&
         FAlignSelf == TovAlignSelf::Default && FDirection == TovControlLayoutDirection::Inherit;
}

std::string TovControlAlignment::ToString() const {
  return Format("{FlexGrow=%f, FlexShrink=%f, FlexBasis=%f, AlignSelf=%d, Direction=%d}", FFlexGrow,
                FFlexShrink, FFlexBasis, static_cast<int>(FAlignSelf),
                static_cast<int>(FDirection));
}

void TovControlAlignment::AssignTo(TPersistent* dest) const {
  auto* alignment = dynamic_cast<TovControlAlignment*>(dest);
  if (!alignment) return TovPersistent::AssignTo(dest);
  // Every field is read into a local before the batch, so a destination that is this same object
  // still receives the original values.
  const TovAlignSelf alignSelf = FAlignSelf;
  const float grow = FFlexGrow, shrink = FFlexShrink, basis = FFlexBasis;
  const TovControlLayoutDirection direction = FDirection;
  BatchUpdate(*alignment, [&] {
    alignment->SetAlignSelf(alignSelf);
    alignment->SetFlexGrow(grow);
    alignment->SetFlexShrink(shrink);
    alignment->SetFlexBasis(basis);
    alignment->SetDirection(direction);
  });
}

// Relative position

namespace {

// Number of anchor kinds. Bit `i` of the published integer stands for the `TovValueType` whose
// value is `i`.
constexpr int kAnchorCount = 6;
// The anchor set that `IsDefinedValuesStored` treats as the default.
const TovRelativePosition::TovValueTypes kDefaultAnchors{TovRelativePosition::TovValueType::Left,
                                                         TovRelativePosition::TovValueType::Top};

}  // namespace

// `DefinedValues` is published as an integer bit mask, declared default 0b11, which is bits 0 and
// 1.
const TPropInfo TovRelativePosition::PublishedProperties[] = {
    Published<&TovRelativePosition::Value<0>, &TovRelativePosition::SetValue<0>,
              &TovRelativePosition::IsValueStored<0>>("Left"),
    Published<&TovRelativePosition::Value<1>, &TovRelativePosition::SetValue<1>,
              &TovRelativePosition::IsValueStored<1>>("Top"),
    Published<&TovRelativePosition::Value<2>, &TovRelativePosition::SetValue<2>,
              &TovRelativePosition::IsValueStored<2>>("Right"),
    Published<&TovRelativePosition::Value<3>, &TovRelativePosition::SetValue<3>,
              &TovRelativePosition::IsValueStored<3>>("Bottom"),
    Published<&TovRelativePosition::Value<4>, &TovRelativePosition::SetValue<4>,
              &TovRelativePosition::IsValueStored<4>>("Start"),
    Published<&TovRelativePosition::Value<5>, &TovRelativePosition::SetValue<5>,
              &TovRelativePosition::IsValueStored<5>>("End"),
    Published<&TovRelativePosition::DefinedValuesBits, &TovRelativePosition::SetDefinedValuesBits,
              &TovRelativePosition::IsDefinedValuesStored>("DefinedValues", 0b11),
};
constinit const TClassInfo TovRelativePosition::StaticClassInfo =
    DescribeClass<TovRelativePosition, TovPersistent>(kUnit, PublishedProperties);

void TovRelativePosition::SetDefinedValues(TovValueTypes value) {
  if (FDefinedValues == value) return;
  FDefinedValues = value;
  Changed();
}

// Each anchor in the set adds its bit. A set holding the values 0, 2 and 5 gives 1 + 4 + 32 = 37.
int32_t TovRelativePosition::DefinedValuesBits() const noexcept {
  int32_t bits = 0;
  for (int i = 0; i < kAnchorCount; ++i)
    if (FDefinedValues.Contains(static_cast<TovValueType>(i))) bits |= 1 << i;
  return bits;
}

// For example, 67 (0b1000011) keeps bits 0 and 1 and drops bit 6, so the set gets the values 0 and
// 1.
void TovRelativePosition::SetDefinedValuesBits(int32_t bits) {
  // Bits above the six anchors name no anchor and are dropped.
  TovValueTypes anchors;
  for (int i = 0; i < kAnchorCount; ++i)
    if (bits & (1 << i)) anchors.Include(static_cast<TovValueType>(i));
  SetDefinedValues(anchors);
}

// The anchors are written only when they differ from `kDefaultAnchors`.
bool TovRelativePosition::IsDefinedValuesStored() const noexcept {
  return FDefinedValues != kDefaultAnchors;
}

// True unless both Left and Right are defined. {Left} alone gives true; {Left, Right} gives false.
bool TovRelativePosition::IsWidthFixed() const noexcept {
  return !(FDefinedValues.Contains(TovValueType::Left) &&
           FDefinedValues.Contains(TovValueType::Right));
}

// Same rule on the vertical axis with Top and Bottom.
bool TovRelativePosition::IsHeightFixed() const noexcept {
  return !(FDefinedValues.Contains(TovValueType::Top) &&
           FDefinedValues.Contains(TovValueType::Bottom));
}

// Only an empty anchor set together with six zero values counts as default here.
bool TovRelativePosition::AreDefaultValues() const {
  if (!FDefinedValues.IsEmpty()) return false;
  for (const float value : FValues)
    if (!IsZero(value)) return false;
  return true;
}

std::string TovRelativePosition::ToString() const {
  return Format("{Left=%f, Top=%f, Right=%f, Bottom=%f, Start=%f, End=%f}", FValues[0], FValues[1],
                FValues[2], FValues[3], FValues[4], FValues[5]);
}

// The anchors are copied along with the six values and applied after them inside the batch.
void TovRelativePosition::AssignTo(TPersistent* dest) const {
  auto* position = dynamic_cast<TovRelativePosition*>(dest);
  if (!position) return TovPersistent::AssignTo(dest);
  const std::array<float, 6> values = FValues;
  const TovValueTypes anchors = FDefinedValues;
  BatchUpdate(*position, [&] {
    position->SetLeft(values[0]);
    position->SetTop(values[1]);
    position->SetRight(values[2]);
    position->SetBottom(values[3]);
    position->SetStart(values[4]);
    position->SetEnd(values[5]);
    position->SetDefinedValues(anchors);
  });
}

}  // namespace ovr
