// Golden pairs: every tests/app/golden/<feature>/<case>.svg is converted by
// the built Kestrin, and the output must equal <case>.expected.xml byte for
// byte. One behaviour per case; a new case is a new pair of files.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/paths.h"

namespace {

namespace fs = std::filesystem;

// Reads in binary so that every byte, line ends included, reaches the comparison unchanged.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs Kestrin on `input` into `output`, its standard output and error into
// `console`; the exit code, or -1 when it did not end normally.
int RunKestrin(const fs::path& input, const fs::path& output, const fs::path& console) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Opened with O_TRUNC at each spawn, so the shared console file holds only the current case's
  // output.
  posix_spawn_file_actions_addopen(&actions, 1, console.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  // File actions run in order: descriptor 1 must already be the console file before it is
  // duplicated onto 2, so that both streams land in one file.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const std::string program = (ovr::test::BinaryDir() / "app" / "Kestrin").string();
  std::vector<std::string> args{program, input.string(), output.string()};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns an error number rather than setting errno, so any nonzero result is
  // treated as a failed start.
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  // A child ended by a signal is reported as -1, like one that never started.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// "" when the texts are equal, else where they first differ.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
  if (expected == actual) return "";
  std::istringstream e(expected), a(actual);
  std::string expectedLine, actualLine;
  // getline drops each '\n', so lines are compared without their terminators; the loop ends once
  // either text runs out.
  for (int line = 1;; ++line) {
    const bool hasExpected = static_cast<bool>(std::getline(e, expectedLine));
    const bool hasActual = static_cast<bool>(std::getline(a, actualLine));
    // Both texts ran out with every line equal, so they differ only around line ends, e.g. "a\n"
    // against "a".
    if (!hasExpected && !hasActual) return "the texts differ only in their line ends";
    if (hasExpected != hasActual || expectedLine != actualLine) {
      return "line " + std::to_string(line) +
             "\n  expected: " + (hasExpected ? expectedLine : "(end of text)") +
             "\n  actual:   " + (hasActual ? actualLine : "(end of text)");
    }
  }
}

TEST(GoldenPairs, EachCaseConvertsToItsExpectedText) {
  const fs::path golden = ovr::test::SourceDir() / "tests" / "app" / "golden";
  std::vector<fs::path> cases;
  for (const auto& entry : fs::recursive_directory_iterator(golden))
    if (entry.is_regular_file() && entry.path().extension() == ".svg")
      cases.push_back(entry.path());
  // Sorting fixes the case order, and with it the numbered output names, from run to run.
  std::sort(cases.begin(), cases.end());
  ASSERT_FALSE(cases.empty()) << "no golden cases in " << golden;

  // The process id keeps concurrent test runs from sharing or deleting each other's work
  // directory.
  const fs::path work = fs::temp_directory_path() / ("kestrin-golden-" + std::to_string(getpid()));
  fs::remove_all(work);
  fs::create_directories(work);
  for (size_t i = 0; i < cases.size(); ++i) {
    const fs::path& svg = cases[i];
    const std::string name = fs::relative(svg, golden).replace_extension().string();
    const fs::path expected = fs::path(svg).replace_extension(".expected.xml");
    // Outputs are named by index because case names may contain subdirectories.
    const fs::path output = work / (std::to_string(i) + ".xml");
    const fs::path console = work / "console.txt";
    ASSERT_TRUE(fs::is_regular_file(expected)) << name << ": no " << expected.filename();
    const int exitCode = RunKestrin(svg, output, console);
    EXPECT_EQ(exitCode, 0) << name << ": " << ReadFile(console);
    // A successful conversion must also print nothing.
    EXPECT_EQ(ReadFile(console), "") << name;
    const std::string difference = FirstDifference(ReadFile(expected), ReadFile(output));
    EXPECT_TRUE(difference.empty()) << name << " differs from its expected text at " << difference;
  }
  // Reached only if no ASSERT above stopped the test early; otherwise the work directory stays
  // behind.
  fs::remove_all(work);
}

}  // namespace
