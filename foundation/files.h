// Files and paths as the converter needs them. Outputs are written beside
// their destination and renamed over it, so a failure never leaves a truncated
// file nor destroys the file that was there before.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ovr {

/// A regular file (links followed) exists at `path`; a directory does not count.
bool FileExists(const std::string& path);
/// A directory (links followed) exists at `path`; the empty path is none.
bool DirectoryExists(const std::string& path);
/// Everything before the last "/" ("/" itself for a file in the root); empty
/// when the path has no "/".
std::string ExtractFileDir(std::string_view path);

/// Largest file the readers accept: the original's stream sizes were 32-bit.
inline constexpr uint64_t kMaxInputFileSize = (uint64_t{1} << 31) - 1;

/// The whole content of a file. Raises EFOpenError when it cannot be opened or
/// read, or is larger than `kMaxInputFileSize`.
std::string ReadFileContent(const std::string& path);

/// Writes a new file through a temporary file in the same directory; `Commit`
/// renames it over the destination. Without `Commit` (a failure on the way),
/// the temporary file is removed and the destination is untouched.
class TAtomicFileWriter {
 public:
  /// Raises EFCreateError when the temporary file cannot be created.
  explicit TAtomicFileWriter(std::string path);
  ~TAtomicFileWriter();
  TAtomicFileWriter(const TAtomicFileWriter&) = delete;
  TAtomicFileWriter& operator=(const TAtomicFileWriter&) = delete;

  /// Appends bytes (buffered). Raises EFCreateError on a write error.
  void Write(std::string_view bytes);
  /// Flushes, closes and renames over the destination. Raises EFCreateError.
  void Commit();

 private:
  void Flush();
  [[noreturn]] void Fail(int error);

  std::string FPath;
  std::string FTempPath;
  int FDescriptor = -1;
  std::string FBuffer;
};

}  // namespace ovr
