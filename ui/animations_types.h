// Animation types (unit OVR.Animation.Types): the options, curves and run
// orders of animations, and the parameter records that the animation service
// makes concrete animations from.
//
// The framework interprets neither the curve kind nor `StartFromCurrent`:
// both are kept for the concrete animations of a platform.
#pragma once

#include <cstdint>

#include "foundation/geometry.h"
#include "foundation/set.h"

namespace ovr {

enum class TovAnimationOption : uint8_t {
  StartFromCurrent = 0,
  AlwaysSetFinalValue = 1,
  AutoReverse = 2,
  ReleaseControlOnFinish = 3,
  ReleaseAnimationOnFinish = 4
};
/// Bit n stands for the option of value n.
using TovAnimationOptions = TSet<TovAnimationOption>;

enum class TovAnimationCurveKind : uint8_t { Linear = 0, EaseIn = 1, EaseOut = 2, EaseInOut = 3 };

/// How a group starts an animation: with the group's pass, or when the
/// animation before it in the group has finished.
enum class TovAnimationRunOrder : uint8_t { Immediately = 0, AfterPrevious = 1 };

struct TovOpacityAnimationParams {
  float StartOpacity = 0;
  float FinishOpacity = 0;
};

struct TovBoundsAnimationParams {
  TRectF StartBounds;
  TRectF FinishBounds;
};

struct TovRotationAnimationParams {
  /// Degrees in [0, 360).
  float StartAngle = 0;
  /// Degrees in [0, 360); equal to `StartAngle` for a full turn.
  float FinishAngle = 0;
  /// The sweep is a whole number of turns, not none.
  bool IsFullTurn = false;
  bool IsClockwise = false;
};
static_assert(sizeof(TovRotationAnimationParams) == 12, "the service reads the record as is");

/// Position, translation and scale (for scale the points hold the X and Y factors).
struct TovPointAnimationParams {
  TPointF StartPoint;
  TPointF FinishPoint;
};

/// `angle` in degrees brought into [0, 360); a remainder within 0.0001 of a
/// whole turn counts as 0. A non-finite angle gives NaN.
float NormalizeAnimationAngle(float angle) noexcept;

/// The rotation record for a turn of `sweepAngle` degrees from `startAngle`:
/// a negative sweep turns counter-clockwise.
TovRotationAnimationParams RotationAnimationParams(float startAngle, float sweepAngle) noexcept;

}  // namespace ovr
