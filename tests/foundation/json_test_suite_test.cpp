// The public JSON parsing test suite (MIT licence, beside the project in
// shared/corpus/json-test-suite) through the outside JSON reader: every text
// that must be accepted is, with the library's values; every text that must
// be refused is; the texts a parser may take either way only must not harm
// it. Skipped when the checkout has no suite.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/json_input.h"
#include "tests/support/paths.h"

namespace ovr {
namespace {

namespace fs = std::filesystem;
using TJson = nlohmann::ordered_json;

std::string ReadBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The suite's files whose names begin with `prefix`, in name order.
std::vector<fs::path> SuiteFiles(const char* prefix) {
  std::vector<fs::path> files;
  const fs::path dir = test::JsonTestSuiteDir();
  if (dir.empty()) return files;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename().string().starts_with(prefix) && entry.path().extension() == ".json")
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(JsonTestSuiteTest, AcceptsEveryTextThatMustBeAcceptedWithTheLibrarysValues) {
  const std::vector<fs::path> files = SuiteFiles("y_");
  if (files.empty()) GTEST_SKIP() << "no JSON test suite beside the project";
  for (const fs::path& file : files) {
    const std::string text = ReadBytes(file);
    try {
      const TJson ours = ParseOrderedJson(text);
      const TJson library = TJson::parse(text);
      EXPECT_EQ(ours.dump(), library.dump()) << file.filename();
      EXPECT_EQ(ours, library) << file.filename();
    } catch (const EJSONException& error) {
      ADD_FAILURE() << file.filename() << ": " << error.Message();
    }
  }
}

TEST(JsonTestSuiteTest, RefusesEveryTextThatMustBeRefused) {
  const std::vector<fs::path> files = SuiteFiles("n_");
  if (files.empty()) GTEST_SKIP() << "no JSON test suite beside the project";
  for (const fs::path& file : files)
    EXPECT_THROW(ParseOrderedJson(ReadBytes(file)), EJSONException) << file.filename();
}

// Either way, but only as a parse error; what is read agrees with the library
// wherever the library reads it too.
TEST(JsonTestSuiteTest, TakesTheTextsOfEitherOutcomeEitherWay) {
  const std::vector<fs::path> files = SuiteFiles("i_");
  if (files.empty()) GTEST_SKIP() << "no JSON test suite beside the project";
  for (const fs::path& file : files) {
    const std::string text = ReadBytes(file);
    try {
      const TJson ours = ParseOrderedJson(text);
      const TJson library = TJson::parse(text, nullptr, false);
      if (!library.is_discarded()) {
        EXPECT_EQ(ours.dump(), library.dump()) << file.filename();
      }
    } catch (const EJSONException&) {
    }
  }
}

}  // namespace
}  // namespace ovr
