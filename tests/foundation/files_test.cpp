#include "foundation/files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "tests/support/file_size_limit.h"

namespace ovr {
namespace {

namespace fs = std::filesystem;

// A directory of its own per test, removed with everything in it.
class WriteFileContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = fs::path(::testing::TempDir()) / "kestrin-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << pattern;
    dir = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  static std::string Read(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }
  // The names in the directory, sorted: a failed write leaves no stray file.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir;
};

std::string CreateErrorText(const std::string& path, const char* reason) {
  return "Cannot create file \"" + path + "\". " + reason;
}

// Runs `write` and returns the message of the EFCreateError it raises.
template <class Write>
std::string CreateError(Write&& write) {
  try {
    write();
  } catch (const EFCreateError& error) {
    return error.Message();
  }
  return "no exception";
}

TEST_F(WriteFileContentTest, ReplacesAFileWithTheWholeTextAndLeavesNothingBeside) {
  const fs::path file = dir / "out.xml";
  std::ofstream(file) << std::string(100'000, 'o');
  WriteFileContent(file, "short");
  EXPECT_EQ(Read(file), "short");
  WriteFileContent(file, "");
  EXPECT_EQ(Read(file), "");
  EXPECT_EQ(Names(), std::vector<std::string>{"out.xml"});
}

TEST_F(WriteFileContentTest, WhatCannotBeWrittenIsRefusedAndLeftAlone) {
  fs::create_directory(dir / "folder");
  std::ofstream(dir / "folder" / "keep") << "kept";
  fs::create_symlink("folder", dir / "to-folder");
  fs::create_symlink("missing/out.xml", dir / "to-nowhere");
  const std::pair<std::string, const char*> cases[] = {
      {dir / "folder", "Is a directory"},
      {dir / "folder" / "", "Is a directory"},
      {dir / "to-folder", "Is a directory"},
      {dir / "missing" / "out.xml", "No such file or directory"},
      {dir / "to-nowhere", "No such file or directory"},
      {"", "No such file or directory"},
  };
  for (const auto& [path, reason] : cases)
    EXPECT_EQ(CreateError([&] { WriteFileContent(path, "x"); }), CreateErrorText(path, reason));
  EXPECT_EQ(Names(), (std::vector<std::string>{"folder", "to-folder", "to-nowhere"}));
  EXPECT_TRUE(fs::is_symlink(dir / "to-folder"));
  EXPECT_EQ(Read(dir / "folder" / "keep"), "kept");
}

TEST_F(WriteFileContentTest, AFailedWriteKeepsTheOldFileAndLeavesNoPartialOne) {
  const std::string path = dir / "out.xml";
  std::ofstream(path) << "previous";
  {
    test::TFileSizeLimit limit(4096);
    EXPECT_EQ(CreateError([&] { WriteFileContent(path, std::string(200'000, 'L')); }),
              CreateErrorText(path, "File too large"));
  }
  EXPECT_EQ(Read(path), "previous");
  EXPECT_EQ(Names(), std::vector<std::string>{"out.xml"});
}

// Written in place, a device's refusal is the only word on the write: it must
// come back as the error, not as success.
TEST_F(WriteFileContentTest, AFailedWriteInPlaceIsReported) {
  const fs::path full = dir / "full.xml";
  if (mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
    GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
  EXPECT_EQ(CreateError([&] { WriteFileContent(full, "<vector/>\n"); }),
            CreateErrorText(full, "No space left on device"));
  EXPECT_TRUE(fs::is_character_file(full));
}

}  // namespace
}  // namespace ovr
