#include "foundation/files.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Runs `write` in a child process, as a user other than root when the test
// runs as root (so that directory modes hold), with the file size limit
// lowered: the child's exit code is 0 when the write failed with "File too
// large", 2 when it succeeded, 1 for anything else.
template <class Write>
int FailingWriteInChild(bool asOtherUser, Write&& write) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (asOtherUser && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
      _exit(3);
    test::TFileSizeLimit limit(4096);
    const std::string message = CreateError(write);
    _exit(message.ends_with("File too large") ? 0 : message == "no exception" ? 2 : 1);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Files written in place rather than replaced: a write that fails for want of
// room leaves each of them whole, and the link, the other name or the locked
// directory as they were.
TEST_F(WriteFileContentTest, AFailedWriteKeepsEveryFileWrittenInPlaceOrThroughALink) {
  ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  const fs::path locked = dir / "locked";
  fs::create_directory(locked);
  struct TCase {
    const char* name;
    fs::path written;  ///< the path handed to the writer
    fs::path kept;     ///< the file that must keep its content
    bool asOtherUser;
  };
  const TCase cases[] = {
      {"link", dir / "link.xml", dir / "target.xml", false},
      {"second name", dir / "second.xml", dir / "first.xml", false},
      {"folder without room for a temporary file", locked / "out.xml", locked / "out.xml", true},
  };
  const std::string previous(10'000, 'p');
  for (const TCase& c : cases) std::ofstream(c.kept) << previous;
  fs::create_symlink("target.xml", dir / "link.xml");
  fs::create_hard_link(dir / "first.xml", dir / "second.xml");
  ASSERT_EQ(chmod((locked / "out.xml").c_str(), 0666), 0);
  ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FailingWriteInChild(c.asOtherUser,
                                  [&] { WriteFileContent(c.written, std::string(200'000, 'L')); }),
              0);
    // Compared whole, reported by size: a cut file is thousands of bytes.
    EXPECT_TRUE(Read(c.written) == previous) << Read(c.written).size() << " bytes";
    EXPECT_TRUE(Read(c.kept) == previous) << Read(c.kept).size() << " bytes";
  }
  EXPECT_TRUE(fs::is_symlink(dir / "link.xml"));
  EXPECT_EQ(fs::hard_link_count(dir / "first.xml"), 2u);
  EXPECT_EQ(fs::directory_iterator(locked)->path().filename(), "out.xml");
  ASSERT_EQ(chmod(locked.c_str(), 0755), 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"first.xml", "link.xml", "locked", "second.xml",
                                               "target.xml"}));
}

// The same roads when the text fits: the whole new text and nothing of the
// old, however their lengths compare; the link, the other name and the
// target's mode stay.
TEST_F(WriteFileContentTest, WritesThroughALinkAndInPlaceCutToTheNewText) {
  std::ofstream(dir / "target.xml") << std::string(100'000, 'o');
  ASSERT_EQ(chmod((dir / "target.xml").c_str(), 0640), 0);
  fs::create_symlink("target.xml", dir / "link.xml");
  std::ofstream(dir / "first.xml") << std::string(100'000, 'o');
  fs::create_hard_link(dir / "first.xml", dir / "second.xml");
  for (const std::string& text : {std::string("short"), std::string(200'000, 'n'), std::string()}) {
    WriteFileContent(dir / "link.xml", text);
    WriteFileContent(dir / "second.xml", text);
    EXPECT_EQ(Read(dir / "target.xml"), text);
    EXPECT_EQ(Read(dir / "first.xml"), text);
  }
  EXPECT_TRUE(fs::is_symlink(dir / "link.xml"));
  EXPECT_EQ(fs::status(dir / "target.xml").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(fs::hard_link_count(dir / "first.xml"), 2u);
  EXPECT_EQ(Names(),
            (std::vector<std::string>{"first.xml", "link.xml", "second.xml", "target.xml"}));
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
