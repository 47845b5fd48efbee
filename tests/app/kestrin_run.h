// Runs the built Kestrin as users do, in a scratch directory of its own, and
// reads back standard output, standard error and the exit code.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/paths.h"

namespace kestrin::test {

namespace fs = std::filesystem;

struct TRun {
  std::string out;
  std::string err;
  int exitCode = -1;
};

/// How the child process differs from the test's own.
struct TRunOptions {
  std::optional<uid_t> user;  ///< run as this user (and its group): needs root
  std::optional<gid_t> group;
  std::optional<mode_t> umask;
  /// The largest file it may write (`ulimit -f`), with SIGXFSZ at its
  /// default action, as a shell leaves it.
  std::optional<rlim_t> fileSizeLimit;
};

inline std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, got);
  return text;
}

inline fs::path KestrinPath() {
  return ovr::test::BinaryDir() / "app" / "Kestrin";
}

// Runs Kestrin with `args` in `cwd`; output and error are read from files so
// that neither pipe can fill up.
inline TRun RunKestrin(const std::vector<std::string>& args, const fs::path& cwd,
                       const TRunOptions& options = {}) {
  const fs::path outFile = cwd / ".stdout", errFile = cwd / ".stderr";
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(127);
    const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
    if (options.umask) umask(*options.umask);
    // An ignored signal stays ignored across exec: the test's own
    // dispositions must not hide what a shell's user meets.
    std::signal(SIGXFSZ, SIG_DFL);
    std::signal(SIGPIPE, SIG_DFL);
    if (options.fileSizeLimit) {
      rlimit limit{};
      getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = *options.fileSizeLimit;
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    if (options.user) {
      const gid_t group = options.group.value_or(*options.user);
      if (setgroups(0, nullptr) != 0 || setgid(group) != 0 || setuid(*options.user) != 0)
        _exit(127);
    }
    const std::string program = KestrinPath().string();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  TRun run;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  const int out = open(outFile.c_str(), O_RDONLY), err = open(errFile.c_str(), O_RDONLY);
  run.out = ReadAll(out);
  run.err = ReadAll(err);
  close(out);
  close(err);
  fs::remove(outFile);
  fs::remove(errFile);
  return run;
}

inline void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path) << text;
}

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

/// A scratch directory per test holding `icon.svg` and an empty `out/`.
class KestrinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("kestrin-cli-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "out");
    WriteFile(dir / "icon.svg",
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\">"
              "<path d=\"M0 0h24v24z\" fill=\"red\"/></svg>");
  }
  void TearDown() override {
    std::error_code ignored;
    // A test may leave a directory without write permission.
    fs::permissions(dir / "out", fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir);
  }
  fs::path dir;
};

}  // namespace kestrin::test
