// Kestrin <input.svg> <output.xml>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "app/kestrin.h"
#include "foundation/files.h"

namespace {

// Standard output straight to its file descriptor. The standard streams are
// left out on purpose: setting them up costs a short process a noticeable
// part of its start, and the converter writes at most one line.
class TStandardOutputBuffer : public std::streambuf {
 public:
  TStandardOutputBuffer() { setp(FBuffer, FBuffer + sizeof FBuffer); }
  TStandardOutputBuffer(const TStandardOutputBuffer&) = delete;
  TStandardOutputBuffer& operator=(const TStandardOutputBuffer&) = delete;

 protected:
  int_type overflow(int_type c) override {
    if (sync() != 0) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }

  int sync() override {
    const char* next = pbase();
    while (next < pptr()) {
      const ssize_t written = ::write(STDOUT_FILENO, next, static_cast<size_t>(pptr() - next));
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return -1;
      next += written;
    }
    setp(FBuffer, FBuffer + sizeof FBuffer);
    return 0;
  }

 private:
  char FBuffer[512];
};

}  // namespace

int main(int argc, char** argv) {
  // Past the file size limit (`ulimit -f`) the kernel would end the process
  // with SIGXFSZ in the middle of a write, and a pipe whose reader went away
  // with SIGPIPE: no error line, and a half-written temporary file left
  // beside the output. Ignored, the write fails with EFBIG or EPIPE and the
  // failure takes the road of any other.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  // Ended from outside while the output is written, the run leaves no
  // temporary file beside it.
  ovr::RemoveTemporaryFileOnSignals();
  TStandardOutputBuffer buffer;
  std::ostream out(&buffer);
  const std::vector<std::string> parameters(argv + (argc > 0 ? 1 : 0), argv + argc);
  const int code = kestrin::RunProcess(parameters, out);
  out.flush();
  return code;
}
