#include "foundation/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/exceptions.h"

namespace ovr {
namespace {

namespace fs = std::filesystem;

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
  std::string Read(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }
  fs::path dir;
};

// Written in place, a device's refusal is the only word on the write: it must
// come back as the error, not as success.
TEST_F(WriteFileContentTest, AFailedWriteInPlaceIsReported) {
  const fs::path full = dir / "full.xml";
  if (mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
    GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
  try {
    WriteFileContent(full, "<vector/>\n");
    ADD_FAILURE() << "no exception";
  } catch (const EFCreateError& error) {
    EXPECT_EQ(error.Message(),
              "Cannot create file \"" + full.string() + "\". No space left on device");
  }
  EXPECT_TRUE(fs::is_character_file(full));
}

TEST_F(WriteFileContentTest, ALinkThroughADirectoryOrNowhereIsRefused) {
  fs::create_directory(dir / "folder");
  fs::create_symlink("folder", dir / "to-folder");
  fs::create_symlink("missing/out.xml", dir / "to-nowhere");
  const std::pair<fs::path, const char*> cases[] = {
      {dir / "to-folder", "Is a directory"},
      {dir / "to-nowhere", "No such file or directory"},
      {dir / "folder" / "", "Is a directory"},
  };
  for (const auto& [path, reason] : cases) {
    try {
      WriteFileContent(path, "x");
      ADD_FAILURE() << "no exception for " << path;
    } catch (const EFCreateError& error) {
      EXPECT_EQ(error.Message(), "Cannot create file \"" + path.string() + "\". " + reason);
    }
  }
  EXPECT_TRUE(fs::is_symlink(dir / "to-folder"));
  EXPECT_TRUE(fs::is_empty(dir / "folder"));
}

TEST_F(WriteFileContentTest, ReplacesAFileWithTheWholeTextAndLeavesNothingBeside) {
  const fs::path file = dir / "out.xml";
  std::ofstream(file) << std::string(100'000, 'o');
  WriteFileContent(file, "short");
  EXPECT_EQ(Read(file), "short");
  WriteFileContent(file, "");
  EXPECT_EQ(Read(file), "");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace ovr
