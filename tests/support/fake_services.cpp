/*
 * Bodies of the log, appearance and screen fakes: each call is appended to its fake's record
 * before the configured answer is returned.
 */
#include "tests/support/fake_services.h"

namespace ovr::fakes {

void TFakeLogService::Log(TovLogLevel level, std::string_view message) {
  Lines.push_back({level, std::string(message)});
}

TAlphaColor TFakeSystemAppearanceService::GetAccentColor(int32_t index) {
  AccentIndexes.push_back(index);
  return AccentColor;
}

TovScreenInfo TFakeScreenService::GetScreen(int32_t index) {
  ScreenIndexes.push_back(index);
  // Negative or too-large indexes answer a default description instead of failing, and are still
  // recorded.
  if (index < 0 || static_cast<size_t>(index) >= Screens.size()) return {};
  return Screens[static_cast<size_t>(index)];
}

TovScreenInfo TFakeScreenService::DefaultMainScreen() {
  TovScreenInfo info;
  info.Id = 1;
  info.PhysicalSize = {1080, 1920};
  info.LogicalSize = {360, 640};
  info.Scale = 3;
  info.IsDefault = true;
  return info;
}

void TFakeScreenService::SetScale(float scale) {
  MainScreen.Scale = scale;
  // Logical size follows from the pixels, e.g. 1080 x 1920 at scale 2 gives 540 x 960.
  MainScreen.LogicalSize = {static_cast<float>(MainScreen.PhysicalSize.cx) / scale,
                            static_cast<float>(MainScreen.PhysicalSize.cy) / scale};
}

}  // namespace ovr::fakes
