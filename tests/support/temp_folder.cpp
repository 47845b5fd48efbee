/*
 * Creates a uniquely named folder with mkdtemp and removes it with its contents on destruction,
 * saves and restores environment variables, and reads or writes whole files in binary mode.
 */
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "foundation/exceptions.h"

namespace ovr::test {

namespace fs = std::filesystem;

TTempFolder::TTempFolder() {
  std::string pattern = fs::path(::testing::TempDir()) / "kestrin-XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so pattern holds the created path afterwards.
  if (!mkdtemp(pattern.data())) rtl::RaiseFileCreate(pattern, "mkdtemp failed");
  FPath = pattern;
}

TTempFolder::~TTempFolder() {
  std::error_code ignored;
  // The error code keeps remove_all from throwing out of the destructor.
  fs::remove_all(FPath, ignored);
}

TEnvironmentScope::~TEnvironmentScope() {
  for (const auto& [name, value] : FSaved) {
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
}

void TEnvironmentScope::Set(const std::string& name, const char* value) {
  // Only the first Set of a name saves its value, so the destructor restores the value from before
  // the scope rather than an intermediate one.
  if (!FSaved.contains(name)) {
    const char* old = getenv(name.c_str());
    FSaved[name] = old ? std::optional<std::string>(old) : std::nullopt;
  }
  if (value)
    setenv(name.c_str(), value, 1);
  else
    unsetenv(name.c_str());
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  // A file that cannot be opened yields an empty string.
  return std::string(std::istreambuf_iterator<char>(file), {});
}

void WriteWholeFile(const std::string& path, const std::string& content) {
  std::error_code ignored;
  fs::create_directories(fs::path(path).parent_path(), ignored);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << content;
}

}  // namespace ovr::test
