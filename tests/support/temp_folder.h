// Temporary folders and environment variables for the life of a test.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace ovr::test {

/// A new folder under the test's temporary directory, removed with
/// everything in it.
class TTempFolder {
 public:
  TTempFolder();
  ~TTempFolder();
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::string& Path() const noexcept { return FPath; }
  /// `Path()` joined with `name`.
  std::string operator/(const std::string& name) const { return FPath + "/" + name; }

 private:
  std::string FPath;
};

/// Sets environment variables (a null value unsets one) and restores their
/// old values at the end.
class TEnvironmentScope {
 public:
  TEnvironmentScope() = default;
  ~TEnvironmentScope();
  TEnvironmentScope(const TEnvironmentScope&) = delete;
  TEnvironmentScope& operator=(const TEnvironmentScope&) = delete;

  void Set(const std::string& name, const char* value);

 private:
  std::map<std::string, std::optional<std::string>> FSaved;
};

/// The whole content of a file; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);
/// Writes `content` to a new or existing file, making its folders.
void WriteWholeFile(const std::string& path, const std::string& content);

}  // namespace ovr::test
