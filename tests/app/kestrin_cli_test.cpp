// Runs the built Kestrin as users do and checks standard output, standard
// error, the exit code and the files it leaves.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/paths.h"

namespace {

namespace fs = std::filesystem;

struct TRun {
  std::string out;
  std::string err;
  int exitCode = -1;
};

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, got);
  return text;
}

fs::path KestrinPath() { return ovr::test::BinaryDir() / "app" / "Kestrin"; }

// Runs Kestrin with `args` in `cwd`; output and error are read from files so
// that neither pipe can fill up.
TRun RunKestrin(const std::vector<std::string>& args, const fs::path& cwd) {
  const fs::path outFile = cwd / ".stdout", errFile = cwd / ".stderr";
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(127);
    const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(err, 2);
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

void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class KestrinCommandLine : public ::testing::Test {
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
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

constexpr const char* kCountLine =
    "EArgumentException: Two parameters are expected. The first is the path to the svg file. "
    "The second is the output file.\n";

TEST_F(KestrinCommandLine, RefusesWhatItCannotConvert) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string line;
  };
  const Case cases[] = {
      {"no parameter", {}, kCountLine},
      {"one parameter", {"icon.svg"}, kCountLine},
      {"three parameters", {"icon.svg", "out/a.xml", "extra"}, kCountLine},
      {"missing input", {"missing.svg", "out/a.xml"},
       "EArgumentException: Input file \"missing.svg\" not found\n"},
      {"input is a directory", {"out", "out/a.xml"},
       "EArgumentException: Input file \"out\" not found\n"},
      {"checks input before output", {"missing.svg", "nowhere/a.xml"},
       "EArgumentException: Input file \"missing.svg\" not found\n"},
      {"bare output name", {"icon.svg", "a.xml"},
       "EArgumentException: Output directory \"\" not found\n"},
      {"missing output directory", {"icon.svg", "nowhere/deeper/a.xml"},
       "EArgumentException: Output directory \"nowhere/deeper\" not found\n"},
  };
  for (const Case& c : cases) {
    const TRun run = RunKestrin(c.args, dir);
    EXPECT_EQ(run.out, c.line) << c.name;
    EXPECT_EQ(run.err, "") << c.name;
    EXPECT_EQ(run.exitCode, 255) << c.name;
  }
  EXPECT_TRUE(fs::is_empty(dir / "out"));
}

TEST_F(KestrinCommandLine, ConvertsSilentlyAndReplacesAnExistingFile) {
  WriteFile(dir / "out" / "icon.xml", "old");
  const TRun run = RunKestrin({"icon.svg", "out/icon.xml"}, dir);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exitCode, 0);
  const std::string xml = ReadFile(dir / "out" / "icon.xml");
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<vector", 0), 0u) << xml;
  EXPECT_NE(xml.find("android:fillColor=\"#FFFF0000\""), std::string::npos) << xml;
  // Only the output file is left: no temporary file beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 1);
}

TEST_F(KestrinCommandLine, InputProblemsThatAreOnlyLoggedStillConvert) {
  WriteFile(dir / "unknown.svg",
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\"><unknown/>"
            "<rect width=\"-1\" height=\"2\"/><path d=\"M0 0h24v24z\"/></svg>");
  const TRun run = RunKestrin({"unknown.svg", "out/unknown.xml"}, dir);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(fs::exists(dir / "out" / "unknown.xml"));
}

TEST_F(KestrinCommandLine, AFailedConversionLeavesTheOldOutputAlone) {
  struct Case {
    const char* name;
    std::string input;
    std::string output;
    std::string classPrefix;
  };
  WriteFile(dir / "broken.svg", "<svg width=\"24\" height=\"24\"><path d=\"M0 0\"></svg>");
  // Android refuses a drawable without a positive size: no output, one line.
  WriteFile(dir / "nosize.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><unknown/></svg>");
  WriteFile(dir / "negative.svg",
            "<svg width=\"-5\" height=\"10\" viewBox=\"0 0 -5 10\"><path d=\"M0 0h1v1z\"/></svg>");
  WriteFile(dir / "out" / "kept.xml", "precious");
  fs::create_directories(dir / "out" / "adir.xml");
  const Case cases[] = {
      {"malformed XML", "broken.svg", "out/kept.xml", "EDOMParseError: "},
      {"no size", "nosize.svg", "out/kept.xml",
       "Exception: The drawing has no size: the SVG root needs a positive width and height or a "
       "viewBox\n"},
      {"negative size", "negative.svg", "out/nosize.xml", "Exception: The drawing has no size"},
      {"output names a directory", "icon.svg", "out/adir.xml", "EFCreateError: "},
      {"output cannot be created", "icon.svg", "/proc/kestrin-test.xml", "EFCreateError: "},
  };
  for (const Case& c : cases) {
    const TRun run = RunKestrin({c.input, c.output}, dir);
    EXPECT_EQ(run.out.rfind(c.classPrefix, 0), 0u) << c.name << ": " << run.out;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << c.name;
    EXPECT_EQ(run.out.back(), '\n') << c.name;
    EXPECT_EQ(run.err, "") << c.name;
    EXPECT_EQ(run.exitCode, 255) << c.name;
  }
  EXPECT_EQ(ReadFile(dir / "out" / "kept.xml"), "precious");
  EXPECT_TRUE(fs::is_directory(dir / "out" / "adir.xml"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 2);
}

TEST_F(KestrinCommandLine, AnErrorLineStaysOneLineWhateverThePathHolds) {
  const TRun run = RunKestrin({"two\nlines.svg", "out/a.xml"}, dir);
  EXPECT_EQ(run.out, "EArgumentException: Input file \"two lines.svg\" not found\n");
  EXPECT_EQ(run.exitCode, 255);
}

}  // namespace
