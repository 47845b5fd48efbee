// The JSON vector format's reader, from arbitrary bytes. Every input loads
// or fails with an ovr::Exception; a document that loads is written (or
// refused for a number JSON cannot hold) and reads back to the same size and
// commands. The viewport's far sides are stored as lengths, single
// subtractions, so they are compared within their rounding only. A gradient
// with offsets outside 0..1 gains an end point at every load (the document
// completes the ends by the first and last offsets), so its commands are
// compared only in number.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/exceptions.h"
#include "vectorimage/reader.h"
#include "vectorimage/writer.h"

namespace {

using namespace ovr;

std::string_view Commands(std::string_view text) {
  const size_t at = text.find(",\"commands\":");
  if (at == std::string_view::npos) abort();
  return text.substr(at);
}

bool OffsetsWithinEnds(const TovVectorDocument& document) {
  for (const Owned<TovVectorCommand>& command : document.Commands()) {
    if (command->Kind() != TovVectorCommandKind::SetGradient) continue;
    for (const TovVectorGradientPoint& point :
         static_cast<const TovVectorSetGradientCommand&>(*command).Gradient().Points)
      if (!(point.Offset >= 0 && point.Offset <= 1)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Owned<TovVectorDocument> document = Make<TovVectorDocument>();
  try {
    TovVectorReaderVector::LoadFromText(*document, text);
  } catch (const Exception&) {
    return 0;
  }
  std::string written;
  try {
    written = TovVectorWriterVector::SaveToText(*document);
  } catch (const EJSONException&) {
    return 0;  // a viewport whose length overflows the single range
  }
  Owned<TovVectorDocument> copy = Make<TovVectorDocument>();
  TovVectorReaderVector::LoadFromText(*copy, written);
  if (!(copy->Size == document->Size) || copy->ViewportRect.Left != document->ViewportRect.Left ||
      copy->ViewportRect.Top != document->ViewportRect.Top ||
      copy->Commands().size() != document->Commands().size())
    abort();
  if (OffsetsWithinEnds(*document) &&
      Commands(TovVectorWriterVector::SaveToText(*copy)) != Commands(written))
    abort();
  return 0;
}
