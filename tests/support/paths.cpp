#include "tests/support/paths.h"

namespace ovr::test {

std::filesystem::path SourceDir() {
  return KESTRIN_SOURCE_DIR;
}

std::filesystem::path BinaryDir() {
  return KESTRIN_BINARY_DIR;
}

std::filesystem::path CorpusDir() {
  // The corpus sits beside the project; a work tree one level deeper finds it one up.
  const std::filesystem::path suite =
      std::filesystem::path("shared") / "corpus" / "resvg-test-suite" / "tests";
  for (const char* up : {"..", "../.."}) {
    const std::filesystem::path dir = SourceDir() / up / suite;
    if (std::filesystem::is_directory(dir)) return std::filesystem::weakly_canonical(dir);
  }
  return {};
}

}  // namespace ovr::test
