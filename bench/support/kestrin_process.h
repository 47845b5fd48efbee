// Whole Kestrin processes measured from outside: a child process whose CPU
// time and resident-set high-water mark come from wait4, so nothing of the
// measuring program is counted.
#pragma once

#include <filesystem>
#include <string>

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

/// Writes the whole text; false when it could not.
bool WriteWholeFile(const std::filesystem::path& path, const std::string& text);

}  // namespace kestrin::bench
