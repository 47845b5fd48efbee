// Robustness over a peer project's SVG test suite: every file loads to the
// end or fails with an ovr::Exception; nothing crashes and no other
// exception escapes. Under the sanitizers this also checks every path the
// files reach for memory and undefined-behaviour faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "tests/support/paths.h"
#include "vectorimage/reader_svg.h"

namespace ovr {
namespace {

namespace fs = std::filesystem;

TEST(ReaderCorpus, EveryFileLoadsOrFailsWithAnOvrException) {
  const fs::path dir = ovr::test::CorpusDir();
  if (dir.empty() || !fs::is_directory(dir)) GTEST_SKIP() << "corpus not found at " << dir;
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file() && entry.path().extension() == ".svg")
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());

  std::map<std::string, int> outcomes;
  for (const fs::path& file : files) {
    Owned<TovVectorDocument> document = Make<TovVectorDocument>();
    Owned<TovVectorReaderSVG> reader = Make<TovVectorReaderSVG>(*document);
    try {
      reader->LoadFromFile(file.string());
      switch (reader->Result()) {
        case TovResultParsing::Success:
          ++outcomes["Success"];
          break;
        case TovResultParsing::SuccessWithWarnings:
          ++outcomes["SuccessWithWarnings"];
          break;
        case TovResultParsing::Failed:
          ++outcomes["Failed"];
          break;
      }
    } catch (const Exception& e) {
      ++outcomes[std::string("raised ") + e.ClassName()];
    } catch (const std::exception& e) {
      ADD_FAILURE() << file << ": " << e.what();
    }
  }
  std::string summary;
  for (const auto& [outcome, count] : outcomes)
    summary += outcome + ": " + std::to_string(count) + "\n";
  std::cout << files.size() << " files\n" << summary;
}

}  // namespace
}  // namespace ovr
