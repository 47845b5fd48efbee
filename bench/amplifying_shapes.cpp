// CPU time and peak memory of whole Kestrin processes on the shapes of input
// that multiply work or output (tests/support/amplifying_shapes.h), each at
// three sizes a factor of ten apart. Each conversion runs in a child process;
// its CPU time and resident-set high-water mark come from wait4.
//
//   amplifying_shapes [--kestrin PATH] [--keep DIR] [KB ...]   (default 25 250 2500)
//
// Prints, per shape and size, how the conversion ended (converted, or the
// exit code), the CPU time, the peak against the budget of 32 MiB plus ten
// times the input, and whether a file of at most 256 KB took at most 1 s of
// CPU. `--keep DIR` leaves the inputs there (the fuzzer's seeds are made so).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/kestrin_process.h"
#include "tests/support/amplifying_shapes.h"

namespace {

using kestrin::bench::RunKestrinProcess;
using kestrin::bench::TProcessRun;
using kestrin::bench::WriteWholeFile;
namespace fs = std::filesystem;

constexpr double kMiB = 1024.0 * 1024.0;

}  // namespace

int main(int argc, char** argv) {
  const std::optional<kestrin::bench::TProcessOptions> options =
      kestrin::bench::ReadProcessOptions(argc, argv, "KB", KESTRIN_EXECUTABLE);
  if (!options) return 2;
  const std::string& kestrin = options->Kestrin;
  const std::string& keep = options->Keep;
  std::vector<size_t> sizes;
  for (const double size : options->Sizes) sizes.push_back(static_cast<size_t>(size * 1000));
  if (sizes.empty()) sizes = {25'000, 250'000, 2'500'000};

  const fs::path dir =
      keep.empty() ? fs::temp_directory_path() / ("kestrin-amplifying-" + std::to_string(getpid()))
                   : fs::path(keep);
  fs::create_directories(dir);
  const fs::path output =
      fs::temp_directory_path() / ("kestrin-amplifying-" + std::to_string(getpid()) + ".xml");

  std::printf("Kestrin: %s\n\n", kestrin.c_str());
  std::printf("%-20s %10s %10s %9s %9s %10s %6s %8s\n", "shape", "input KB", "ended", "CPU s",
              "peak MiB", "budget MiB", "memory", "1 s CPU");
  bool memoryMet = true, timeMet = true;
  for (const kestrin::test::TAmplifyingShape& shape : kestrin::test::AmplifyingShapes()) {
    for (const size_t size : sizes) {
      const std::string svg = shape.Make(size);
      const fs::path input =
          dir / (std::string(shape.Name) + "_" + std::to_string(size / 1000) + "k.svg");
      if (!WriteWholeFile(input, svg)) {
        std::fprintf(stderr, "amplifying_shapes: cannot write %s\n", input.string().c_str());
        return 1;
      }
      const TProcessRun run = RunKestrinProcess(kestrin, input.string(), output.string(), true);
      fs::remove(output);
      if (keep.empty()) fs::remove(input);
      if (!run.Started) {
        std::fprintf(stderr, "amplifying_shapes: %s did not run\n", kestrin.c_str());
        return 1;
      }
      const double inputMiB = static_cast<double>(svg.size()) / kMiB;
      const double budget = 32 + 10 * inputMiB;
      const bool withinMemory = run.PeakMiB < budget;
      // The goal on time holds for files of at most 256 KB.
      const bool timed = svg.size() <= 256'000;
      const bool withinTime = run.CpuSeconds <= 1.0;
      memoryMet = memoryMet && withinMemory;
      timeMet = timeMet && (!timed || withinTime);
      std::printf(
          "%-20s %10.1f %10s %9.3f %9.1f %10.1f %6s %8s\n", shape.Name,
          static_cast<double>(svg.size()) / 1000,
          run.ExitCode == 0 ? "converted" : ("exit " + std::to_string(run.ExitCode)).c_str(),
          run.CpuSeconds, run.PeakMiB, budget, withinMemory ? "met" : "MISSED",
          !timed       ? "-"
          : withinTime ? "met"
                       : "MISSED");
    }
  }
  if (keep.empty()) fs::remove_all(dir);
  std::printf("\npeak under 32 MiB + 10 x input at every size: %s\n",
              memoryMet ? "met" : "NOT met");
  std::printf("every file of at most 256 KB within 1 s of CPU: %s\n", timeMet ? "met" : "NOT met");
  return 0;
}
