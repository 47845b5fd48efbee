/*
 * Serves text from the in-memory `Files` map and copies `Packaged` contents onto the real disk.
 * Each request is recorded before anything can raise, so failed calls still appear in `Reads` and
 * `Extractions`.
 */
#include "tests/support/fake_file_reader.h"

#include <filesystem>
#include <system_error>

#include "foundation/exceptions.h"
#include "foundation/files.h"

namespace ovr::fakes {

std::string TFakeFileReaderService::ReadTextFile(const std::string& fileName) {
  Reads.push_back(fileName);
  const auto found = Files.find(fileName);
  if (found == Files.end()) rtl::RaiseFileOpen(fileName, "No such file");
  return found->second;
}

void TFakeFileReaderService::ExtractFile(const std::string& uri, const std::string& targetFileName,
                                         TovExtractionRule rule) {
  Extractions.push_back({uri, targetFileName, rule});
  // With writing off, nothing is looked up, so even an unknown uri only gets recorded.
  if (!WriteFiles) return;
  const auto found = Packaged.find(uri);
  if (found == Packaged.end()) rtl::RaiseFileOpen(uri, "Not packaged");
  // Any rule other than these two falls through and writes over the existing target.
  if (FileExists(targetFileName)) {
    if (rule == TovExtractionRule::SkipIfFileExists) return;
    if (rule == TovExtractionRule::RaiseIfFileExists)
      rtl::RaiseFileCreate(targetFileName, "The file exists");
  }
  // The error_code overload reports a failure to make the folders without throwing, and the write
  // goes ahead regardless.
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(targetFileName).parent_path(), error);
  WriteFileContent(targetFileName, found->second);
}

}  // namespace ovr::fakes
