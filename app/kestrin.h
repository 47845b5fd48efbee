// The converter's process frame and main program, kept apart from `main` so
// that tests, benchmarks and fuzzers run the same road in process.
#pragma once

#include <iosfwd>
#include <span>
#include <string>

namespace kestrin {

/// Exit code after a failure: -1, seen as 255 by the shell.
inline constexpr int kFailureExitCode = -1;

/// The main program: checks the two parameters, then converts the SVG file
/// named by the first into the VectorDrawable file named by the second. Raises
/// on any failure.
void RunMainProgram(std::span<const std::string> parameters);

/// The converter road on its own: SVG file → XML facade → reader → vector
/// document → writer → XML serializer → output file.
void ConvertFile(const std::string& inputPath, const std::string& outputPath);

/// The whole process: start-up of every unit, the main program inside one
/// handler that writes the one error line to `out`, shut-down in reverse.
/// Returns the exit code.
int RunProcess(std::span<const std::string> parameters, std::ostream& out);

}  // namespace kestrin
