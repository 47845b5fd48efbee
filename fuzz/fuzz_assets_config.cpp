// The assets configuration file, read from arbitrary bytes through a fake
// file reader service. Whatever loads must save to a text that loads back to
// the same text, and no local copy of a packaged file may leave its folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "assets/assets.h"
#include "assets/assets_custom_file.h"
#include "assets/assets_factory.h"
#include "assets/assets_lottie_animation.h"
#include "assets/assets_units.h"
#include "assets/platform_folders.h"
#include "fuzz/fuzz_home.h"
#include "tests/support/fake_file_reader.h"

using namespace ovr;
using fuzz_home::InsideFolder;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_home::UseFuzzHome();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TUnitsScope units(AssetsUnits());
  auto files = std::make_shared<fakes::TFakeFileReaderService>();
  files->WriteFiles = false;
  files->Files["conf/assets.json"] = std::string(reinterpret_cast<const char*>(data), size);
  TovPlatformServicesManager::RegisterService<IOVRFileReaderService>(files);
  TovAssetsManager& manager = *TovAssetsManager::GetCurrent();

  TovAssetsFactory::LoadFromFile(manager, "conf/assets.json");
  const std::string saved = TovAssetsFactory::ConfigText(manager, {}, {});
  files->Files["/elsewhere/assets.json"] = saved;
  TovAssetsFactory::LoadFromFile(manager, "/elsewhere/assets.json");
  if (TovAssetsFactory::ConfigText(manager, {}, {}) != saved) abort();

  for (TovAsset* asset : manager.GetAllAssets()) {
    try {
      if (auto* file = dynamic_cast<TovAssetFile*>(asset)) (void)file->FileName();
      if (auto* animation = dynamic_cast<TovAssetLottieAnimation*>(asset))
        (void)animation->FileName();
    } catch (const Exception&) {
      // An empty uri: refused, and nothing was asked for.
    }
  }
  const std::string documents = GetDocumentsPath();
  const std::string shared = GetPublicPath();
  for (const auto& extraction : files->Extractions)
    if (!InsideFolder(extraction.Target, documents) && !InsideFolder(extraction.Target, shared))
      abort();
  TovPlatformServicesManager::UnregisterService<IOVRFileReaderService>();
  return 0;
}
