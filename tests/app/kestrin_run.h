// Runs the built Kestrin as users do, in a scratch directory of its own, and
// reads back standard output, standard error and the exit code.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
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
  /// The most address space it may map (`ulimit -v`).
  std::optional<rlim_t> addressSpaceLimit;
  /// Standard output appended to what `.stdout` holds, as `>>` opens it.
  bool appendOutput = false;
  /// A signal it starts with ignored, as `nohup` leaves SIGHUP.
  std::optional<int> ignoredSignal;
  /// Stops it where it first enters `syscall` on a file whose path holds
  /// `pathPart`, runs `whilePaused`, sends `signal` (when not 0) and lets
  /// it go on: the call then completes and the signal comes right after.
  struct TPause {
    long syscall = SYS_write;
    std::string pathPart;
    std::function<void()> whilePaused;
    int signal = 0;
  };
  std::optional<TPause> pause;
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

// Follows the traced child `pid` from its exec, system call by system call,
// to the first entry into `pause.syscall` whose first argument is a file
// descriptor on a path holding `pause.pathPart`; there it does what `pause`
// asks and lets the child go untraced. Returns once the child is let go or
// has ended.
inline void PauseAt(pid_t pid, const TRunOptions::TPause& pause) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return;  // the exec's stop
  ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  int deliver = 0;
  for (;;) {
    if (ptrace(PTRACE_SYSCALL, pid, nullptr, deliver) != 0) return;
    deliver = 0;
    if (waitpid(pid, &status, 0) != pid) return;
    if (!WIFSTOPPED(status)) {
      // Ended before the call: the caller's waitpid must still see it.
      ADD_FAILURE() << "Kestrin ended before the paused call";
      return;
    }
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      deliver = WSTOPSIG(status);
      continue;
    }
    __ptrace_syscall_info info{};
    if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void*>(sizeof info), &info) <= 0 ||
        info.op != PTRACE_SYSCALL_INFO_ENTRY || static_cast<long>(info.entry.nr) != pause.syscall)
      continue;
    char target[4096];
    const std::string link =
        "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(info.entry.args[0]);
    const ssize_t size = readlink(link.c_str(), target, sizeof target - 1);
    if (size <= 0 || std::string(target, size).find(pause.pathPart) == std::string::npos) continue;
    if (pause.whilePaused) pause.whilePaused();
    if (pause.signal != 0) kill(pid, pause.signal);
    ptrace(PTRACE_DETACH, pid, nullptr, 0);
    return;
  }
}

// Runs Kestrin with `args` in `cwd`; output and error are read from files so
// that neither pipe can fill up.
inline TRun RunKestrin(const std::vector<std::string>& args, const fs::path& cwd,
                       const TRunOptions& options = {}) {
  const fs::path outFile = cwd / ".stdout", errFile = cwd / ".stderr";
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(127);
    const int out = open(outFile.c_str(),
                         O_WRONLY | O_CREAT | (options.appendOutput ? O_APPEND : O_TRUNC), 0644);
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
    if (options.umask) umask(*options.umask);
    // An ignored signal stays ignored across exec: the test's own
    // dispositions must not hide what a shell's user meets.
    for (const int signal : {SIGXFSZ, SIGPIPE, SIGTERM, SIGINT, SIGHUP})
      std::signal(signal, SIG_DFL);
    if (options.ignoredSignal) std::signal(*options.ignoredSignal, SIG_IGN);
    if (options.fileSizeLimit) {
      rlimit limit{};
      getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = *options.fileSizeLimit;
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    if (options.addressSpaceLimit) {
      const rlimit limit{*options.addressSpaceLimit, *options.addressSpaceLimit};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
    }
    if (options.user) {
      const gid_t group = options.group.value_or(*options.user);
      if (setgroups(0, nullptr) != 0 || setgid(group) != 0 || setuid(*options.user) != 0)
        _exit(127);
    }
    if (options.pause && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(127);
    const std::string program = KestrinPath().string();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  if (options.pause) PauseAt(pid, *options.pause);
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
