/*
 * Runs the converter as a forked child and measures it from outside. Wall time comes from a steady
 * clock read before fork and after wait4, and CPU time and peak resident set come from the child's
 * rusage. The same code also turns a whole-process program's arguments into options and writes
 * generated inputs to disk.
 */
#include "bench/support/kestrin_process.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace kestrin::bench {
namespace {

constexpr double kMiB = 1024.0 * 1024.0;

double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

}  // namespace

TProcessRun RunKestrinProcess(const std::string& kestrin, const std::string& input,
                              const std::string& output, bool quiet) {
  TProcessRun run;
  // The child must not print again what this program has not yet flushed.
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  // When fork fails, the default run comes back unchanged: Started false, ExitCode -1 and every
  // measure zero.
  if (child < 0) return run;
  if (child == 0) {
    // The child exits with 126 when it cannot silence its output, and the parent then counts it as
    // not started.
    if (quiet && (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)))
      _exit(126);
    execl(kestrin.c_str(), kestrin.c_str(), input.c_str(), output.c_str(),
          static_cast<char*>(nullptr));
    // This line is reached only when execl fails, for example on a missing path, and the parent
    // reads 127 as not started.
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return run;
  run.WallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A converter that itself exits with 126 or 127 also counts as not started; a signal leaves
  // Started false and ExitCode -1.
  run.Started = WIFEXITED(status) && WEXITSTATUS(status) != 127 && WEXITSTATUS(status) != 126;
  run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.CpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  run.PeakMiB = static_cast<double>(usage.ru_maxrss) * 1024 / kMiB;  // ru_maxrss is in KiB
  return run;
}

std::optional<TProcessOptions> ReadProcessOptions(int argc, char** argv, const char* unit,
                                                  const char* builtKestrin) {
  TProcessOptions options;
  options.Kestrin = builtKestrin;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--kestrin" && i + 1 < argc) {
      options.Kestrin = argv[++i];
    } else if (arg == "--keep" && i + 1 < argc) {
      options.Keep = argv[++i];
    } else {
      char* end = nullptr;
      const double size = std::strtod(arg.c_str(), &end);
      // Only a whole argument that parses as a number above zero is kept, so "abc", "3x", "0",
      // "-1" and NaN fail. A trailing "--kestrin" with no value reaches this branch and is refused
      // as a size.
      if (end == arg.c_str() || *end != '\0' || !(size > 0)) {
        std::fprintf(stderr, "usage: %s [--kestrin PATH] [--keep DIR] [%s ...]\n", argv[0], unit);
        return std::nullopt;
      }
      options.Sizes.push_back(size);
    }
  }
  return options;
}

bool WriteWholeFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
  return static_cast<bool>(file);
}

}  // namespace kestrin::bench
