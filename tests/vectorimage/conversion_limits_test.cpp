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

// About the text the writer will spend on indentation alone: two blanks per
// level for every path and for both tags of every group, where each transform
// step opens a group of its own that lasts until the enclosing group ends.
// Counted from the document, so the text itself is never built.
int64_t IndentationBytes(const TovVectorDocument& document) {
  std::vector<int64_t> levels{1};  // the open groups of each scope; the root's
  int64_t depth = 1, bytes = 0;
  for (const Owned<TovVectorCommand>& command : document.Commands()) {
    switch (command->Kind()) {
      case TovVectorCommandKind::StoreCanvas:
        bytes += 4 * depth;
        ++depth;
        levels.push_back(1);
        break;
      case TovVectorCommandKind::RestoreCanvas:
        if (levels.size() > 1) {
          depth -= levels.back();
          levels.pop_back();
        }
        break;
      case TovVectorCommandKind::SetTransform: {
        const auto& transform = static_cast<const TovVectorSetTransformationCommand&>(*command);
        const int64_t steps = static_cast<int64_t>(transform.Transform().Steps.size());
        bytes += 2 * (2 * depth * steps + steps * (steps - 1));
        depth += steps;
        levels.back() += steps;
        break;
      }
      case TovVectorCommandKind::DrawPath:
        bytes += 2 * depth;
        break;
      default:
        break;
    }
  }
  return bytes;
}

// A group that uses itself nests each copy inside the copies before it: the
// depth doubles with every use, and every line of the output is indented by
// its depth. Sixteen uses in half a kilobyte would make tens of gigabytes of text; the
// command budget does not see it, since the commands stay few. The load must
// end with the reader's budget exception, or leave a drawing of sane size.
TEST(ConversionLimits, SelfUsingGroupCannotNestWithoutBound) {
  std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
      "width=\"24\" height=\"24\"><g id=\"g1\">";
  for (int i = 0; i < 16; ++i) svg += "<use xlink:href=\"#g1\" x=\"1\"/>";
  svg += "</g></svg>";
  TovVectorDocument document;
  TovVectorReaderSVG reader(document);
  try {
    reader.LoadFromMemory(svg);
  } catch (const Exception&) {
    return;
  }
  EXPECT_LT(IndentationBytes(document), int64_t{1} << 30);
}

// The budget's charge for nesting must leave real drawings alone, however
// deep: here every shape is written a thousand levels deep.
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
  EXPECT_GT(IndentationBytes(document), int64_t{10'000} * 2 * 1000);
}

}  // namespace
}  // namespace ovr
