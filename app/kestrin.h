// The converter's process frame and main program, kept apart from `main` so
// that tests, benchmarks and fuzzers run the same road in process.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

namespace kestrin {

/// Exit code after a failure: -1, seen as 255 by the shell.
inline constexpr int kFailureExitCode = -1;

/// The main program: checks the two parameters, then converts the SVG file
/// named by the first into the VectorDrawable file named by the second. Raises
/// on any failure.
void RunMainProgram(std::span<const std::string> parameters);

/// The largest VectorDrawable text that an SVG text of `inputBytes` may
/// become: 32 MiB, or 32 bytes per input byte where that is more. No device
/// loads a larger drawable, and a run over untrusted files must not fill a
/// disk: a few kilobytes of nested `use` can ask for gigabytes.
size_t OutputLimit(size_t inputBytes);

/// The largest SVG file a run reads: 12 MiB. An illustration of that size
/// converts in about 100 MiB, within the 128 MiB a run is allowed (16 MiB
/// would take some 140); an endless input (`Kestrin <(yes '<g/>') out.xml`)
/// is refused once it passes this, not when memory runs out.
inline constexpr size_t kMaxInputBytes = size_t{12} << 20;

/// The converter road in memory: SVG text → XML facade → reader → vector
/// document → writer → XML serializer → VectorDrawable text. The converter,
/// the fuzz target and the benchmarks all take this road. The SVG text is
/// taken over and freed once read, and the document once the writer's tree
/// stands, so that no stage's memory outlives its use. Raises on any failure;
/// past `OutputLimit`, Exception `SOutputLimitExceeded` before the text is
/// made.
std::string ConvertText(std::string svgText);

/// The road from file to file: the input file's text (at most
/// `kMaxInputBytes`) through `ConvertText`, then the finished text to the
/// output path (`WriteFileContent`), so a failed conversion never opens
/// anything there.
void ConvertFile(const std::string& inputPath, const std::string& outputPath);

/// The whole process: start-up of every unit, the main program inside one
/// handler that writes the one error line to `out`, shut-down in reverse.
/// Returns the exit code.
int RunProcess(std::span<const std::string> parameters, std::ostream& out);

}  // namespace kestrin
