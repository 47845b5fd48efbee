// The base of the assets tests: the assets layer started as a program starts
// it, a log and a file reader service faked, and the user's folders in a
// temporary folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "assets/assets_units.h"
#include "foundation/startup.h"
#include "tests/support/fake_file_reader.h"
#include "tests/support/fake_services.h"
#include "tests/support/temp_folder.h"

namespace ovr::test {

class AssetsTest : public ::testing::Test {
 protected:
  AssetsTest() {
    FEnvironment.Set("HOME", FHome.Path().c_str());
    FEnvironment.Set("XDG_CONFIG_HOME", nullptr);
    FEnvironment.Set("XDG_CACHE_HOME", nullptr);
    FEnvironment.Set("XDG_DATA_HOME", nullptr);
    FEnvironment.Set("XDG_DOCUMENTS_DIR", nullptr);
    FFiles.emplace();
  }

  /// The user's documents folder as the fixture sets it up.
  std::string Documents() const { return FHome / "Documents"; }
  /// The shared folder as the fixture sets it up.
  std::string Public() const { return FHome / ".local/share"; }

  /// The texts logged at `level`, in order.
  std::vector<std::string> Lines(TovLogLevel level) const {
    std::vector<std::string> lines;
    for (const auto& line : FLog->Lines)
      if (line.Level == level) lines.push_back(line.Text);
    return lines;
  }
  std::vector<std::string> Errors() const { return Lines(TovLogLevel::Error); }

  fakes::TFakeFileReaderService& Files() { return **FFiles; }
  /// Takes the file reader service away.
  void WithoutFileReader() { FFiles.reset(); }

  TTempFolder FHome;
  TEnvironmentScope FEnvironment;
  TUnitsScope FUnits{AssetsUnits()};
  fakes::TRegisteredService<fakes::TFakeLogService> FLog;
  std::optional<fakes::TRegisteredService<fakes::TFakeFileReaderService>> FFiles;
};

}  // namespace ovr::test
