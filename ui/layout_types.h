// Layout types (unit OVR.Layout.Types): a flex container's settings for its
// children, its padding, and the interface by which the flex manager knows a
// flex container.
//
// The enumerations number their values differently from each other and from
// Yoga (`Stretch` is 0 in `TovAlignItems` and 3 in `TovAlignContent`); the
// flex manager maps each to Yoga's own.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "ui/controls_types.h"

namespace ovr {

enum class TovFlexDirection : uint8_t { Column = 0, Row = 1, ColumnReverse = 2, RowReverse = 3 };
enum class TovFlexWrap : uint8_t { Nowrap = 0, Wrap = 1 };
enum class TovJustifyContent : uint8_t {
  FlexStart = 0,
  FlexEnd = 1,
  Center = 2,
  SpaceBetween = 3,
  SpaceAround = 4,
  SpaceEvenly = 5
};
enum class TovAlignItems : uint8_t { Stretch = 0, FlexStart = 1, FlexEnd = 2, Center = 3 };
enum class TovAlignContent : uint8_t {
  FlexStart = 0,
  FlexEnd = 1,
  Center = 2,
  Stretch = 3,
  SpaceBetween = 4,
  SpaceAround = 5
};

// Streams and styles write and read these by the names of their values.
OVR_ENUM_NAMES(TovFlexDirection, "TovFlexDirection", "Column", "Row", "ColumnReverse",
               "RowReverse");
OVR_ENUM_NAMES(TovFlexWrap, "TovFlexWrap", "Nowrap", "Wrap");
OVR_ENUM_NAMES(TovJustifyContent, "TovJustifyContent", "FlexStart", "FlexEnd", "Center",
               "SpaceBetween", "SpaceAround", "SpaceEvenly");
OVR_ENUM_NAMES(TovAlignItems, "TovAlignItems", "Stretch", "FlexStart", "FlexEnd", "Center");
OVR_ENUM_NAMES(TovAlignContent, "TovAlignContent", "FlexStart", "FlexEnd", "Center", "Stretch",
               "SpaceBetween", "SpaceAround");

/// How a flex container arranges its children. `Direction` is written out
/// only when it differs from `DefaultDirection`, which the container's class
/// chooses (a column layout, a row layout).
class TovChildrenAlignment : public TovPersistent {
  OVR_PERSISTENT(TovChildrenAlignment)

 public:
  using TovPersistent::TovPersistent;

  TovFlexDirection Direction() const noexcept { return FDirection; }
  void SetDirection(TovFlexDirection value) { SetField(FDirection, value); }
  TovFlexWrap Wrap() const noexcept { return FWrap; }
  void SetWrap(TovFlexWrap value) { SetField(FWrap, value); }
  TovJustifyContent JustifyContent() const noexcept { return FJustifyContent; }
  void SetJustifyContent(TovJustifyContent value) { SetField(FJustifyContent, value); }
  TovAlignItems AlignItems() const noexcept { return FAlignItems; }
  void SetAlignItems(TovAlignItems value) { SetField(FAlignItems, value); }
  TovAlignContent AlignContent() const noexcept { return FAlignContent; }
  void SetAlignContent(TovAlignContent value) { SetField(FAlignContent, value); }
  /// Plain field access: no change report.
  TovFlexDirection DefaultDirection() const noexcept { return FDefaultDirection; }
  void SetDefaultDirection(TovFlexDirection value) noexcept { FDefaultDirection = value; }

  /// `Direction` is `DefaultDirection` and the rest are at their defaults.
  bool AreDefaultValues() const override;
  /// "ChildrenAlignment{Direction=1, Wrap=0, JustifyContent=0, AlignItems=0, AlignContent=3}".
  std::string ToString() const override;

  static const TPropInfo PublishedProperties[];

 protected:
  /// Into another `TovChildrenAlignment` in one batch: `Direction` through
  /// its setter, `DefaultDirection` directly, then the rest through the setters.
  void AssignTo(TPersistent* dest) const override;

 private:
  template <class E>
  void SetField(E& field, E value) {
    if (field == value) return;
    field = value;
    Changed();
  }
  bool IsDirectionStored() const noexcept { return FDirection != FDefaultDirection; }

  TovFlexDirection FDirection = TovFlexDirection::Row;
  TovFlexWrap FWrap = TovFlexWrap::Nowrap;
  TovJustifyContent FJustifyContent = TovJustifyContent::FlexStart;
  TovAlignItems FAlignItems = TovAlignItems::Stretch;
  TovAlignContent FAlignContent = TovAlignContent::Stretch;
  TovFlexDirection FDefaultDirection = TovFlexDirection::Row;
};

/// A flex container's inner spacing on six edges, each with a default that
/// the owning container sets after making it; an edge is written out when it
/// differs from its default.
class TovPadding : public TovPersistent {
  OVR_PERSISTENT(TovPadding)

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

  /// The six edges through their setters, with at most one change report.
  void SetValues(float left, float top, float right, float bottom, float start, float end);
  /// Stores the six edges without a report.
  void SetValuesWithoutChange(float left, float top, float right, float bottom, float start,
                              float end) noexcept;
  /// Stores the six defaults; the values stay and nothing is reported.
  void SetDefaultValues(float left, float top, float right, float bottom, float start,
                        float end) noexcept;

  /// The physical left padding: `Right` in a right-to-left layout, else `Left`.
  float LeftRtl() const { return IsRightToLeftLayout() ? Right() : Left(); }
  /// The physical right padding: `Left` in a right-to-left layout, else `Right`.
  float RightRtl() const { return IsRightToLeftLayout() ? Left() : Right(); }
  /// (LeftRtl, Top, RightRtl, Bottom): unlike the margins', mirrored.
  TRectF ToRectF() const;

  /// Every edge equals its default.
  bool AreDefaultValues() const override;
  /// "Padding{Left=0.00, Top=0.00, Right=0.00, Bottom=0.00, Start=0.00, End=0.00}".
  std::string ToString() const override;

  static const TPropInfo PublishedProperties[];

 protected:
  /// Into another `TovPadding` in one batch: the values through its setters,
  /// the defaults directly.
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
  std::array<float, 6> FDefaultValues{};
};

/// The mark of a flex container: the flex manager styles the Yoga node of a
/// control that supports it from these settings.
class IOVRFlexContainer : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{E4A4C9FB-B72D-44A8-976D-D2DE61CF901C}");
  static constexpr const char* Name = "IOVRFlexContainer";
  /// Copies `value` into the container's children alignment.
  virtual void SetChildrenAlignment(const TovChildrenAlignment* value) = 0;
  virtual TovChildrenAlignment* GetChildrenAlignment() = 0;
  /// Copies `value` into the container's padding.
  virtual void SetPadding(const TovPadding* value) = 0;
  virtual TovPadding* GetPadding() = 0;
};

}  // namespace ovr
