#include "app/kestrin.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <ostream>

#include "app/units.h"
#include "foundation/exceptions.h"
#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/large_pages.h"
#include "foundation/startup.h"
#include "vectorimage/reader_svg.h"
#include "vectorimage/vector_image.h"
#include "vectorimage/writer_vector_drawable.h"
#include "vectorimage/xml_encoding.h"

namespace kestrin {
using namespace ovr;

namespace {

constexpr const char* SParameterCount =
    "Two parameters are expected. The first is the path to the svg file. The second is the "
    "output file.";
constexpr const char* SInputNotFound = "Input file \"%s\" not found";
constexpr const char* SOutputDirectoryNotFound = "Output directory \"%s\" not found";

// Scripts hand the drawing over a pipe as often as in a file
// (`cat a.svg | Kestrin /dev/stdin out.xml`, `<(...)`, a FIFO): anything that
// exists and is not a directory is read as the input.
bool InputExists(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// Scripts read the error as exactly one line, and messages quote paths and
// input text: a line break in them would split the line.
void WriteErrorLine(std::ostream& out, std::string_view className, std::string_view message) {
  std::string line;
  line.reserve(className.size() + message.size() + 3);
  line.append(className).append(": ");
  for (char c : message) line += (c == '\n' || c == '\r') ? ' ' : c;
  line += '\n';
  out << line;
}

// Runs `action`; any failure becomes the one error line and the failure code.
template <class Action>
int Guarded(Action&& action, std::ostream& out) {
  try {
    action();
    return 0;
  } catch (const Exception& e) {
    WriteErrorLine(out, e.ClassName(), e.Message());
  } catch (const std::bad_alloc&) {
    WriteErrorLine(out, "EOutOfMemory", rtl::SOutOfMemory);
  } catch (const std::exception& e) {
    WriteErrorLine(out, "Exception", e.what());
  } catch (...) {
    WriteErrorLine(out, "Exception", "Unknown failure");
  }
  return kFailureExitCode;
}

}  // namespace

size_t OutputLimit(size_t inputBytes) {
  constexpr size_t kLeastLimit = size_t{32} << 20;
  constexpr size_t kBytesPerInputByte = 32;
  if (inputBytes > SIZE_MAX / kBytesPerInputByte) return SIZE_MAX;
  return std::max(kLeastLimit, kBytesPerInputByte * inputBytes);
}

std::string ConvertText(std::string svgText) {
  const size_t outputLimit = OutputLimit(svgText.size());
  // The road's small blocks (trees, commands, the output's pieces) come to a
  // few times the text: room for them in large pages saves most page faults.
  constexpr size_t kRoomPerInputByte = 4;
  const TLargeHeapRoom room(svgText.size() > SIZE_MAX / kRoomPerInputByte
                                ? SIZE_MAX
                                : kRoomPerInputByte * svgText.size());
  Owned<TovVectorDocument> document = Make<TovVectorDocument>();
  {
    // The reader is freed before the writer exists: nothing in the document
    // may depend on what the reader owns.
    Owned<TovVectorReaderSVG> reader = Make<TovVectorReaderSVG>(*document);
    // Uses are refused before they copy past the bound, not after the work.
    reader->SetOutputLimit(outputLimit);
    reader->LoadFromMemory(svgText);
  }
  std::string().swap(svgText);
  Owned<TsvgExportVectorDrawable> writer = Make<TsvgExportVectorDrawable>(*document, outputLimit);
  // The writer's tree holds copies of all it needs: the document's memory
  // is given back before the text is made.
  document.reset();
  return writer->SaveToString();
}

void ConvertFile(const std::string& inputPath, const std::string& outputPath) {
  // An endless pipe of what cannot be XML (`/dev/zero`) is refused by its
  // first bytes rather than read to the size limit.
  const std::string drawing =
      ConvertText(ReadFileContent(inputPath, XmlFirstBytes, kMaxInputBytes));
  WriteFileContent(outputPath, drawing);
}

void RunMainProgram(std::span<const std::string> parameters) {
  if (parameters.size() != 2) throw EArgumentException(SParameterCount);
  if (!InputExists(parameters[0])) throw EArgumentException(Format(SInputNotFound, parameters[0]));
  const std::string outputDirectory = ExtractFileDir(parameters[1]);
  // A bare file name lies in the current directory.
  if (!DirectoryExists(outputDirectory.empty() ? "." : outputDirectory))
    throw EArgumentException(Format(SOutputDirectoryNotFound, outputDirectory));
  ConvertFile(parameters[0], parameters[1]);
}

int RunProcess(std::span<const std::string> parameters, std::ostream& out) {
  int code = 0;
  // A failure in start-up is reported like one in the main program: nothing
  // escapes the one-line contract.
  const int frame = Guarded(
      [&] {
        TUnitsScope units(ProgramUnits());
        code = Guarded([&] { RunMainProgram(parameters); }, out);
      },
      out);
  return frame != 0 ? frame : code;
}

}  // namespace kestrin
