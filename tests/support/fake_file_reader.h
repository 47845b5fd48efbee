// A fake of the file reader service: configuration texts and packaged files
// kept in memory, every call recorded.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "foundation/platform.h"

namespace ovr::fakes {

class TFakeFileReaderService : public TInterfacedObject<IOVRFileReaderService> {
 public:
  using TInterface = IOVRFileReaderService;
  struct TExtraction {
    std::string Uri;
    std::string Target;
    TovExtractionRule Rule;
    friend bool operator==(const TExtraction&, const TExtraction&) = default;
  };

  /// `Files[fileName]`; EFOpenError for a name it does not have.
  std::string ReadTextFile(const std::string& fileName) override;
  /// Writes `Packaged[uri]` to the target (making its folders) by the rule:
  /// an existing target is kept for `SkipIfFileExists` and raises EFCreateError
  /// for `RaiseIfFileExists`. EFOpenError for a uri it does not have. With
  /// `WriteFiles` off it only records.
  void ExtractFile(const std::string& uri, const std::string& targetFileName,
                   TovExtractionRule rule) override;

  /// Configuration texts by file name.
  std::map<std::string, std::string> Files;
  /// Packaged file contents by uri.
  std::map<std::string, std::string> Packaged;
  bool WriteFiles = true;

  /// The file names asked for, in order.
  std::vector<std::string> Reads;
  /// The extractions asked for, in order, also those that failed.
  std::vector<TExtraction> Extractions;
};

}  // namespace ovr::fakes
