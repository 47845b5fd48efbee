// Screen queries (unit OVR.Screen): the description of one screen with its
// conversions between device-independent units and pixels, and the queries
// that obtain descriptions from the screen service.
//
// The service is requested anew at every query and never kept; without it
// every query raises `EovPlatformService`.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/platform.h"
#include "foundation/types.h"

namespace ovr {

/// One screen as the screen service describes it.
struct TovScreenInfo {
  /// Identifier given by the service.
  int32_t Id = 0;
  /// Size in pixels.
  TSize PhysicalSize;
  /// Size in device-independent units.
  TSizeF LogicalSize;
  /// Pixels per device-independent unit.
  float Scale = 0;
  /// As reported by the service; this system only stores and prints it.
  uint16_t Rotation = 0;
  bool IsDefault = false;
  /// Insets of the safe area: left, top, right, bottom.
  TRectF SafeAreaPadding;

  /// `value` x `Scale` truncated toward zero; NaN gives 0, and products beyond
  /// the 32-bit range are clamped to it.
  int32_t DpToPx(float value) const noexcept;
  /// Each coordinate as `DpToPx` does.
  TPoint DpToPx(TPointF value) const noexcept;
  /// `value` / `Scale` rounded to single; a `Scale` of 0 gives an infinity, or
  /// NaN for 0 pixels.
  float PxToDp(int32_t value) const noexcept;
  /// Each coordinate as `PxToDp` does.
  TPointF PxToDp(TPoint value) const noexcept;
  /// "TovScreenInfo{PhysicalSize=(w, h), Scale="s", LogicalSize=(w, h),
  /// IsDefault=True|False, Rotation=r}"; `Id` and the safe area are left out.
  std::string ToString() const;

  friend bool operator==(const TovScreenInfo&, const TovScreenInfo&) = default;
};

/// Queries about the screens, each answered by the screen service unchanged.
class TovScreenManager {
 public:
  TovScreenManager() = delete;

  static TovScreenInfo GetScreen(int32_t index);
  static TovScreenInfo Main();
  static bool IsMainScreenDefined();
};

}  // namespace ovr
