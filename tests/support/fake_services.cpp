#include "tests/support/fake_services.h"

namespace ovr::fakes {

void TFakeLogService::Log(TovLogLevel level, std::string_view message) {
  Lines.push_back({level, std::string(message)});
}

TAlphaColor TFakeSystemAppearanceService::GetAccentColor(int32_t index) {
  AccentIndexes.push_back(index);
  return AccentColor;
}

}  // namespace ovr::fakes
