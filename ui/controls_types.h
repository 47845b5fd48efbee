// Control geometry types (unit OVR.Controls.Types): the small settings objects
// a control keeps its layout in (size with aspect ratio, position, size
// constraints, margins, alignment as a flex item, anchors for absolute
// positioning), and the kinds of a control's structural notifications.
//
// Each object is owned by its control and reports a real change of a value
// once to it (see `TovPersistent`); singles compare with `SameSingle`, so "is
// 0" below means equal to 0 in that sense. `AreDefaultValues` and the stored
// tests of the published properties decide what streaming writes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "foundation/platform.h"
#include "foundation/set.h"
#include "foundation/types.h"

namespace ovr {

enum class TovAlignSelf : uint8_t {
  Default = 0,
  Stretch = 1,
  FlexStart = 2,
  FlexEnd = 3,
  Center = 4
};

enum class TovControlLayoutDirection : uint8_t { Inherit = 0, LeftToRight = 1, RightToLeft = 2 };

/// What a control tells the observers of its structure (types_observer.h).
enum class TovNotificationType : uint8_t {
  Destroying = 0,
  ChildInserted = 1,
  ChildRemoved = 2,
  ChildIndexChanged = 3
};
using TovNotificationTypes = TSet<TovNotificationType>;

/// Whether the layout reads right to left, asked of the layout direction
/// service at every call; left to right without one. An answer outside
/// `TovLayoutDirection` raises EovAssertError with `SUnknownValue`.
bool IsRightToLeftLayout();

/// Runs `body` between `object`'s `BeginUpdate` and `EndUpdate`, so that the
/// changes it makes are reported once; the batch ends also when `body` raises.
template <class Body>
void BatchUpdate(TovPersistent& object, Body&& body) {
  object.BeginUpdate();
  try {
    std::forward<Body>(body)();
  } catch (...) {
    object.EndUpdate();
    throw;
  }
  object.EndUpdate();
}

/// Stores `value` in `slot` and reports a change of `object`, unless the two
/// are `SameSingle` (a NaN is never the same, so it always reports).
void SetSingleValue(TovPersistent& object, float& slot, float value);

/// A control's size: the pair's width and height (never negative), an
/// optional aspect ratio "W:H", and a size saved for the flex manager.
class TovSize : public TovSingleSize {
  OVR_PERSISTENT(TovSize)

 public:
  explicit TovSize(TPersistent* owner = nullptr, TNotifyEvent onInternalChanged = {}) noexcept
      : TovSingleSize(owner, onInternalChanged) {}

  /// The ratio text as set, or empty.
  const std::string& AspectRatio() const noexcept { return FAspectRatio; }
  /// Takes "W:H", two 32-bit integers with H not 0, and caches W / H; any
  /// other text clears the ratio and keeps the former cached value. Reports a
  /// change unless the text equals the current one.
  void SetAspectRatio(const std::string& value);
  /// W / H of the last valid ratio text (0 before the first).
  float AspectRationAsSingle() const noexcept { return FCachedAspectRation; }
  bool HasAspectRation() const noexcept { return !FAspectRatio.empty(); }

  TSizeF SavedSize() const noexcept { return FSavedSize; }
  void StoreWidth() noexcept { FSavedSize.cx = Width(); }
  void StoreHeight() noexcept { FSavedSize.cy = Height(); }
  void SaveSize() noexcept { FSavedSize = ToSizeF(); }
  /// Puts the saved width back without a change report.
  void RestoreWidth() { SetWidthWithoutChange(FSavedSize.cx); }
  /// Puts the saved height back without a change report.
  void RestoreHeight() { SetHeightWithoutChange(FSavedSize.cy); }

  /// The pair is at its defaults and there is no aspect ratio.
  bool AreDefaultValues() const override;

  static const TPropInfo PublishedProperties[];

 private:
  std::string FAspectRatio;
  float FCachedAspectRation = 0;
  TSizeF FSavedSize;
};

/// A control's position: the pair's X and Y.
class TovPosition : public TovSinglePoint {
  OVR_PERSISTENT(TovPosition)

 public:
  using TovSinglePoint::TovSinglePoint;
};

/// Minimum and maximum width and height; 0 means no limit.
class TovConstraints : public TovPersistent {
  OVR_PERSISTENT(TovConstraints)

 public:
  using TovPersistent::TovPersistent;

  float MinWidth() const noexcept { return FValues[0]; }
  void SetMinWidth(float value) { SetValue<0>(value); }
  float MaxWidth() const noexcept { return FValues[1]; }
  void SetMaxWidth(float value) { SetValue<1>(value); }
  float MinHeight() const noexcept { return FValues[2]; }
  void SetMinHeight(float value) { SetValue<2>(value); }
  float MaxHeight() const noexcept { return FValues[3]; }
  void SetMaxHeight(float value) { SetValue<3>(value); }

  /// All four are 0.
  bool AreDefaultValues() const override;
  /// "TovConstraints{MinWidth=0.00, MaxWidth=0.00, MinHeight=0.00, MaxHeight=0.00}".
  std::string ToString() const override;

  static const TPropInfo PublishedProperties[];

 protected:
  /// Into another `TovConstraints`, through its setters in one batch.
  void AssignTo(TPersistent* dest) const override;

 private:
  template <int I>
  float Value() const noexcept {
    return FValues[I];
  }
  template <int I>
  void SetValue(float value) {
    SetSingleValue(*this, FValues[I], value);
  }
  template <int I>
  bool IsValueStored() const noexcept;

  std::array<float, 4> FValues{};
};

/// Outer spacing on six edges; `Start` and `End` follow the reading direction.
class TovMargins : public TovPersistent {
  OVR_PERSISTENT(TovMargins)

 public:
  using TovPersistent::TovPersistent;

  float Left() const noexcept { return FValues[0]; }
  void SetLeft(float value) { SetValue<0>(value); }
  float Top() const noexcept { return FValues[1]; }
  void SetTop(float value) { SetValue<1>(value); }
  float Right() const noexcept { return FValues[2]; }
  void SetRight(float value) { SetValue<2>(value); }
  float Bottom() const noexcept { return FValues[3]; }
  void SetBottom(float value) { SetValue<3>(value); }
  float Start() const noexcept { return FValues[4]; }
  void SetStart(float value) { SetValue<4>(value); }
  float End() const noexcept { return FValues[5]; }
  void SetEnd(float value) { SetValue<5>(value); }

  /// The physical left margin: `Right` in a right-to-left layout, else `Left`.
  float LeftRtl() const { return IsRightToLeftLayout() ? Right() : Left(); }
  /// The physical right margin: `Left` in a right-to-left layout, else `Right`.
  float RightRtl() const { return IsRightToLeftLayout() ? Left() : Right(); }
  /// (Left, Top, Right, Bottom), not mirrored; `Start` and `End` are not part of it.
  TRectF ToRectF() const noexcept { return {Left(), Top(), Right(), Bottom()}; }

  /// All six are 0.
  bool AreDefaultValues() const override;
  /// "{Left=0.00, Top=0.00, Right=0.00, Bottom=0.00, Start=0.00, End=0.00}", without the class
  /// name.
  std::string ToString() const override;

  static const TPropInfo PublishedProperties[];

 protected:
  /// Into another `TovMargins`, through its setters in one batch.
  void AssignTo(TPersistent* dest) const override;

 private:
  template <int I>
  float Value() const noexcept {
    return FValues[I];
  }
  template <int I>
  void SetValue(float value) {
    SetSingleValue(*this, FValues[I], value);
  }
  template <int I>
  bool IsValueStored() const noexcept;

  std::array<float, 6> FValues{};
};

/// How a control takes part in its container's flex layout.
class TovControlAlignment : public TovPersistent {
  OVR_PERSISTENT(TovControlAlignment)

 public:
  using TovPersistent::TovPersistent;

  TovAlignSelf AlignSelf() const noexcept { return FAlignSelf; }
  void SetAlignSelf(TovAlignSelf value);
  float FlexGrow() const noexcept { return FFlexGrow; }
  void SetFlexGrow(float value) { SetSingleValue(*this, FFlexGrow, value); }
  float FlexShrink() const noexcept { return FFlexShrink; }
  void SetFlexShrink(float value) { SetSingleValue(*this, FFlexShrink, value); }
  float FlexBasis() const noexcept { return FFlexBasis; }
  void SetFlexBasis(float value) { SetSingleValue(*this, FFlexBasis, value); }
  TovControlLayoutDirection Direction() const noexcept { return FDirection; }
  void SetDirection(TovControlLayoutDirection value);

  /// The three floats are 0, `AlignSelf` is `Default`, `Direction` is `Inherit`.
  bool AreDefaultValues() const override;
  /// "{FlexGrow=0.00, FlexShrink=0.00, FlexBasis=0.00, AlignSelf=0, Direction=0}".
  std::string ToString() const override;

  static const TPropInfo PublishedProperties[];

 protected:
  /// Into another `TovControlAlignment`, through its setters in one batch.
  void AssignTo(TPersistent* dest) const override;

 private:
  bool IsFlexGrowStored() const noexcept;
  bool IsFlexShrinkStored() const noexcept;
  bool IsFlexBasisStored() const noexcept;

  TovAlignSelf FAlignSelf = TovAlignSelf::Default;
  float FFlexGrow = 0;
  float FFlexShrink = 0;
  float FFlexBasis = 0;
  TovControlLayoutDirection FDirection = TovControlLayoutDirection::Inherit;
};

/// Anchors for absolute positioning: six values and the set of anchors that
/// are defined. Setting a value through its property does not define it; the
/// `Set…Defined` operations do both.
class TovRelativePosition : public TovPersistent {
  OVR_PERSISTENT(TovRelativePosition)

 public:
  enum class TovValueType : uint8_t {
    Left = 0,
    Top = 1,
    Right = 2,
    Bottom = 3,
    Start = 4,
    End = 5
  };
  using TovValueTypes = TSet<TovValueType>;

  /// `DefinedValues` starts as [Left, Top].
  using TovPersistent::TovPersistent;

  float Left() const noexcept { return FValues[0]; }
  void SetLeft(float value) { SetValue<0>(value); }
  float Top() const noexcept { return FValues[1]; }
  void SetTop(float value) { SetValue<1>(value); }
  float Right() const noexcept { return FValues[2]; }
  void SetRight(float value) { SetValue<2>(value); }
  float Bottom() const noexcept { return FValues[3]; }
  void SetBottom(float value) { SetValue<3>(value); }
  float Start() const noexcept { return FValues[4]; }
  void SetStart(float value) { SetValue<4>(value); }
  float End() const noexcept { return FValues[5]; }
  void SetEnd(float value) { SetValue<5>(value); }

  TovValueTypes DefinedValues() const noexcept { return FDefinedValues; }
  void SetDefinedValues(TovValueTypes value);

  // Each sets the value and defines its anchor with one change report, and
  // returns the object so that calls chain.
  TovRelativePosition& SetLeftDefined(float left) { return SetDefined<0>(left); }
  TovRelativePosition& SetTopDefined(float top) { return SetDefined<1>(top); }
  TovRelativePosition& SetRightDefined(float right) { return SetDefined<2>(right); }
  TovRelativePosition& SetBottomDefined(float bottom) { return SetDefined<3>(bottom); }
  TovRelativePosition& SetStartDefined(float start) { return SetDefined<4>(start); }
  TovRelativePosition& SetEndDefined(float end) { return SetDefined<5>(end); }

  /// Not both `Left` and `Right` are defined: the width is the control's own.
  bool IsWidthFixed() const noexcept;
  /// Not both `Top` and `Bottom` are defined.
  bool IsHeightFixed() const noexcept;

  /// No anchor is defined and all six values are 0 (so a new object is not).
  bool AreDefaultValues() const override;
  /// "{Left=0.00, Top=0.00, Right=0.00, Bottom=0.00, Start=0.00, End=0.00}", without the class
  /// name.
  std::string ToString() const override;

  static const TPropInfo PublishedProperties[];

 protected:
  /// Into another `TovRelativePosition`: the six values, then the anchors, in one batch.
  void AssignTo(TPersistent* dest) const override;

 private:
  template <int I>
  float Value() const noexcept {
    return FValues[I];
  }
  template <int I>
  void SetValue(float value) {
    SetSingleValue(*this, FValues[I], value);
  }
  template <int I>
  bool IsValueStored() const noexcept {
    return FDefinedValues.Contains(static_cast<TovValueType>(I));
  }
  template <int I>
  TovRelativePosition& SetDefined(float value) {
    BatchUpdate(*this, [&] {
      SetValue<I>(value);
      SetDefinedValues(FDefinedValues + TovValueTypes{static_cast<TovValueType>(I)});
    });
    return *this;
  }
  /// `DefinedValues` as streaming writes it: one bit per anchor.
  int32_t DefinedValuesBits() const noexcept;
  void SetDefinedValuesBits(int32_t bits);
  bool IsDefinedValuesStored() const noexcept;

  std::array<float, 6> FValues{};
  TovValueTypes FDefinedValues{TovValueType::Left, TovValueType::Top};
};

}  // namespace ovr
