#include "ui/animations_types.h"

#include <cmath>

namespace ovr {

namespace {

constexpr double kAngleTolerance = 0.0001;

// The remainder by a whole turn, with the sign of `angle`. `fmod` is exact,
// where subtracting 360 times the truncated quotient loses every digit of a
// large angle.
double TurnRemainder(double angle) noexcept {
  return std::fmod(angle, 360.0);
}

// In double, so that a start angle plus a long sweep loses no digits.
float Normalize(double angle) noexcept {
  const double remainder = TurnRemainder(angle);
  // Within the tolerance of a whole turn, either way, is a whole turn.
  if (std::fabs(remainder) <= kAngleTolerance || 360.0 - std::fabs(remainder) <= kAngleTolerance)
    return 0;
  // Just below 0 the sum rounds to 360 as a single, which is a whole turn.
  const float result = static_cast<float>(remainder < 0 ? remainder + 360.0 : remainder);
  return result >= 360.0f ? 0.0f : result;
}

}  // namespace

float NormalizeAnimationAngle(float angle) noexcept {
  return Normalize(angle);
}

TovRotationAnimationParams RotationAnimationParams(float startAngle, float sweepAngle) noexcept {
  TovRotationAnimationParams params;
  params.StartAngle = NormalizeAnimationAngle(startAngle);
  params.IsClockwise = sweepAngle >= 0;
  params.IsFullTurn = std::fabs(sweepAngle) > kAngleTolerance &&
                      std::fabs(TurnRemainder(sweepAngle)) <= kAngleTolerance;
  params.FinishAngle = Normalize(static_cast<double>(params.StartAngle) + sweepAngle);
  return params;
}

}  // namespace ovr
