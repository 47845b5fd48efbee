// Where the built Kestrin's output goes: whatever sits at the output path
// stays what it is (a link, a pipe, a device, a file with its mode, owner and
// other names) and gets the drawing; any legal file name is taken.
//
// The cases that name the system's own /dev/null and /dev/stdout run only
// after a stand-in of our own came through, or where this user cannot write
// to /dev: a regression must never replace the machine's device nodes.
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/kestrin_run.h"

namespace {

using namespace kestrin::test;

class KestrinOutput : public KestrinTest {
 protected:
  // What Kestrin writes for icon.svg into a new plain file.
  std::string Drawing() {
    const TRun run = RunKestrin({"icon.svg", "./reference.xml"}, dir);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    const std::string text = ReadFile(dir / "reference.xml");
    EXPECT_NE(text.find("<vector"), std::string::npos);
    fs::remove(dir / "reference.xml");
    return text;
  }
  void ExpectConverted(const TRun& run, const std::string& name) {
    EXPECT_EQ(run.out, "") << name;
    EXPECT_EQ(run.err, "") << name;
    EXPECT_EQ(run.exitCode, 0) << name;
  }
  std::vector<std::string> OutNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir / "out"))
      names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

struct stat Lstat(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path << ": " << std::strerror(errno);
  return info;
}

TRunOptions UnderUmask(mode_t mask) {
  TRunOptions options;
  options.umask = mask;
  return options;
}

// This user may create entries in /dev, so a fault could replace its nodes.
bool MayWriteToDev() {
  return access("/dev", W_OK) == 0;
}

TEST_F(KestrinOutput, ALinkStaysALinkAndItsTargetGetsTheDrawing) {
  const std::string drawing = Drawing();
  WriteFile(dir / "out" / "target.xml", "old");
  fs::create_symlink("target.xml", dir / "out" / "link.xml");
  fs::create_symlink("created.xml", dir / "out" / "dangling.xml");
  for (const char* name : {"out/link.xml", "out/dangling.xml"})
    ExpectConverted(RunKestrin({"icon.svg", name}, dir), name);
  EXPECT_TRUE(fs::is_symlink(dir / "out" / "link.xml"));
  EXPECT_TRUE(fs::is_symlink(dir / "out" / "dangling.xml"));
  EXPECT_EQ(ReadFile(dir / "out" / "target.xml"), drawing);
  EXPECT_EQ(ReadFile(dir / "out" / "created.xml"), drawing);
  EXPECT_EQ(OutNames(),
            (std::vector<std::string>{"created.xml", "dangling.xml", "link.xml", "target.xml"}));
}

TEST_F(KestrinOutput, APipeGetsTheDrawing) {
  const std::string drawing = Drawing();
  const fs::path fifo = dir / "out" / "pipe.xml";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0) << std::strerror(errno);
  // Opened before the run, without waiting for a writer: the pipe is read
  // even if a fault replaces its name with something else.
  const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  std::atomic<bool> finished = false;
  std::string received;
  std::thread reader([&] {
    char buffer[4096];
    for (;;) {
      pollfd wait{fd, POLLIN, 0};
      poll(&wait, 1, 20);
      const ssize_t got = read(fd, buffer, sizeof buffer);
      if (got > 0) {
        received.append(buffer, static_cast<size_t>(got));
        continue;
      }
      // No writer yet, or the writer is gone: only the end of the run ends it.
      if (finished) break;
      if (got == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  const TRun run = RunKestrin({"icon.svg", "out/pipe.xml"}, dir);
  finished = true;
  reader.join();
  close(fd);
  ExpectConverted(run, "pipe");
  EXPECT_EQ(received, drawing);
  EXPECT_TRUE(fs::is_fifo(fifo));
}

// A reader that stops reading part-way: the run fails with its one line
// rather than ending without a word.
TEST_F(KestrinOutput, APipeClosedPartWayFailsTheRunWithItsLine) {
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\">";
  for (int i = 0; i < 20000; ++i) svg += "<path d=\"M0 0h24v24z\" fill=\"red\"/>";
  WriteFile(dir / "large.svg", svg + "</svg>");
  const fs::path fifo = dir / "out" / "pipe.xml";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0) << std::strerror(errno);
  // Far less than the drawing, which fills the pipe's buffer many times.
  std::thread reader([&] {
    const int fd = open(fifo.c_str(), O_RDONLY);
    if (fd < 0) return;
    char buffer[16];
    (void)read(fd, buffer, sizeof buffer);
    close(fd);
  });
  const TRun run = RunKestrin({"large.svg", "out/pipe.xml"}, dir);
  reader.join();
  EXPECT_EQ(run.exitCode, 255);
  EXPECT_EQ(run.out.rfind("EFCreateError: ", 0), 0u) << run.out;
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(KestrinOutput, ADeviceStaysADevice) {
  // A null device of our own first.
  const fs::path device = dir / "out" / "null.xml";
  bool ownDeviceKept = false;
  const int made = mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3));
  const int mknodError = errno;
  if (made == 0) {
    ExpectConverted(RunKestrin({"icon.svg", "out/null.xml"}, dir), "own null device");
    ownDeviceKept = fs::is_character_file(device);
    EXPECT_TRUE(ownDeviceKept);
    EXPECT_EQ(OutNames(), std::vector<std::string>{"null.xml"});
  }
  if (!ownDeviceKept && MayWriteToDev())
    GTEST_SKIP() << "cannot make a device node here (" << std::strerror(mknodError)
                 << "), and a fault could replace /dev/null";
  ExpectConverted(RunKestrin({"icon.svg", "/dev/null"}, dir), "/dev/null");
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// The usual way to pipe a result on: `Kestrin in.svg /dev/stdout | ...`.
TEST_F(KestrinOutput, StandardOutputTakesTheDrawing) {
  const std::string drawing = Drawing();
  // A link of our own to the same place as /dev/stdout first.
  fs::create_symlink("/proc/self/fd/1", dir / "out" / "stdout.xml");
  const TRun own = RunKestrin({"icon.svg", "out/stdout.xml"}, dir);
  EXPECT_EQ(own.out, drawing);
  EXPECT_EQ(own.exitCode, 0);
  const bool ownLinkKept = fs::is_symlink(dir / "out" / "stdout.xml");
  EXPECT_TRUE(ownLinkKept);
  if (!ownLinkKept && MayWriteToDev()) return;
  const struct stat before = Lstat("/dev/stdout");
  const TRun run = RunKestrin({"icon.svg", "/dev/stdout"}, dir);
  EXPECT_EQ(run.out, drawing);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exitCode, 0);
  const struct stat after = Lstat("/dev/stdout");
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
}

TEST_F(KestrinOutput, KeepsTheModeOfTheFileItReplaces) {
  const std::string drawing = Drawing();
  struct Case {
    const char* name;
    std::optional<fs::perms> before;  // none: no file there yet
    mode_t umask;
    fs::perms after;
  };
  using enum fs::perms;
  const Case cases[] = {
      {"private file", owner_read | owner_write, 022, owner_read | owner_write},
      {"group-readable file", owner_read | owner_write | group_read, 077,
       owner_read | owner_write | group_read},
      {"read-only file", owner_read | group_read | others_read, 022,
       owner_read | group_read | others_read},
      {"new file, umask 022", std::nullopt, 022,
       owner_read | owner_write | group_read | others_read},
      {"new file, umask 027", std::nullopt, 027, owner_read | owner_write | group_read},
  };
  for (const Case& c : cases) {
    // Only root may replace a file it may not write to, as with `cp`.
    if (c.before && (*c.before & owner_write) == none && geteuid() != 0) continue;
    const fs::path file = dir / "out" / "icon.xml";
    fs::remove(file);
    if (c.before) {
      WriteFile(file, "old");
      fs::permissions(file, *c.before);
    }
    ExpectConverted(RunKestrin({"icon.svg", "out/icon.xml"}, dir, UnderUmask(c.umask)), c.name);
    EXPECT_EQ(fs::status(file).permissions(), c.after) << c.name;
    EXPECT_EQ(ReadFile(file), drawing) << c.name;
  }
}

TEST_F(KestrinOutput, KeepsTheOwnerOfTheFileItReplaces) {
  const passwd* nobody = getpwnam("nobody");
  if (geteuid() != 0 || !nobody) GTEST_SKIP() << "only root can give a file to another user";
  const std::string drawing = Drawing();
  const fs::path file = dir / "out" / "theirs.xml";
  WriteFile(file, "old");
  ASSERT_EQ(chown(file.c_str(), nobody->pw_uid, nobody->pw_gid), 0) << std::strerror(errno);
  ExpectConverted(RunKestrin({"icon.svg", "out/theirs.xml"}, dir), "theirs");
  const struct stat info = Lstat(file);
  EXPECT_EQ(info.st_uid, nobody->pw_uid);
  EXPECT_EQ(info.st_gid, nobody->pw_gid);
  EXPECT_EQ(ReadFile(file), drawing);
}

// A file the user may write, in a directory where the user may not create
// the file that would be renamed over it. Root may create files anywhere, so
// as root the run drops to the user "nobody".
TEST_F(KestrinOutput, WritesInPlaceWhereNoFileCanBeCreatedBeside) {
  const std::string drawing = Drawing();
  TRunOptions options;
  if (geteuid() == 0) {
    const passwd* nobody = getpwnam("nobody");
    if (!nobody) GTEST_SKIP() << "running as root, and there is no user \"nobody\" to run as";
    options.user = nobody->pw_uid;
    options.group = nobody->pw_gid;
  }
  const fs::path file = dir / "out" / "shared.xml";
  WriteFile(file, "old");
  fs::permissions(file, fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec |
                                           fs::perms::others_exec));
  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(dir / "out", fs::perms::owner_read | fs::perms::owner_exec |
                                   fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
  const ino_t inode = Lstat(file).st_ino;
  ExpectConverted(RunKestrin({"icon.svg", "out/shared.xml"}, dir, options), "read-only directory");
  EXPECT_EQ(ReadFile(file), drawing);
  EXPECT_EQ(Lstat(file).st_ino, inode);
  EXPECT_EQ(OutNames(), std::vector<std::string>{"shared.xml"});
}

TEST_F(KestrinOutput, EveryNameOfAFileSeesTheDrawing) {
  const std::string drawing = Drawing();
  WriteFile(dir / "out" / "a.xml", "old");
  fs::create_hard_link(dir / "out" / "a.xml", dir / "out" / "b.xml");
  ExpectConverted(RunKestrin({"icon.svg", "out/a.xml"}, dir), "hard link");
  EXPECT_EQ(ReadFile(dir / "out" / "a.xml"), drawing);
  EXPECT_EQ(ReadFile(dir / "out" / "b.xml"), drawing);
  EXPECT_EQ(fs::hard_link_count(dir / "out" / "a.xml"), 2u);
}

TEST_F(KestrinOutput, TakesAnyLegalFileName) {
  const std::string drawing = Drawing();
  // 255 bytes, the longest name a Linux file system takes.
  const std::string longest = std::string(251, 'n') + ".xml";
  struct Case {
    const char* name;
    std::string output;
    fs::path written;
  };
  const Case cases[] = {
      {"bare name: the current directory", "bare.xml", dir / "bare.xml"},
      {"longest name, new file", "out/" + longest, dir / "out" / longest},
      {"longest name, replacing", "out/" + longest, dir / "out" / longest},
      {"longest name in the current directory", longest, dir / longest},
  };
  for (const Case& c : cases) {
    ExpectConverted(RunKestrin({"icon.svg", c.output}, dir), c.name);
    EXPECT_EQ(ReadFile(c.written), drawing) << c.name;
  }
  EXPECT_EQ(OutNames(), std::vector<std::string>{longest});
}

// A drawing larger than the file size limit, over a file renamed over (a
// plain file) and over one written in place (one with two names): the run
// fails with its one line, the old content stays, and no temporary file is
// left beside it.
TEST_F(KestrinOutput, AFileSizeLimitFailsTheRunAndKeepsTheOldFile) {
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\">";
  for (int i = 0; i < 20000; ++i) svg += "<path d=\"M0 0h24v24z\" fill=\"red\"/>";
  WriteFile(dir / "large.svg", svg + "</svg>");
  TRunOptions options;
  options.fileSizeLimit = 64 << 10;
  const struct {
    const char* name;
    bool secondName;
  } cases[] = {{"plain file", false}, {"file with two names", true}};
  for (const auto& c : cases) {
    fs::remove_all(dir / "out");
    fs::create_directories(dir / "out");
    WriteFile(dir / "out" / "a.xml", "old");
    std::vector<std::string> names{"a.xml"};
    if (c.secondName) {
      fs::create_hard_link(dir / "out" / "a.xml", dir / "out" / "b.xml");
      names.push_back("b.xml");
    }
    const TRun run = RunKestrin({"large.svg", "out/a.xml"}, dir, options);
    EXPECT_EQ(run.exitCode, 255) << c.name;
    EXPECT_EQ(run.out.rfind("EFCreateError: ", 0), 0u) << c.name << ": " << run.out;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << c.name;
    EXPECT_EQ(run.err, "") << c.name;
    EXPECT_EQ(ReadFile(dir / "out" / "a.xml"), "old") << c.name;
    EXPECT_EQ(OutNames(), names) << c.name;
  }
}

// As `cp` refuses it: a file this user may not write to stays as it was,
// though the folder would let a new one be renamed over it, whatever name
// leads to it. Root may write to any file (as with `cp`), so as root the runs
// drop to the user "nobody"; root's own replacing of a read-only file is a
// row of the mode table above.
TEST_F(KestrinOutput, AFileThisUserMayNotWriteToIsRefused) {
  TRunOptions options;
  if (geteuid() == 0) {
    const passwd* nobody = getpwnam("nobody");
    if (!nobody) GTEST_SKIP() << "running as root, and there is no user \"nobody\" to run as";
    options.user = nobody->pw_uid;
    options.group = nobody->pw_gid;
  }
  fs::permissions(dir / "out", fs::perms::all);
  // One file with one name, renamed over where it may be, and one with two,
  // written in place.
  for (const char* name : {"ro.xml", "twin.xml"}) {
    const fs::path file = dir / "out" / name;
    WriteFile(file, "OLD");
    if (options.user) {
      ASSERT_EQ(chown(file.c_str(), *options.user, *options.group), 0);
    }
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }
  fs::create_symlink("ro.xml", dir / "out" / "link.xml");
  fs::create_hard_link(dir / "out" / "twin.xml", dir / "out" / "twin2.xml");
  const ino_t inode = Lstat(dir / "out" / "ro.xml").st_ino;
  for (const char* name : {"out/ro.xml", "out/link.xml", "out/twin.xml"}) {
    const TRun run = RunKestrin({"icon.svg", name}, dir, options);
    EXPECT_EQ(run.out, "EFCreateError: Cannot create file \"" + std::string(name) +
                           "\". Permission denied\n")
        << name;
    EXPECT_EQ(run.err, "") << name;
    EXPECT_EQ(run.exitCode, 255) << name;
  }
  EXPECT_EQ(ReadFile(dir / "out" / "ro.xml"), "OLD");
  EXPECT_EQ(ReadFile(dir / "out" / "twin.xml"), "OLD");
  EXPECT_EQ(Lstat(dir / "out" / "ro.xml").st_ino, inode);
  EXPECT_EQ(OutNames(), (std::vector<std::string>{"link.xml", "ro.xml", "twin.xml", "twin2.xml"}));
}

// A drawing that takes a few hundred kilobytes, written in one call.
void WriteLargeSvg(const fs::path& path) {
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\">";
  for (int i = 0; i < 2000; ++i) svg += "<path d=\"M0 0h24v24z\" fill=\"red\"/>";
  WriteFile(path, svg + "</svg>");
}

// Ended from outside while the drawing goes to its temporary file, the run
// removes that file and ends as the signal asks, the old output kept; one
// started with SIGHUP ignored (`nohup`) goes on. Written in place (a file
// with two names), the file is left as far as the write came: the new
// drawing over the old text, whose end stays after it.
TEST_F(KestrinOutput, AnEndingSignalDuringTheWriteLeavesNoTemporaryFile) {
  const std::string drawing = Drawing();
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    WriteFile(dir / "out" / "a.xml", "old");
    TRunOptions options;
    options.pause = TRunOptions::TPause{SYS_write, "/.kestrin-", nullptr, signal};
    const TRun run = RunKestrin({"icon.svg", "out/a.xml"}, dir, options);
    EXPECT_EQ(run.exitCode, 1000 + signal) << strsignal(signal);
    EXPECT_EQ(run.out, "") << strsignal(signal);
    EXPECT_EQ(ReadFile(dir / "out" / "a.xml"), "old") << strsignal(signal);
    EXPECT_EQ(OutNames(), std::vector<std::string>{"a.xml"}) << strsignal(signal);
  }

  TRunOptions nohup;
  nohup.ignoredSignal = SIGHUP;
  nohup.pause = TRunOptions::TPause{SYS_write, "/.kestrin-", nullptr, SIGHUP};
  ExpectConverted(RunKestrin({"icon.svg", "out/a.xml"}, dir, nohup), "SIGHUP ignored");
  EXPECT_EQ(ReadFile(dir / "out" / "a.xml"), drawing);
  EXPECT_EQ(OutNames(), std::vector<std::string>{"a.xml"});

  const std::string old(drawing.size() + 100, 'o');
  WriteFile(dir / "out" / "a.xml", old);
  fs::create_hard_link(dir / "out" / "a.xml", dir / "out" / "b.xml");
  TRunOptions inPlace;
  inPlace.pause = TRunOptions::TPause{SYS_write, "/out/a.xml", nullptr, SIGTERM};
  const TRun run = RunKestrin({"icon.svg", "out/a.xml"}, dir, inPlace);
  EXPECT_EQ(run.exitCode, 1000 + SIGTERM);
  EXPECT_EQ(ReadFile(dir / "out" / "b.xml"), drawing + old.substr(drawing.size()));
  EXPECT_EQ(OutNames(), (std::vector<std::string>{"a.xml", "b.xml"}));
}

// As `cat > fifo`: the run waits in the open for a reader to come.
TEST_F(KestrinOutput, APipeWithoutAReaderWaitsForOne) {
  const std::string drawing = Drawing();
  const fs::path fifo = dir / "out" / "pipe.xml";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0) << std::strerror(errno);
  std::atomic<bool> finished = false;
  TRun run;
  std::thread converter([&] {
    run = RunKestrin({"icon.svg", "out/pipe.xml"}, dir);
    finished = true;
  });
  // A run that did not wait would have failed or written by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(finished);
  const int fd = open(fifo.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  const std::string received = ReadAll(fd);
  close(fd);
  converter.join();
  ExpectConverted(run, "pipe");
  EXPECT_EQ(received, drawing);
}

// `Kestrin in.svg /dev/stdout >> log`: standard output is a file, so the
// link leads to it, and it is replaced like any other file rather than
// appended to. Our own link stands in for /dev/stdout.
TEST_F(KestrinOutput, StandardOutputAppendedToAFileReplacesIt) {
  const std::string drawing = Drawing();
  fs::create_symlink("/proc/self/fd/1", dir / "out" / "stdout.xml");
  WriteFile(dir / ".stdout", "earlier lines\n");
  TRunOptions options;
  options.appendOutput = true;
  const TRun run = RunKestrin({"icon.svg", "out/stdout.xml"}, dir, options);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, drawing);
  EXPECT_TRUE(fs::is_symlink(dir / "out" / "stdout.xml"));
}

// Two runs writing one file with two names at once: each writes in place,
// and nothing orders them. Here the first is held where it would cut the
// file to its drawing's size, the second writes its smaller drawing whole,
// and the first's cut then grows the file again: neither drawing is left.
TEST_F(KestrinOutput, TwoRunsWritingOneFileInPlaceCanInterleave) {
  const std::string small = Drawing();
  WriteLargeSvg(dir / "large.svg");
  ASSERT_EQ(RunKestrin({"large.svg", "large.xml"}, dir).exitCode, 0);
  const std::string large = ReadFile(dir / "large.xml");
  ASSERT_GT(large.size(), small.size());
  WriteFile(dir / "out" / "a.xml", "old");
  fs::create_hard_link(dir / "out" / "a.xml", dir / "out" / "b.xml");
  TRunOptions options;
  TRun second;
  options.pause = TRunOptions::TPause{SYS_ftruncate, "/out/a.xml",
                                      [&] {
                                        second = RunKestrin({"icon.svg", "out/b.xml"}, dir);
                                      },
                                      0};
  ExpectConverted(RunKestrin({"large.svg", "out/a.xml"}, dir, options), "first");
  ExpectConverted(second, "second");
  const std::string mixed = ReadFile(dir / "out" / "a.xml");
  EXPECT_EQ(mixed.size(), large.size());
  EXPECT_EQ(mixed.substr(0, small.size()), small);
  EXPECT_NE(mixed, large);
}

}  // namespace
