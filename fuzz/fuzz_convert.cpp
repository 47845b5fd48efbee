// The whole conversion road in memory: the fuzz bytes as an SVG text → reader
// → vector document → writer → XML text. Every input must end normally or with
// an ovr::Exception; any other exception, a crash, a hang, a runaway
// allocation or a sanitizer report is a finding. What the writer produced must
// be well-formed XML, since Android rejects anything else.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/exceptions.h"
#include "vectorimage/reader_svg.h"
#include "vectorimage/vector_image.h"
#include "vectorimage/writer_vector_drawable.h"
#include "vectorimage/xml_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string xml;
  try {
    auto document = ovr::Make<ovr::TovVectorDocument>();
    {
      // As in the converter: the reader is gone before the writer starts.
      auto reader = ovr::Make<ovr::TovVectorReaderSVG>(*document);
      reader->LoadFromMemory(text);
    }
    xml = ovr::Make<ovr::TsvgExportVectorDrawable>(*document)->SaveToString();
  } catch (const ovr::Exception&) {
    return 0;
  }
  try {
    ovr::TXmlInputDocument output;
    output.LoadFromMemory(xml);
  } catch (const ovr::Exception& e) {
    std::fprintf(stderr, "the writer's output is not well-formed: %s\n", e.Message().c_str());
    std::abort();
  }
  return 0;
}
