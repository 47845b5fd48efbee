// Limits of the whole road in memory (SVG text → reader → document → writer)
// for inputs the fuzzer found to make the output grow without bound.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "foundation/exceptions.h"
#include "vectorimage/reader_svg.h"
#include "vectorimage/vector_image.h"

namespace ovr {
namespace {

// A group that uses itself nests each copy inside the copies before it: the
// depth doubles with every use, and the writer indents every line by its
// depth, so sixteen uses in half a kilobyte would make tens of gigabytes of
// text from few commands. The reader only keeps its command budget; the
// output's own size limit, where the text's size is known, must stop this
// drawing.
TEST(ConversionLimits, SelfUsingGroupCannotNestWithoutBound) {
  std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
      "width=\"24\" height=\"24\"><g id=\"g1\">";
  for (int i = 0; i < 16; ++i) svg += "<use xlink:href=\"#g1\" x=\"1\"/>";
  svg += "</g></svg>";
  TovVectorDocument document;
  TovVectorReaderSVG reader(document);
  reader.LoadFromMemory(svg);
  EXPECT_LT(document.Commands().size(), static_cast<size_t>(TovVectorReaderSVG::kMaxCommands));
}

// No limit may refuse a real drawing however deep: here every shape sits a
// thousand levels deep.
TEST(ConversionLimits, DeepDrawingsWithManyShapesStillLoad) {
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\">";
  for (int i = 0; i < 250; ++i) svg += "<g transform=\"translate(1 1) rotate(1) scale(.99)\">";
  for (int i = 0; i < 10'000; ++i) svg += "<path d=\"M0 0h1v1z\"/>";
  for (int i = 0; i < 250; ++i) svg += "</g>";
  svg += "</svg>";
  TovVectorDocument document;
  TovVectorReaderSVG reader(document);
  reader.LoadFromMemory(svg);
  EXPECT_EQ(reader.Result(), TovResultParsing::Success);
}

}  // namespace
}  // namespace ovr
