#include "foundation/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/large_pages.h"

namespace ovr {
namespace {

std::string ErrorText(int error) {
  return std::strerror(error);
}

mode_t CreationMode() {
  // The mode an ordinary file creation would give: 0666 less the umask.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

bool FileExists(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string ExtractFileDir(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  if (slash == 0 || path[slash - 1] == '/') return std::string(path.substr(0, slash + 1));
  return std::string(path.substr(0, slash));
}

std::string ReadFileContent(const std::string& path) {
  return ReadFileContent(path, nullptr);
}

namespace {

[[noreturn]] void RefuseTooLarge(int fd, const std::string& path, uint64_t maxBytes) {
  ::close(fd);
  rtl::RaiseFileOpen(path, maxBytes >= kMaxInputFileSize ? std::string(rtl::SFileTooLarge)
                                                         : Format(rtl::SFileLargerThan, maxBytes));
}

}  // namespace

std::string ReadFileContent(const std::string& path, TFirstBytes (*check)(std::string_view),
                            uint64_t maxBytes) {
  maxBytes = std::min(maxBytes, kMaxInputFileSize);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) rtl::RaiseFileOpen(path, ErrorText(errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    rtl::RaiseFileOpen(path, ErrorText(error));
  }
  if (S_ISDIR(info.st_mode)) {
    ::close(fd);
    rtl::RaiseFileOpen(path, ErrorText(EISDIR));
  }
  if (static_cast<uint64_t>(info.st_size) > maxBytes) RefuseTooLarge(fd, path, maxBytes);
  std::string content;
  content.reserve(static_cast<size_t>(info.st_size));
  AdviseLargePages(content.data(), content.capacity());
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      rtl::RaiseFileOpen(path, ErrorText(error));
    }
    if (got == 0) break;
    // A pipe or a growing file may deliver more than its size said: an
    // endless one is refused once the bound is passed, not when memory ends.
    if (content.size() + static_cast<size_t>(got) > maxBytes) RefuseTooLarge(fd, path, maxBytes);
    content.append(buffer, static_cast<size_t>(got));
    if (check) {
      const TFirstBytes verdict = check(content);
      if (verdict == TFirstBytes::Refuse) break;
      if (verdict == TFirstBytes::Accept) check = nullptr;
    }
  }
  ::close(fd);
  return content;
}

namespace {

[[noreturn]] void FailToCreate(const std::string& path, int error) {
  rtl::RaiseFileCreate(path, ErrorText(error));
}

// Refusals that another road around the same file may not meet: a directory
// this user may not write to, or a sticky one holding another user's file.
bool IsRefusal(int error) {
  return error == EACCES || error == EPERM;
}

// All of `content` to `fd`, across short writes and interruptions; 0 or the
// error number.
int WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t wrote = ::write(fd, content.data(), content.size());
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write that takes nothing would loop forever.
    if (wrote == 0) return EIO;
    content.remove_prefix(static_cast<size_t>(wrote));
  }
  return 0;
}

// A failed close can be the only report of a failed write (network file
// systems report there), so its result counts like a write's. Not retried:
// Linux frees the descriptor even when close is interrupted.
int Close(int fd) {
  return ::close(fd) == 0 ? 0 : errno;
}

// The signals that end a run from outside (`kill`, Ctrl-C, a closed terminal).
constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The temporary file that the signals' handler removes. Its name is copied
// in before `gRemovableArmed` is set and the flag cleared before the name
// changes, so the handler reads a whole name or none; the longest path the
// kernel takes fits.
char gRemovable[PATH_MAX + 1];
std::atomic<bool> gRemovableArmed = false;
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler reads it");
// Taken by the one temporary file whose name `gRemovable` holds.
std::atomic<bool> gRemovableTaken = false;

// Only what is safe in a handler: unlink of the name made ready before,
// then the signal again with its default action, which ends the process
// as the signal asks once the handler returns (the signal is held until then).
extern "C" void RemoveTemporaryFileAndEnd(int signal) {
  if (gRemovableArmed.load()) ::unlink(gRemovable);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// The ending signals held back in this thread while the temporary file and
// the handler's name disagree: between making the file and arming the name,
// and between renaming or removing it and disarming. A signal meanwhile
// comes once they agree again.
class TEndingSignalsHeld {
 public:
  TEndingSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : kEndingSignals) sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, &FBefore);
  }
  ~TEndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &FBefore, nullptr); }
  TEndingSignalsHeld(const TEndingSignalsHeld&) = delete;
  TEndingSignalsHeld& operator=(const TEndingSignalsHeld&) = delete;

 private:
  sigset_t FBefore;
};

// The temporary file beside the destination; removed unless renamed. Made
// with the ending signals held, so that their handler knows its name from
// the moment it exists. One write at a time is guarded: another thread's
// while one is armed is not.
class TTemporaryFile {
 public:
  /// Makes the file from the template `path` ("…XXXXXX"); check `Descriptor`.
  explicit TTemporaryFile(std::string path) : FPath(std::move(path)) {
    const TEndingSignalsHeld held;
    FDescriptor = ::mkostemp(FPath.data(), O_CLOEXEC);
    if (FDescriptor < 0) {
      FError = errno;
      FPath.clear();
      return;
    }
    bool taken = false;
    if (FPath.size() < sizeof gRemovable && gRemovableTaken.compare_exchange_strong(taken, true)) {
      std::memcpy(gRemovable, FPath.c_str(), FPath.size() + 1);
      gRemovableArmed.store(true);
      FArmed = true;
    }
  }
  ~TTemporaryFile() {
    if (FPath.empty()) return;
    const TEndingSignalsHeld held;
    ::unlink(FPath.c_str());
    Disarm();
  }
  TTemporaryFile(const TTemporaryFile&) = delete;
  TTemporaryFile& operator=(const TTemporaryFile&) = delete;
  /// The open file, or -1 when none could be made.
  int Descriptor() const { return FDescriptor; }
  /// Why no file could be made.
  int Error() const { return FError; }
  /// Renames the file over `path`; 0 or the error number.
  int RenameOver(const std::string& path) {
    const TEndingSignalsHeld held;
    if (::rename(FPath.c_str(), path.c_str()) != 0) return errno;
    FPath.clear();
    Disarm();
    return 0;
  }

 private:
  void Disarm() {
    if (!FArmed) return;
    gRemovableArmed.store(false);
    gRemovableTaken.store(false);
    FArmed = false;
  }
  std::string FPath;
  int FDescriptor = -1;
  int FError = 0;
  bool FArmed = false;
};

// Opened and written where `path` leads: a link's target, a pipe, a device,
// a file with several names. A regular file gets room for the whole text
// before any of its old content is touched, so that a full disk or the
// file size limit refuses the write while the old content still stands.
void WriteInPlace(const std::string& path, std::string_view content) {
  // O_NOCTTY keeps a terminal from becoming the process's controlling
  // terminal. No O_TRUNC: a regular file is cut to size only once the new
  // text is in.
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) FailToCreate(path, errno);
  auto fail = [&](int error) {
    ::close(fd);
    FailToCreate(path, error);
  };
  struct stat info {};
  if (::fstat(fd, &info) != 0) fail(errno);
  const bool regular = S_ISREG(info.st_mode);
  if (regular && !content.empty()) {
    // Reserves the blocks and grows the size; where the file system cannot
    // reserve, the C library writes each block's byte back instead, which
    // changes no content either. Returns the error, not -1 with errno.
    int error;
    do {
      error = ::posix_fallocate(fd, 0, static_cast<off_t>(content.size()));
    } while (error == EINTR);
    if (error != 0) fail(error);
  }
  if (const int error = WriteAll(fd, content); error != 0) fail(error);
  if (regular && ::ftruncate(fd, static_cast<off_t>(content.size())) != 0) fail(errno);
  if (const int error = Close(fd); error != 0) FailToCreate(path, error);
}

// Through a temporary file renamed over `path`, which holds `existing` (a
// regular file with one name) or nothing. False, having changed nothing,
// when this road is out of reach for an existing file: no file can be made
// beside it, or given its owner, or renamed over it. Errors name `shown`,
// the path the caller gave.
bool WriteBeside(const std::string& path, const struct stat* existing, std::string_view content,
                 const std::string& shown) {
  // A file this user may not write to is refused as `cp` refuses it, though
  // the folder would let a new one be renamed over it; root may, as there.
  if (existing && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT)
    FailToCreate(shown, errno);
  std::string name = ExtractFileDir(path);
  if (!name.empty() && name.back() != '/') name += '/';
  // Short, so that a destination with the longest legal name still works.
  name += ".kestrin-XXXXXX";
  TTemporaryFile temporary(std::move(name));
  const int fd = temporary.Descriptor();
  if (fd < 0) {
    if (existing && IsRefusal(temporary.Error())) return false;
    FailToCreate(shown, temporary.Error());
  }
  auto fail = [&](int error) {
    ::close(fd);
    FailToCreate(shown, error);
  };
  mode_t mode = CreationMode();
  if (existing) {
    struct stat made {};
    if (::fstat(fd, &made) != 0) fail(errno);
    // Owner first: changing it clears the set-user-ID and set-group-ID bits.
    if ((made.st_uid != existing->st_uid || made.st_gid != existing->st_gid) &&
        ::fchown(fd, existing->st_uid, existing->st_gid) != 0) {
      const int error = errno;
      if (!IsRefusal(error)) fail(error);
      ::close(fd);
      return false;
    }
    mode = existing->st_mode & 07777;
  }
  if (::fchmod(fd, mode) != 0) fail(errno);
  if (const int error = WriteAll(fd, content); error != 0) fail(error);
  if (const int error = Close(fd); error != 0) FailToCreate(shown, error);
  if (const int error = temporary.RenameOver(path); error != 0) {
    if (existing && IsRefusal(error)) return false;
    FailToCreate(shown, error);
  }
  return true;
}

}  // namespace

void WriteFileContent(const std::string& path, std::string_view content) {
  if (path.empty()) FailToCreate(path, ENOENT);
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno != ENOENT) FailToCreate(path, errno);
    WriteBeside(path, nullptr, content, path);
    return;
  }
  if (S_ISDIR(info.st_mode)) FailToCreate(path, EISDIR);
  // A file with other names keeps them only when written in place.
  if (S_ISREG(info.st_mode) && info.st_nlink == 1 && WriteBeside(path, &info, content, path))
    return;
  // A link stays a link: the new text replaces its final target's the same
  // way, beside the target, when that is a regular file with one name.
  if (S_ISLNK(info.st_mode) && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
      info.st_nlink == 1) {
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
      const std::string target(resolved);
      std::free(resolved);
      if (WriteBeside(target, &info, content, path)) return;
    }
  }
  WriteInPlace(path, content);
}

void RemoveTemporaryFileOnSignals() {
  for (const int signal : kEndingSignals) {
    struct sigaction before {};
    // Started ignored (`nohup`, a shell's background job): left ignored.
    if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    std::signal(signal, RemoveTemporaryFileAndEnd);
  }
}

}  // namespace ovr
