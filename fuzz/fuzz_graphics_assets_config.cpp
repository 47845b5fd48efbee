// The assets configuration file with the asset kinds of the graphics layer
// (bitmap sets and SVG images), read from arbitrary bytes through a fake file
// reader service. Whatever loads must save to a text that loads back to the
// same text; no local copy of an SVG image's files may leave the documents
// folder, no bitmap set may dump outside the dump folder, and no bitmap
// set's image may be read from outside the configuration's folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "assets/assets.h"
#include "assets/assets_factory.h"
#include "assets/platform_folders.h"
#include "fuzz/fuzz_home.h"
#include "graphics/assets_bitmap_set.h"
#include "graphics/assets_svg.h"
#include "graphics/bitmap_set_dump.h"
#include "graphics/graphics_units.h"
#include "tests/support/fake_file_reader.h"

using namespace ovr;
using fuzz_home::InsideFolder;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_home::UseFuzzHome();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TUnitsScope units(GraphicsUnits());
  auto files = std::make_shared<fakes::TFakeFileReaderService>();
  files->WriteFiles = false;
  files->Files["conf/assets.json"] = std::string(reinterpret_cast<const char*>(data), size);
  TovPlatformServicesManager::RegisterService<IOVRFileReaderService>(files);
  TovAssetsManager& manager = *TovAssetsManager::GetCurrent();

  TovAssetsFactory::LoadFromFile(manager, "conf/assets.json");
  std::string saved;
  try {
    saved = TovAssetsFactory::ConfigText(manager, {}, {});
  } catch (const EJSONException&) {
    abort();  // everything read from JSON can be written as JSON
  }
  files->Files["/elsewhere/assets.json"] = saved;
  TovAssetsFactory::LoadFromFile(manager, "/elsewhere/assets.json");
  if (TovAssetsFactory::ConfigText(manager, {}, {}) != saved) abort();

  const std::string documents = GetDocumentsPath();
  const std::string cache = GetCachePath();
  for (TovAsset* asset : manager.GetAllAssets()) {
    if (auto* svg = dynamic_cast<TovAssetSVG*>(asset)) {
      for (const bool vector : {false, true}) {
        try {
          (void)(vector ? svg->VectorFileName() : svg->SVGFileName());
        } catch (const Exception&) {
          // An empty uri: refused, and nothing was asked for.
        }
      }
    }
    if (auto* set = dynamic_cast<TovAssetBitmapSet*>(asset)) {
      const std::optional<std::string> folder = BitmapSetDumpFolder(cache, asset->Name());
      if (folder && !InsideFolder(*folder, cache)) abort();
      for (const auto& entry : set->Entries())
        if (!entry->Uri().empty() && !IsConfinedUriText(entry->UriSource().Text)) abort();
    }
  }
  for (const auto& extraction : files->Extractions)
    if (!InsideFolder(extraction.Target, documents)) abort();
  TovPlatformServicesManager::UnregisterService<IOVRFileReaderService>();
  return 0;
}
