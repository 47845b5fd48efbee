// The SVG reader's log handler frees the document the reader writes into.
#include <gtest/gtest.h>

#include <string>

#include "foundation/exceptions.h"
#include "vectorimage/reader_svg.h"

namespace ovr {
namespace {

// Shape: `reader->SetOnLog([&](...) { document.reset(); })` and an unknown
// element before a shape. The reader goes on drawing the shape into the
// freed document.
TEST(Review4VectorImage, DISABLED_AReaderWhoseLogHandlerFreesItsDocumentEndsQuietly) {
  Owned<TovVectorDocument> document = Make<TovVectorDocument>();
  const Owned<TovVectorReaderSVG> reader = Make<TovVectorReaderSVG>(*document);
  reader->SetOnLog([&](TovVectorReaderSVG&, const std::string&, TovLogType) { document.reset(); });
  try {
    reader->LoadFromMemory(
        "<svg width='8' height='8'><unknown/><rect width='4' height='4' fill='red'/></svg>");
  } catch (const Exception&) {
    // Ending the load with an error is a sound answer too.
  }
  EXPECT_EQ(document, nullptr);
}

}  // namespace
}  // namespace ovr
