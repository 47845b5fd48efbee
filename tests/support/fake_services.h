// Fakes of the platform services for tests, and a scope that registers one.
//
// Each fake names the interface it stands for as `TInterface`, so that
// `TRegisteredService<TFakeLogService> log;` makes, registers and later
// unregisters it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/platform.h"
#include "foundation/screen.h"

namespace ovr::fakes {

/// Records every line it is given.
class TFakeLogService : public TInterfacedObject<IOVRLogService> {
 public:
  using TInterface = IOVRLogService;
  struct TLine {
    TovLogLevel Level;
    std::string Text;
    friend bool operator==(const TLine&, const TLine&) = default;
  };

  void Log(TovLogLevel level, std::string_view message) override;

  std::vector<TLine> Lines;
};

/// Answers with the theme and accent colour it is given, and records the
/// accent indexes asked for.
class TFakeSystemAppearanceService : public TInterfacedObject<IOVRSystemAppearanceService> {
 public:
  using TInterface = IOVRSystemAppearanceService;

  TovSystemThemeKind GetThemeKind() override { return ThemeKind; }
  TAlphaColor GetAccentColor(int32_t index) override;

  TovSystemThemeKind ThemeKind = TovSystemThemeKind::Dark;
  TAlphaColor AccentColor = 0xFF2196F3;
  std::vector<int32_t> AccentIndexes;
};

/// Describes the screens it is given; the main screen starts as a default
/// 1080 x 1920 phone screen at scale 3. Records the indexes asked for.
class TFakeScreenService : public TInterfacedObject<IOVRScreenService> {
 public:
  using TInterface = IOVRScreenService;

  /// `Screens[index]`, or an empty description for an index it does not have.
  TovScreenInfo GetScreen(int32_t index) override;
  TovScreenInfo GetMainScreen() override { return MainScreen; }
  bool IsMainScreenDefined() override { return MainScreenDefined; }

  /// Sets the main screen's scale and the logical size that goes with its pixels.
  void SetScale(float scale);
  static TovScreenInfo DefaultMainScreen();

  TovScreenInfo MainScreen = DefaultMainScreen();
  bool MainScreenDefined = true;
  std::vector<TovScreenInfo> Screens;
  std::vector<int32_t> ScreenIndexes;
};

/// Makes a `Fake`, registers it under `Fake::TInterface` for the life of the
/// scope, and gives access to it.
template <class Fake>
class TRegisteredService {
 public:
  TRegisteredService() : FService(std::make_shared<Fake>()) {
    TovPlatformServicesManager::RegisterService<typename Fake::TInterface>(FService);
  }
  ~TRegisteredService() {
    TovPlatformServicesManager::UnregisterService<typename Fake::TInterface>();
  }
  TRegisteredService(const TRegisteredService&) = delete;
  TRegisteredService& operator=(const TRegisteredService&) = delete;

  Fake& operator*() const noexcept { return *FService; }
  Fake* operator->() const noexcept { return FService.get(); }
  const std::shared_ptr<Fake>& Get() const noexcept { return FService; }

 private:
  std::shared_ptr<Fake> FService;
};

}  // namespace ovr::fakes
