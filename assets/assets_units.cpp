/*
 * Gives the assets layer's start-up table as a span over one fixed array, built once, that
 * start-up walks in order.
 */
#include "assets/assets_units.h"

#include "assets/assets.h"
#include "assets/assets_color.h"
#include "assets/assets_custom_file.h"
#include "assets/assets_factory.h"
#include "assets/assets_font.h"
#include "assets/assets_lottie_animation.h"
#include "assets/assets_style.h"
#include "assets/platform_folders.h"
#include "foundation/log.h"
#include "foundation/main_queue.h"
#include "foundation/message_manager.h"
#include "foundation/platform.h"

namespace ovr {

std::span<const TUnitEntry> AssetsUnits() {
  // Static, so the returned span stays valid after the call; the folders unit comes before every
  // asset unit, and the assets manager unit is last.
  static const TUnitEntry units[] = {
      // The run time's own services first, so that they are shut down last.
      MainQueueUnit,        MessageManagerUnit,        PlatformUnit,    LogUnit,
      PlatformFoldersUnit,  AssetsFactoryUnit,         AssetsColorUnit, AssetsFontUnit,
      AssetsCustomFileUnit, AssetsLottieAnimationUnit, AssetsStyleUnit, AssetsUnit,
  };
  return units;
}

}  // namespace ovr
