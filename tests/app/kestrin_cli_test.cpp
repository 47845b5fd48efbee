// Runs the built Kestrin as users do and checks standard output, standard
// error, the exit code and the files it leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "app/kestrin.h"
#include "tests/app/kestrin_run.h"

namespace {

using namespace kestrin::test;

class KestrinCommandLine : public KestrinTest {};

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
      {"missing input",
       {"missing.svg", "out/a.xml"},
       "EArgumentException: Input file \"missing.svg\" not found\n"},
      {"input is a directory",
       {"out", "out/a.xml"},
       "EArgumentException: Input file \"out\" not found\n"},
      {"checks input before output",
       {"missing.svg", "nowhere/a.xml"},
       "EArgumentException: Input file \"missing.svg\" not found\n"},
      {"missing output directory",
       {"icon.svg", "nowhere/deeper/a.xml"},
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

// Scripts pipe drawings in: a FIFO (as `<(...)` and `/dev/stdin` give) is
// read like a file, and a character device is read too, not called missing.
TEST_F(KestrinCommandLine, ReadsTheInputFromAPipe) {
  const fs::path fifo = dir / "pipe.svg";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string svg = ReadFile(dir / "icon.svg");
  const pid_t writer = fork();
  if (writer == 0) {
    const int fd = open(fifo.c_str(), O_WRONLY);
    const bool wrote =
        fd >= 0 && write(fd, svg.data(), svg.size()) == static_cast<ssize_t>(svg.size());
    _exit(wrote ? 0 : 1);
  }
  const TRun run = RunKestrin({"pipe.svg", "out/icon.xml"}, dir);
  int status = 0;
  waitpid(writer, &status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(ReadFile(dir / "out" / "icon.xml").find("android:fillColor=\"#FFFF0000\""),
            std::string::npos);

  const TRun device = RunKestrin({"/dev/null", "out/null.xml"}, dir);
  EXPECT_EQ(device.out.find("not found"), std::string::npos) << device.out;
  EXPECT_EQ(device.exitCode, 255);

  // An endless device whose first bytes cannot start XML is refused by
  // them, not read to the input's size limit.
  const TRun endless = RunKestrin({"/dev/zero", "out/zero.xml"}, dir);
  EXPECT_EQ(endless.out,
            "EDOMParseError: XML parse error at line 1: not well-formed (invalid token)\n");
  EXPECT_EQ(endless.exitCode, 255);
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

// 41 KB whose nested `use`s of groups ask for 41 MB of output, within the
// reader's budgets: ten paths of 4 KB in g1, g2 uses g1 ten times, g3 uses g2
// ten times, g4 uses g3 ten times, and the drawing uses g4.
std::string NestedUses() {
  std::string path = "<path d=\"M0 0";
  for (int i = 0; i < 2000; ++i) path += "h1";
  path += "\"/>";
  std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
      "width=\"24\" height=\"24\"><defs><g id=\"g1\">";
  for (int i = 0; i < 10; ++i) svg += path;
  svg += "</g>";
  for (int level = 2; level <= 4; ++level) {
    svg += "<g id=\"g" + std::to_string(level) + "\">";
    for (int i = 0; i < 10; ++i) svg += "<use xlink:href=\"#g" + std::to_string(level - 1) + "\"/>";
    svg += "</g>";
  }
  return svg + "</defs><use xlink:href=\"#g4\"/></svg>";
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
  WriteFile(dir / "nested.svg", NestedUses());
  WriteFile(dir / "out" / "kept.xml", "precious");
  fs::create_symlink("kept.xml", dir / "out" / "link.xml");
  fs::create_directories(dir / "out" / "adir.xml");
  const Case cases[] = {
      {"malformed XML", "broken.svg", "out/kept.xml", "EDOMParseError: "},
      {"malformed XML through a link", "broken.svg", "out/link.xml", "EDOMParseError: "},
      {"no size", "nosize.svg", "out/kept.xml",
       "Exception: The drawing has no size: the SVG root needs a positive width and height or a "
       "viewBox\n"},
      {"negative size", "negative.svg", "out/nosize.xml", "Exception: The drawing has no size"},
      {"output past its bound", "nested.svg", "out/nested.xml",
       "Exception: The VectorDrawable would be larger than 33554432 bytes, the limit for this "
       "SVG file\n"},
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
  EXPECT_TRUE(fs::is_symlink(dir / "out" / "link.xml"));
  EXPECT_TRUE(fs::is_directory(dir / "out" / "adir.xml"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 3);
}

TEST_F(KestrinCommandLine, AnErrorLineStaysOneLineWhateverThePathHolds) {
  const TRun run = RunKestrin({"two\nlines.svg", "out/a.xml"}, dir);
  EXPECT_EQ(run.out, "EArgumentException: Input file \"two lines.svg\" not found\n");
  EXPECT_EQ(run.exitCode, 255);
}

constexpr const char* kTooLarge = "The file is larger than 12582912 bytes, the limit of one run";

// A file of at most 12 MiB is read whole; a larger one is refused by its
// size before it is read.
TEST_F(KestrinCommandLine, ReadsAnInputUpToTheInputBound) {
  const std::string head = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\">";
  const std::string tail = "<path d=\"M0 0h24v24z\"/></svg>";
  const size_t bound = kestrin::kMaxInputBytes;
  const std::string padding(bound - head.size() - tail.size() - 7, ' ');
  WriteFile(dir / "largest.svg", head + "<!--" + padding + "-->" + tail);
  WriteFile(dir / "larger.svg", head + "<!--" + padding + " -->" + tail);
  ASSERT_EQ(fs::file_size(dir / "largest.svg"), bound);
  const TRun largest = RunKestrin({"largest.svg", "out/largest.xml"}, dir);
  EXPECT_EQ(largest.out, "");
  EXPECT_EQ(largest.exitCode, 0);
  const TRun larger = RunKestrin({"larger.svg", "out/larger.xml"}, dir);
  EXPECT_EQ(larger.out,
            std::string("EFOpenError: Cannot open file \"larger.svg\". ") + kTooLarge + "\n");
  EXPECT_EQ(larger.exitCode, 255);
  EXPECT_FALSE(fs::exists(dir / "out" / "larger.xml"));
}

// An endless pipe of what starts like XML is refused once more than the
// bound has come, well within the address space a run may take, not when
// memory runs out. The sanitizers' shadow memory needs far more address
// space than the program, so under them the run has no such limit.
TEST_F(KestrinCommandLine, RefusesAnEndlessInputAsItArrives) {
  const fs::path fifo = dir / "endless.svg";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const pid_t writer = fork();
  if (writer == 0) {
    std::signal(SIGPIPE, SIG_DFL);
    const int fd = open(fifo.c_str(), O_WRONLY);
    std::string groups = "<svg xmlns=\"http://www.w3.org/2000/svg\">";
    while (groups.size() < 65536) groups += "<g/>";
    while (fd >= 0 && write(fd, groups.data(), groups.size()) > 0) {
    }
    _exit(0);
  }
  TRunOptions options;
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  options.addressSpaceLimit = rlim_t{256} << 20;
#endif
  const TRun run = RunKestrin({"endless.svg", "out/endless.xml"}, dir, options);
  kill(writer, SIGKILL);
  waitpid(writer, nullptr, 0);
  EXPECT_EQ(run.out,
            std::string("EFOpenError: Cannot open file \"endless.svg\". ") + kTooLarge + "\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exitCode, 255);
  EXPECT_TRUE(fs::is_empty(dir / "out"));
}

}  // namespace
