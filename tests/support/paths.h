// Where tests find the source tree, the built programs and the SVG corpus.
#pragma once

#include <filesystem>

namespace ovr::test {

/// The project's source directory.
std::filesystem::path SourceDir();
/// The build directory of the preset being tested.
std::filesystem::path BinaryDir();
/// The peer project's SVG test suite beside the project, or an empty path when
/// this checkout has none.
std::filesystem::path CorpusDir();
/// The public JSON parsing test suite's files (y_, n_ and i_ cases) beside
/// the project, or an empty path when this checkout has none.
std::filesystem::path JsonTestSuiteDir();

}  // namespace ovr::test
