#include "foundation/screen.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/format.h"
#include "foundation/numbers.h"

namespace ovr {
namespace {

int32_t TruncToInt32(long double value) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(Trunc(value), std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// Rounds to single as the hardware does with overflow masked. A direct
// conversion of a value beyond the single range would be undefined; such
// values come from a scale near the smallest single.
float RoundToSingle(long double value) noexcept {
  constexpr long double kMax = std::numeric_limits<float>::max();
  // Halfway between the largest single and 2^128: from here on, an infinity.
  constexpr long double kOverflow = 0x1.ffffffp127L;
  if (std::isfinite(value) && std::fabs(value) > kMax) {
    const float rounded = std::fabs(value) >= kOverflow ? std::numeric_limits<float>::infinity()
                                                        : std::numeric_limits<float>::max();
    return std::signbit(value) ? -rounded : rounded;
  }
  return static_cast<float>(value);
}

}  // namespace

int32_t TovScreenInfo::DpToPx(float value) const noexcept {
  // The product of two singles is exact in extended precision.
  return TruncToInt32(static_cast<long double>(value) * Scale);
}

TPoint TovScreenInfo::DpToPx(TPointF value) const noexcept {
  return {DpToPx(value.X), DpToPx(value.Y)};
}

float TovScreenInfo::PxToDp(int32_t value) const noexcept {
  return RoundToSingle(static_cast<long double>(value) / Scale);
}

TPointF TovScreenInfo::PxToDp(TPoint value) const noexcept {
  return {PxToDp(value.X), PxToDp(value.Y)};
}

std::string TovScreenInfo::ToString() const {
  return Format(
      "TovScreenInfo{PhysicalSize=(%d, %d), Scale=\"%f\", LogicalSize=(%f, %f), IsDefault=%s, "
      "Rotation=%d}",
      PhysicalSize.cx, PhysicalSize.cy, Scale, LogicalSize.cx, LogicalSize.cy,
      IsDefault ? "True" : "False", Rotation);
}

TovScreenInfo TovScreenManager::GetScreen(int32_t index) {
  return RequireService<IOVRScreenService>()->GetScreen(index);
}

TovScreenInfo TovScreenManager::Main() {
  return RequireService<IOVRScreenService>()->GetMainScreen();
}

bool TovScreenManager::IsMainScreenDefined() {
  return RequireService<IOVRScreenService>()->IsMainScreenDefined();
}

}  // namespace ovr
