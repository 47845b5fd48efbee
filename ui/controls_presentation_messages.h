// The numbered messages between a control and its presentation, the values
// some of them carry, and the event types of touch, gestures, paint and
// bounds. The presentation reads these values as laid out here, so their
// layouts are fixed by the assertions below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/classes.h"
#include "foundation/delegate.h"
#include "foundation/geometry.h"
#include "foundation/messaging.h"
#include "foundation/set.h"
#include "ui/controls_types.h"
#include "ui/flex_control.h"

namespace ovr {

class TovCanvas;

/// The numbers of the messages between a control and its presentation.
enum class TovControlMessage : uint16_t {
  Bounds = 1025,
  AdjustBounds = 1026,
  Parent = 1027,
  Index = 1037,
  Enabled = 1043,
  Shown = 1044,
  Hidden = 1045,
  HitTest = 1046,
  Paint = 1047,
  PaintEventChanged = 1048,
  Invalidate = 1049,
  Opacity = 1050,
  Background = 1051,
  Touch = 1052,
  Inited = 1054,
  SetFocus = 1055,
  ResetFocus = 1056,
  IsFocused = 1057,
  FocusChanged = 1058,
  GestureKinds = 1061,
  MeasureSize = 1062,
  Theme = 1063,
  PaintTo = 1064,
  FormChanged = 1065,
  Tap = 1066,
  LongTap = 1067,
  DoubleTap = 1068,
  Zoom = 1069,
  Rotate = 1070,
  ClipChildren = 1071,
  ChildrenAlignment = 1075,
  Padding = 1076,
  FullScreen = 1078,
  Toolbar = 1079,
  SystemStatusBar = 1080,
};

/// The message number of `message`.
constexpr uint16_t MessageId(TovControlMessage message) noexcept {
  return static_cast<uint16_t>(message);
}

enum class TovTouchAction : uint8_t { Undefined, Down, Move, Up, Cancel };
enum class TovGestureKind : uint8_t { Zoom, LongTap, DoubleTap, Rotate };
using TovGestureKinds = TSet<TovGestureKind>;
enum class TovGesturePhase : uint8_t { Begin, End, InProgress, Cancel };
/// What closing a form does (declared here, used by forms).
enum class TovFormCloseAction : uint8_t { None, Hide, Free };

OVR_ENUM_NAMES(TovPositionMode, "TovPositionMode", "Relative", "Absolute");
OVR_ENUM_NAMES(TovSizeDimension, "TovSizeDimension", "Width", "Height");
OVR_ENUM_NAMES(TovGestureKind, "TovGestureKind", "Zoom", "LongTap", "DoubleTap", "Rotate");

/// One touch point.
struct TovTouch {
  TPointF Location;

  static constexpr TovTouch Create(float x, float y) noexcept { return {{x, y}}; }
  static constexpr TovTouch Create(TPointF location) noexcept { return {location}; }
  friend bool operator==(const TovTouch&, const TovTouch&) = default;
};
using TovTouches = std::vector<TovTouch>;

struct TovZoomInfo {
  TPointF InitialFocus;
  TPointF Focus;
  float InitialDistance = 0;
  float Distance = 0;
  TSizeF InitialSize;
  TovGesturePhase Phase = TovGesturePhase::Begin;
  float Scale = 0;

  /// "Focus=(%f, %f), Distance=%f, Phase=%d, Scale=%f".
  std::string ToString() const;
  friend bool operator==(const TovZoomInfo&, const TovZoomInfo&) = default;
};

struct TovRotateInfo {
  TPointF InitialPoint1;
  TPointF InitialPoint2;
  TPointF Point1;
  TPointF Point2;
  float DeltaAngle = 0;
  TovGesturePhase Phase = TovGesturePhase::Begin;

  friend bool operator==(const TovRotateInfo&, const TovRotateInfo&) = default;
};

/// The question of message 1062: the bounds given and the content size the
/// presentation answers in `Size`.
struct TovMeasureSizeInfo {
  TovMeasuringSpecification WidthSpec = TovMeasuringSpecification::Unspecified;
  float Width = 0;
  TovMeasuringSpecification HeightSpec = TovMeasuringSpecification::Unspecified;
  float Height = 0;
  TSizeF Size;
};

/// The value of message 1052: the touches (not owned), the action, and the
/// handled flag that the control writes back.
struct TovTouchMessageValue {
  const TovTouches* Touches = nullptr;
  TovTouchAction Action = TovTouchAction::Undefined;
  bool Handled = false;
};

/// `TovGestureKinds` as message 1061 carries it: one byte, bit n for the n-th kind.
struct TovGestureKindsValue {
  uint8_t Bits = 0;

  TovGestureKinds ToSet() const noexcept { return TovGestureKinds::FromBits(Bits); }
  static TovGestureKindsValue Of(TovGestureKinds kinds) noexcept {
    return {static_cast<uint8_t>(kinds.Bits())};
  }
};

// The layouts that the presentation relies on.
static_assert(sizeof(TovTouch) == 8);
static_assert(sizeof(TovZoomInfo) == 40 && offsetof(TovZoomInfo, Phase) == 32 &&
              offsetof(TovZoomInfo, Scale) == 36);
static_assert(sizeof(TovRotateInfo) == 40 && offsetof(TovRotateInfo, DeltaAngle) == 32 &&
              offsetof(TovRotateInfo, Phase) == 36);
static_assert(sizeof(TovMeasureSizeInfo) == 24 && offsetof(TovMeasureSizeInfo, Size) == 16);
static_assert(offsetof(TovMessage<bool>, Value) == 2 &&
              offsetof(TovMessage<TovGestureKindsValue>, Value) == 2);
static_assert(offsetof(TovMessage<float>, Value) == 4 &&
              offsetof(TovMessage<TovTouch>, Value) == 4);

using TovDoubleTapEvent = TDelegate<void(TObject* sender, const TovTouch& touchDown)>;
using TovLongTapEvent = TDelegate<void(TObject* sender, const TovTouch& touchDown)>;
using TovZoomEvent = TDelegate<void(TObject* sender, const TovZoomInfo& zoomInfo)>;
using TovRotateEvent = TDelegate<void(TObject* sender, const TovRotateInfo& rotateInfo)>;
using TovPaintEvent = TDelegate<void(TObject* sender, TovCanvas* canvas)>;
using TovTouchEvent = TDelegate<void(TObject* sender, const TovTouches& touches,
                                     TovTouchAction action, bool& handled)>;
using TovResizedEvent = TDelegate<void(TObject* sender, TSizeF size)>;
using TovPositionChangedEvent = TDelegate<void(TObject* sender, TPointF position)>;

}  // namespace ovr
