// Whole Kestrin processes measured from outside: a child process whose CPU
// time and resident-set high-water mark come from wait4, so nothing of the
// measuring program is counted.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestrin::bench {

/// How one conversion in a child process went.
struct TProcessRun {
  bool Started = false;  ///< the program ran (it was found and could be executed)
  int ExitCode = -1;     ///< -1 when it ended by a signal
  double PeakMiB = 0;
  double CpuSeconds = 0;  ///< user and system time
  double WallSeconds = 0;
  bool Converted() const noexcept { return Started && ExitCode == 0; }
};

/// Runs `kestrin input output`; `quiet` sends what it prints to /dev/null
/// (a refused file's one line is not what is measured).
TProcessRun RunKestrinProcess(const std::string& kestrin, const std::string& input,
                              const std::string& output, bool quiet);

/// What a whole-process program is told: `[--kestrin PATH] [--keep DIR] [SIZE ...]`.
struct TProcessOptions {
  std::string Kestrin;        ///< the converter to run; the one built beside by default
  std::string Keep;           ///< where to leave the inputs; empty: a scratch folder
  std::vector<double> Sizes;  ///< positive numbers in the program's own unit
};

/// Reads the arguments; prints the usage line (with `unit` naming the
/// sizes) and gives nothing when they do not fit.
std::optional<TProcessOptions> ReadProcessOptions(int argc, char** argv, const char* unit,
                                                  const char* builtKestrin);

/// Writes the whole text; false when it could not.
bool WriteWholeFile(const std::filesystem::path& path, const std::string& text);

}  // namespace kestrin::bench
