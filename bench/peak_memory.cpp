// Peak memory and time of whole Kestrin processes on generated drawings of
// growing size. Each conversion runs in a child process; its resident-set
// high-water mark comes from wait4, so nothing of this program is counted.
//
//   peak_memory [--kestrin PATH] [--keep DIR] [MiB ...]     (default 1 4 12)
//
// Prints, per input size, the peak, the budget of 32 MB plus ten times the
// input, and the growth per input MiB from the previous size: a flat growth
// shows that memory is linear in the input.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/generated_drawing.h"
#include "bench/support/kestrin_process.h"

namespace {

using kestrin::bench::RunKestrinProcess;
using kestrin::bench::TProcessRun;
using kestrin::bench::WriteWholeFile;
namespace fs = std::filesystem;

constexpr double kMiB = 1024.0 * 1024.0;

}  // namespace

int main(int argc, char** argv) {
  const std::optional<kestrin::bench::TProcessOptions> options =
      kestrin::bench::ReadProcessOptions(argc, argv, "MiB", KESTRIN_EXECUTABLE);
  if (!options) return 2;
  const std::string& kestrin = options->Kestrin;
  const std::string& keep = options->Keep;
  std::vector<double> sizes = options->Sizes;
  if (sizes.empty()) sizes = {1, 4, 12};

  const fs::path dir =
      keep.empty() ? fs::temp_directory_path() / ("kestrin-peak-memory-" + std::to_string(getpid()))
                   : fs::path(keep);
  fs::create_directories(dir);

  // The smallest process: one shape. Its peak is the fixed cost (program,
  // libraries, start-up) that the growth figures leave out.
  const fs::path tinyInput = dir / "tiny.svg";
  WriteWholeFile(tinyInput, kestrin::bench::MakeSvg(1));
  const TProcessRun tiny =
      RunKestrinProcess(kestrin, tinyInput.string(), (dir / "tiny.xml").string(), false);
  if (!tiny.Converted()) {
    std::fprintf(stderr, "peak_memory: %s failed on %s\n", kestrin.c_str(),
                 tinyInput.string().c_str());
    return 1;
  }
  std::printf("Kestrin: %s\n", kestrin.c_str());
  std::printf("one-shape drawing: peak %.1f MiB, %.1f ms\n\n", tiny.PeakMiB,
              tiny.WallSeconds * 1000);
  std::printf("%9s %10s %10s %6s %14s %10s %8s\n", "input MiB", "peak MiB", "budget MiB", "goal",
              "MiB per in MiB", "seconds", "MB/s");

  bool allMet = true;
  double previousInput = 0, previousPeak = tiny.PeakMiB;
  for (const double mib : sizes) {
    const std::string svg = kestrin::bench::MakeSvgOfSize(static_cast<size_t>(mib * kMiB));
    const double inputMiB = static_cast<double>(svg.size()) / kMiB;
    const fs::path input = dir / ("drawing-" + std::to_string(static_cast<int>(mib)) + ".svg");
    if (!WriteWholeFile(input, svg)) {
      std::fprintf(stderr, "peak_memory: cannot write %s\n", input.string().c_str());
      return 1;
    }
    const TProcessRun run =
        RunKestrinProcess(kestrin, input.string(), input.string() + ".xml", false);
    if (!run.Converted()) {
      std::fprintf(stderr, "peak_memory: %s failed on %s\n", kestrin.c_str(),
                   input.string().c_str());
      return 1;
    }
    // The budget counts megabytes as the peak does: MiB.
    const double budget = 32 + 10 * inputMiB;
    const bool met = run.PeakMiB < budget;
    allMet = allMet && met;
    std::printf("%9.2f %10.1f %10.1f %6s %14.2f %10.3f %8.1f\n", inputMiB, run.PeakMiB, budget,
                met ? "met" : "MISSED", (run.PeakMiB - previousPeak) / (inputMiB - previousInput),
                run.WallSeconds, static_cast<double>(svg.size()) / 1e6 / run.WallSeconds);
    previousInput = inputMiB;
    previousPeak = run.PeakMiB;
    if (keep.empty()) {
      fs::remove(input);
      fs::remove(input.string() + ".xml");
    }
  }
  if (keep.empty()) fs::remove_all(dir);
  std::printf("\npeak under 32 MB + 10 x input at every size: %s\n", allMet ? "met" : "NOT met");
  return 0;
}
