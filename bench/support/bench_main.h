// The common main of the benchmark programs: the program's units are started
// around the run, as in the converter's own process.
#pragma once

namespace kestrin::bench {

/// Starts the units, runs the benchmarks that the command line selects and
/// shuts the units down; returns the exit code.
int RunBenchmarks(int argc, char** argv);

}  // namespace kestrin::bench
