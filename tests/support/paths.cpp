#include "tests/support/paths.h"

namespace ovr::test {

std::filesystem::path SourceDir() {
  return KESTRIN_SOURCE_DIR;
}

std::filesystem::path BinaryDir() {
  return KESTRIN_BINARY_DIR;
}

namespace {

// The corpora sit beside the project; a work tree one level deeper finds them one up.
std::filesystem::path SharedCorpus(const std::filesystem::path& suite) {
  const std::filesystem::path corpus = std::filesystem::path("shared") / "corpus" / suite;
  for (const char* up : {"..", "../.."}) {
    const std::filesystem::path dir = SourceDir() / up / corpus;
    if (std::filesystem::is_directory(dir)) return std::filesystem::weakly_canonical(dir);
  }
  return {};
}

}  // namespace

std::filesystem::path CorpusDir() {
  return SharedCorpus(std::filesystem::path("resvg-test-suite") / "tests");
}

std::filesystem::path JsonTestSuiteDir() {
  return SharedCorpus(std::filesystem::path("json-test-suite") / "test_parsing");
}

}  // namespace ovr::test
