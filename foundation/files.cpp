#include "foundation/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/exceptions.h"

namespace ovr {
namespace {

constexpr size_t kWriteBuffer = 1 << 16;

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
  if (static_cast<uint64_t>(info.st_size) > kMaxInputFileSize) {
    ::close(fd);
    rtl::RaiseFileOpen(path, rtl::SFileTooLarge);
  }
  std::string content;
  content.reserve(static_cast<size_t>(info.st_size));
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
    // A pipe or a growing file may deliver more than its size said.
    if (content.size() + static_cast<size_t>(got) > kMaxInputFileSize) {
      ::close(fd);
      rtl::RaiseFileOpen(path, rtl::SFileTooLarge);
    }
    content.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return content;
}

TAtomicFileWriter::TAtomicFileWriter(std::string path) : FPath(std::move(path)) {
  if (FPath.empty()) rtl::RaiseFileCreate(FPath, ErrorText(ENOENT));
  struct stat info {};
  if (::stat(FPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    rtl::RaiseFileCreate(FPath, ErrorText(EISDIR));
  std::vector<char> name(FPath.begin(), FPath.end());
  const char suffix[] = ".kestrin-XXXXXX";
  name.insert(name.end(), suffix, suffix + sizeof suffix);
  FDescriptor = ::mkostemp(name.data(), O_CLOEXEC);
  if (FDescriptor < 0) rtl::RaiseFileCreate(FPath, ErrorText(errno));
  FTempPath.assign(name.data());
  ::fchmod(FDescriptor, CreationMode());
  FBuffer.reserve(kWriteBuffer);
}

TAtomicFileWriter::~TAtomicFileWriter() {
  if (FDescriptor >= 0) ::close(FDescriptor);
  if (!FTempPath.empty()) ::unlink(FTempPath.c_str());
}

void TAtomicFileWriter::Fail(int error) {
  if (FDescriptor >= 0) ::close(FDescriptor);
  FDescriptor = -1;
  ::unlink(FTempPath.c_str());
  FTempPath.clear();
  rtl::RaiseFileCreate(FPath, ErrorText(error));
}

void TAtomicFileWriter::Flush() {
  size_t done = 0;
  while (done < FBuffer.size()) {
    const ssize_t wrote = ::write(FDescriptor, FBuffer.data() + done, FBuffer.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    done += static_cast<size_t>(wrote);
  }
  FBuffer.clear();
}

void TAtomicFileWriter::Write(std::string_view bytes) {
  if (FDescriptor < 0) rtl::RaiseFileCreate(FPath, ErrorText(EBADF));
  if (FBuffer.size() + bytes.size() > kWriteBuffer) Flush();
  if (bytes.size() >= kWriteBuffer) {
    FBuffer.assign(bytes);
    Flush();
  } else {
    FBuffer.append(bytes);
  }
}

void TAtomicFileWriter::Commit() {
  if (FDescriptor < 0) rtl::RaiseFileCreate(FPath, ErrorText(EBADF));
  Flush();
  const int fd = FDescriptor;
  FDescriptor = -1;
  if (::close(fd) != 0) {
    Fail(errno);
  }
  if (::rename(FTempPath.c_str(), FPath.c_str()) != 0) Fail(errno);
  FTempPath.clear();
}

}  // namespace ovr
