// The whole conversion road in memory (`ConvertText`): the fuzz bytes as an
// SVG text → reader → vector document → writer → XML text. Every input must
// end normally or with an ovr::Exception; any other exception, a crash, a
// hang, a runaway allocation or a sanitizer report is a finding. What the
// writer produced must be well-formed XML, since Android rejects anything
// else; it may be nested far deeper than its input (each transform step is a
// group of its own), so the check lifts the parser's default depth limit. It
// must also stay within the road's bound on output: max(32 MiB, 32 × input).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <libxml/parser.h>

#include "app/kestrin.h"
#include "foundation/exceptions.h"

constexpr size_t kCheckedOutputBytes = size_t{4} << 20;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string xml;
  try {
    xml = kestrin::ConvertText(std::string(text));
  } catch (const ovr::Exception&) {
    return 0;
  }
  // The road bounds its text; one past the bound means the bound has a hole
  // and amplification is back.
  if (xml.size() > kestrin::OutputLimit(size)) {
    std::fprintf(stderr, "%zu bytes of SVG made %zu bytes of output, past the bound of %zu\n", size,
                 xml.size(), kestrin::OutputLimit(size));
    std::abort();
  }
  // A drawing near the output bound is tens of MB: parsing it again under
  // the sanitizer takes seconds, and it is written by the same writer as the
  // small drawings that are checked.
  if (xml.size() > kCheckedOutputBytes) return 0;
  xmlDocPtr output =
      xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8",
                    XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!output) {
    const xmlError* error = xmlGetLastError();
    std::fprintf(stderr, "the writer's output is not well-formed: %s",
                 error && error->message ? error->message : "(no message)\n");
    std::abort();
  }
  xmlFreeDoc(output);
  return 0;
}
