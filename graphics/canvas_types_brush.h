// Fills, strokes and gradients (unit OVR.Canvas.Types): how shapes are
// painted, not how they are drawn.
//
// A brush paints nothing, a solid colour (its own, or a named colour asset's
// through its colour link) or a gradient; a stroke brush adds thickness, join,
// cap and a dash pattern. Every change reaches the brush's owner once: a
// gradient reports its own edits (its points, style and geometry) to the brush
// that owns it, and a caller that sets several things wraps them in the
// brush's `BeginUpdate`/`EndUpdate` to make one report. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "assets/assets_color.h"
#include "foundation/class_info.h"
#include "foundation/geometry.h"
#include "foundation/types.h"

namespace ovr {

enum class TovBrushKind : uint8_t { None, Solid, Gradient };
enum class TovGradientStyle : uint8_t { Linear, Radial };
enum class TovStrokeJoin : uint8_t { Miter, Round, Bevel };
enum class TovStrokeCap : uint8_t { Flat, Round, Butt };
enum class TovStrokeDash : uint8_t { Solid, Dash, Dot, DashDot, DashDotDot };

OVR_ENUM_NAMES(TovBrushKind, "TovBrushKind", "None", "Solid", "Gradient");
OVR_ENUM_NAMES(TovGradientStyle, "TovGradientStyle", "Linear", "Radial");
OVR_ENUM_NAMES(TovStrokeJoin, "TovStrokeJoin", "Miter", "Round", "Bevel");
OVR_ENUM_NAMES(TovStrokeCap, "TovStrokeCap", "Flat", "Round", "Butt");
OVR_ENUM_NAMES(TovStrokeDash, "TovStrokeDash", "Solid", "Dash", "Dot", "DashDot", "DashDotDot");

/// One colour stop of a gradient.
class TovGradientPoint : public TovCollectionItem {
  OVR_PERSISTENT(TovGradientPoint)

 public:
  using TovCollectionItem::TovCollectionItem;

  TAlphaColor Color() const noexcept { return FColor; }
  /// Reports the point as changed when the colour differs.
  void SetColor(TAlphaColor color);
  /// Stores the colour without a report.
  void SetIntColor(TAlphaColor color) noexcept { FColor = color; }
  /// 0 at the gradient's start, 1 at its end; not limited.
  float Offset() const noexcept { return FOffset; }
  /// Reports the point as changed when the offset differs by more than
  /// 1.4E-45; a NaN always differs.
  void SetOffset(float offset);

  /// From another point: colour and offset, without a report.
  void Assign(const TPersistent* source) override;

  static const TPropInfo PublishedProperties[];

 private:
  TAlphaColor FColor = 0;
  float FOffset = 0;
};

/// The stops of a gradient, kept in offset order: a point that reports a
/// change outside a batch of the collection moves to its place before anyone
/// hears of the change. Offsets within the run time's default tolerance count
/// as equal and keep their order, so two stops at one offset (a hard edge)
/// never swap.
class TovGradientPoints : public TovCollection {
  OVR_PERSISTENT(TovGradientPoints)

 public:
  TovGradientPoints(TPersistent* owner, TovCollectionChanged onInternalChanged) noexcept
      : TovCollection(owner, TovGradientPoint::StaticClassInfo, onInternalChanged) {}

  /// A new point at the end: colour 0, offset 0.
  TovGradientPoint* Add();
  /// The point at `index`; EListError outside.
  TovGradientPoint* Points(int32_t index) const;
  /// Puts the points in offset order; reports OrderChanged when one moved.
  void Sort();

 protected:
  /// Sorts first when a point changed, then reports.
  void Update(TCollectionItem* item) override;
  /// Silent while the points are being moved into order.
  void DoInternalChanged(TCollectionItem* item, TovCollectionNotification action) override;

 private:
  /// Moves the points into order without reports; true when one moved.
  bool SortSilently();

  bool FSorting = false;
};

/// A linear or radial gradient: colour stops in offset order and the line
/// from its start point to its stop point.
class TovGradient : public TovPersistent {
  OVR_PERSISTENT(TovGradient)

 public:
  /// Linear, from (0, 0) to (1, 0), white at 0 and black at 1.
  explicit TovGradient(TPersistent* owner = nullptr, TNotifyEvent onInternalChanged = {});

  TovGradientStyle Style() const noexcept { return FStyle; }
  void SetStyle(TovGradientStyle style);
  TPointF StartPoint() const noexcept { return FStartPoint; }
  /// Reports when a coordinate differs by more than 1.4E-45 (a NaN always does).
  void SetStartPoint(TPointF point);
  TPointF StopPoint() const noexcept { return FStopPoint; }
  void SetStopPoint(TPointF point);
  /// The stops. Edits report to the gradient; inside a batch of the
  /// collection nothing is sorted or reported until its end.
  TovGradientPoints* Points() const noexcept { return FPoints.get(); }
  /// Copies the given stops, reporting once, and only when they differ.
  void SetPoints(TovGradientPoints* points);

  /// Appends a stop and puts it in its place (outside a batch of the points).
  void AddPoint(float offset, TAlphaColor color);
  /// Gives the stop at `index` the colour and the offset; EListError outside.
  void SetPoint(int32_t index, float offset, TAlphaColor color);
  /// Deletes the stop at `index`, however few remain; EListError outside.
  void RemovePoint(int32_t index);
  /// Deletes every stop.
  void Clear();
  /// The two default stops again; style and geometry stay.
  void ResetToDefault();
  int32_t Count() const noexcept { return FPoints->Count(); }

  float Offsets(int32_t index) const;
  void SetOffsets(int32_t index, float offset);
  TAlphaColor Colors(int32_t index) const;
  void SetColors(int32_t index, TAlphaColor color);
  /// The first stop's colour; EListError without stops.
  TAlphaColor StartColor() const;
  void SetStartColor(TAlphaColor color);
  /// The last stop's colour; EListError without stops.
  TAlphaColor StopColor() const;
  void SetStopColor(TAlphaColor color);

  static const TPropInfo PublishedProperties[];

 protected:
  /// Into another gradient: style, geometry and stops, one report at most.
  void AssignTo(TPersistent* dest) const override;

 private:
  void PointsChanged(TovCollection* collection, TCollectionItem* item,
                     TovCollectionNotification action);
  void AddDefaultPoints();

  TovGradientStyle FStyle = TovGradientStyle::Linear;
  TPointF FStartPoint{0, 0};
  TPointF FStopPoint{1, 0};
  Owned<TovGradientPoints> FPoints;
  /// The default stops made by the constructor are no change.
  bool FReporting = false;
};

/// A fill: nothing, a solid colour or a gradient.
class TovBrush : public TovPersistent {
  OVR_PERSISTENT(TovBrush)

 public:
  /// Solid, own colour $FF808080, default colour 0.
  explicit TovBrush(TPersistent* owner = nullptr, TNotifyEvent onInternalChanged = {});
  /// Solid, own and default colour `defaultColor`.
  TovBrush(TPersistent* owner, TAlphaColor defaultColor, TNotifyEvent onInternalChanged);

  TovBrushKind Kind() const noexcept { return FKind; }
  void SetKind(TovBrushKind kind);
  TovBrushKind DefaultKind() const noexcept { return FDefaultKind; }
  void SetDefaultKind(TovBrushKind kind) noexcept { FDefaultKind = kind; }
  TAlphaColor DefaultColor() const noexcept { return FDefaultColor; }
  void SetDefaultColor(TAlphaColor color) noexcept { FDefaultColor = color; }
  /// The brush's own colour: the colour link's default colour.
  TAlphaColor Color() const noexcept { return FColorLink->DefaultColor(); }
  /// A different colour reports twice outside a batch: once through the
  /// colour link, once for the brush.
  void SetColor(TAlphaColor color);
  /// The name of the colour asset that overrides the own colour.
  std::string ColorName() const { return FColorLink->Name(); }
  void SetColorName(const std::string& name);
  /// The colour in effect is the link's `Color`: the named colour asset's,
  /// else the own colour.
  TovAssetColorLink* ColorLink() const noexcept { return FColorLink.get(); }
  TovGradient* Gradient() const noexcept { return FGradient.get(); }
  /// Copies the given gradient.
  void SetGradient(TovGradient* gradient);

  bool AreDefaultValues() const override;
  bool IsColorStored() const noexcept;
  bool IsKindStored() const noexcept { return FKind != FDefaultKind; }
  bool IsGradientStored() const noexcept { return FKind == TovBrushKind::Gradient; }

  static const TPropInfo PublishedProperties[];

 protected:
  /// Into any brush, a stroke brush included: the brush part, one report at most.
  void AssignTo(TPersistent* dest) const override;

 private:
  void LinkChanged(TObject* sender, TovAsset* asset);
  void GradientChanged(TObject* sender);

  TovBrushKind FKind = TovBrushKind::Solid;
  TovBrushKind FDefaultKind = TovBrushKind::Solid;
  TAlphaColor FDefaultColor = 0;
  // Freed last-to-first: the colour link, then the gradient.
  Owned<TovGradient> FGradient;
  Owned<TovAssetColorLink> FColorLink;
};

/// An outline: a brush with thickness, join, cap and dash pattern.
class TovStrokeBrush : public TovBrush {
  OVR_PERSISTENT(TovStrokeBrush)

 public:
  /// Thickness 1, mitred joins, flat caps, no dashes.
  explicit TovStrokeBrush(TPersistent* owner = nullptr, TNotifyEvent onInternalChanged = {})
      : TovBrush(owner, onInternalChanged) {}
  TovStrokeBrush(TPersistent* owner, TAlphaColor defaultColor, TNotifyEvent onInternalChanged)
      : TovBrush(owner, defaultColor, onInternalChanged) {}

  float Thickness() const noexcept { return FThickness; }
  /// A negative thickness is 0; a NaN is stored as it is.
  void SetThickness(float thickness);
  TovStrokeJoin Join() const noexcept { return FJoin; }
  void SetJoin(TovStrokeJoin join);
  TovStrokeCap Cap() const noexcept { return FCap; }
  void SetCap(TovStrokeCap cap);
  TovStrokeDash Dash() const noexcept { return FDash; }
  /// A different style resets the dash offset and takes its preset pattern.
  void SetDash(TovStrokeDash dash);
  /// Dash and gap lengths in turn, in units of the thickness.
  std::vector<float> DashArray() const { return FDashArray; }
  float DashOffset() const noexcept { return FDashOffset; }
  TovStrokeDash DefaultDash() const noexcept { return FDefaultDash; }
  void SetDefaultDash(TovStrokeDash dash) noexcept { FDefaultDash = dash; }

  /// The dash pattern of a style: empty for `Solid`.
  static std::vector<float> DashPreset(TovStrokeDash dash);

  bool AreDefaultValues() const override;
  bool IsThicknessStored() const noexcept;
  bool IsDashStored() const noexcept { return FDash != FDefaultDash; }

  static const TPropInfo PublishedProperties[];

 protected:
  /// Into a stroke brush: everything, one report at most. Into a plain brush:
  /// the brush part, so that `Fill := Stroke` copies the paint.
  void AssignTo(TPersistent* dest) const override;

 private:
  TovStrokeJoin FJoin = TovStrokeJoin::Miter;
  float FThickness = 1;
  TovStrokeCap FCap = TovStrokeCap::Flat;
  TovStrokeDash FDash = TovStrokeDash::Solid;
  std::vector<float> FDashArray;
  float FDashOffset = 0;
  TovStrokeDash FDefaultDash = TovStrokeDash::Solid;
};

}  // namespace ovr
