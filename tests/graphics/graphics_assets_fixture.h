// The base of the tests of the asset kinds that need bitmaps: the graphics
// layer started as a program starts it; log, screen, file reader and bitmap
// services faked; the user's folders in a temporary folder of the test's own;
// and a count of the changes that the links of a name hear of.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "foundation/startup.h"
#include "graphics/graphics_units.h"
#include "tests/assets/test_asset.h"
#include "tests/support/fake_file_reader.h"
#include "tests/support/fake_services.h"
#include "tests/support/graphics/fake_bitmap_service.h"
#include "tests/support/temp_folder.h"

namespace ovr::test {

class GraphicsAssetsTest : public ::testing::Test {
 protected:
  GraphicsAssetsTest() {
    FEnvironment.Set("HOME", FHome.Path().c_str());
    for (const char* name :
         {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR"})
      FEnvironment.Set(name, nullptr);
    FFiles.emplace();
  }

  std::string Documents() const { return FHome / "Documents"; }
  std::string Cache() const { return FHome / ".cache"; }

  std::vector<std::string> Lines(TovLogLevel level) const {
    std::vector<std::string> lines;
    for (const auto& line : FLog->Lines)
      if (line.Level == level) lines.push_back(line.Text);
    return lines;
  }
  std::vector<std::string> Errors() const { return Lines(TovLogLevel::Error); }

  fakes::TFakeFileReaderService& Files() { return **FFiles; }
  void WithoutFileReader() { FFiles.reset(); }
  fakes::TFakeBitmapService& Bitmaps() { return *FBitmaps; }
  std::vector<std::string> BitmapCalls(const std::string& prefix) const {
    return FBitmaps->CallsStartingWith(prefix);
  }

  /// Counts the changes the links of `name` hear of.
  int* Watch(const std::string& name) {
    FWatchers.push_back(std::make_unique<TLinkRecorder>());
    TLinkRecorder& recorder = *FWatchers.back();
    FLinks.push_back(Make<TovAssetLink>(FManager.get(), recorder.Event()));
    FLinks.back()->SetName(name);
    FCounts.push_back(std::make_unique<int>(0));
    int* count = FCounts.back().get();
    recorder.Action = [count](TovAsset*) { ++*count; };
    return count;
  }

  TTempFolder FHome;
  TEnvironmentScope FEnvironment;
  TUnitsScope FUnits{GraphicsUnits()};
  fakes::TRegisteredService<fakes::TFakeLogService> FLog;
  fakes::TRegisteredService<fakes::TFakeScreenService> FScreen;
  fakes::TBitmapServiceScope FBitmaps;
  std::optional<fakes::TRegisteredService<fakes::TFakeFileReaderService>> FFiles;
  Owned<TovAssetsManager> FManager = Make<TovAssetsManager>();
  std::vector<std::unique_ptr<TLinkRecorder>> FWatchers;
  std::vector<std::unique_ptr<int>> FCounts;
  // Freed first: links leave the manager before it goes.
  std::vector<Owned<TovAssetLink>> FLinks;
};

}  // namespace ovr::test
