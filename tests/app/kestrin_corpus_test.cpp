// Runs the built Kestrin over every SVG of a peer project's test suite, as a
// script would: each run ends with exit 0 and no output, or with one error
// line and 255; nothing is ever written to standard error, nothing crashes or
// hangs, and a failed run leaves no output file. Built with the sanitizers,
// this is the sanitizer run over the whole corpus.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/paths.h"

namespace {

namespace fs = std::filesystem;

// One running conversion: its process id, the SVG it reads, the output path it is given, the files
// that catch its standard output and error, and its start time, which the time limit is measured
// from.
struct TChild {
  pid_t pid;
  fs::path input, output, out, err;
  std::chrono::steady_clock::time_point started;
};

// Reads the whole file in 4096-byte chunks; a file that cannot be opened reads as empty.
std::string ReadFile(const fs::path& path) {
  std::string text;
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return text;
  char buffer[4096];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, got);
  close(fd);
  return text;
}

TEST(KestrinCorpus, EveryFileConvertsOrFailsWithOneLine) {
  const fs::path corpus = ovr::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no SVG corpus beside this checkout";
  std::vector<fs::path> inputs;
  for (const auto& entry : fs::recursive_directory_iterator(corpus))
    if (entry.is_regular_file() && entry.path().extension() == ".svg")
      inputs.push_back(entry.path());
  // Sorted, each input keeps the same index, so its work files are named the same on every run.
  std::sort(inputs.begin(), inputs.end());
  ASSERT_FALSE(inputs.empty());

  const fs::path program = ovr::test::BinaryDir() / "app" / "Kestrin";
  // The process id in the name keeps two test processes from sharing a work directory.
  const fs::path work = fs::temp_directory_path() / ("kestrin-corpus-" + std::to_string(getpid()));
  fs::remove_all(work);
  fs::create_directories(work);
  constexpr size_t kParallel = 4;
  constexpr auto kTimeLimit = std::chrono::seconds(60);

  std::map<pid_t, TChild> running;
  size_t next = 0, converted = 0, failed = 0;
  // Takes the next input, names its output and capture files after its index (input 7 writes
  // 7.xml, 7.out, 7.err), forks, points the child's descriptors 1 and 2 at the capture files and
  // execs Kestrin; exit 127 means the exec failed.
  auto start = [&] {
    const size_t index = next++;
    TChild child;
    child.input = inputs[index];
    child.output = work / (std::to_string(index) + ".xml");
    child.out = work / (std::to_string(index) + ".out");
    child.err = work / (std::to_string(index) + ".err");
    child.started = std::chrono::steady_clock::now();
    child.pid = fork();
    if (child.pid == 0) {
      const int out = open(child.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = open(child.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
      dup2(err, 2);
      execl(program.c_str(), program.c_str(), child.input.c_str(), child.output.c_str(), nullptr);
      _exit(127);
    }
    running.emplace(child.pid, child);
  };
  // Keeps up to four children running; when none has ended, any past sixty seconds is killed, and
  // its SIGKILL then fails the signal check.
  while (next < inputs.size() || !running.empty()) {
    while (next < inputs.size() && running.size() < kParallel) start();
    int status = 0;
    const pid_t pid = waitpid(-1, &status, WNOHANG);
    if (pid <= 0) {
      for (auto& [id, child] : running)
        if (std::chrono::steady_clock::now() - child.started > kTimeLimit) kill(id, SIGKILL);
      usleep(2000);
      continue;
    }
    // Copied first, because erasing the entry destroys it.
    const TChild child = running.at(pid);
    running.erase(pid);
    const std::string name = fs::relative(child.input, corpus).string();
    const std::string out = ReadFile(child.out), err = ReadFile(child.err);
    EXPECT_EQ(err, "") << name;
    ASSERT_TRUE(WIFEXITED(status)) << name << " ended by signal " << WTERMSIG(status);
    const int code = WEXITSTATUS(status);
    // Success must be silent and leave the output file; any failure must exit 255 with exactly one
    // line holding ": " and leave no output file.
    if (code == 0) {
      ++converted;
      EXPECT_EQ(out, "") << name;
      EXPECT_TRUE(fs::is_regular_file(child.output)) << name;
    } else {
      ++failed;
      EXPECT_EQ(code, 255) << name << ": " << out;
      EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << name << ": " << out;
      EXPECT_NE(out.find(": "), std::string::npos) << name << ": " << out;
      EXPECT_FALSE(fs::exists(child.output)) << name;
    }
  }
  fs::remove_all(work);
  std::cout << inputs.size() << " files: " << converted << " converted, " << failed
            << " failed with one line\n";
}

}  // namespace
