// Limits of the whole road in memory (`ConvertText`) for inputs that make the
// output grow far beyond their own size, as the fuzzer found them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/kestrin.h"
#include "foundation/exceptions.h"

namespace kestrin {
namespace {

constexpr size_t kMiB = size_t{1} << 20;

TEST(OutputLimit, Is32MiBOr32BytesPerInputByte) {
  const std::pair<size_t, size_t> cases[] = {
      {0, 32 * kMiB},
      {kMiB, 32 * kMiB},
      {kMiB + 1, 32 * kMiB + 32},
      {size_t{2} << 30, size_t{64} << 30},
      {SIZE_MAX, SIZE_MAX},
  };
  for (const auto& [input, limit] : cases) EXPECT_EQ(OutputLimit(input), limit) << input;
}

// A group that uses itself nests each copy inside the copies before it: the
// depth doubles with every use, and every line of the output is indented by
// its depth. Sixteen uses in half a kilobyte would make tens of gigabytes of
// text, while the commands stay few. The road must end with an exception, or
// with a text within the bound.
TEST(ConversionLimits, SelfUsingGroupCannotNestWithoutBound) {
  std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
      "width=\"24\" height=\"24\"><g id=\"g1\">";
  for (int i = 0; i < 16; ++i) svg += "<use xlink:href=\"#g1\" x=\"1\"/>";
  svg += "</g></svg>";
  const size_t limit = OutputLimit(svg.size());
  try {
    EXPECT_LE(ConvertText(svg).size(), limit);
  } catch (const ovr::Exception&) {
  }
}

// Uses of uses, none naming an element that contains it: g1 holds ten
// copies of `leaf`, each further group ten uses of the one before, and the
// last group is drawn. A small file, whose work must end with the budget
// that fits what it may write, before the copy that would pass it.
std::string FanOut(const std::string& leaf, int levels) {
  std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
      "width=\"24\" height=\"24\"><defs><g id=\"g1\">";
  for (int i = 0; i < 10; ++i) svg += leaf;
  svg += "</g>";
  for (int level = 2; level <= levels; ++level) {
    svg += "<g id=\"g" + std::to_string(level) + "\">";
    for (int i = 0; i < 10; ++i)
      svg += "<use xlink:href=\"#g" + std::to_string(level - 1) + "\" x=\"1\"/>";
    svg += "</g>";
  }
  return svg + "</defs><use xlink:href=\"#g" + std::to_string(levels) + "\"/></svg>";
}

TEST(ConversionLimits, UsesOfUsesEndAtTheBudgetOfASmallFile) {
  const struct {
    std::string svg;
    const char* message;
  } cases[] = {
      {FanOut("<path d=\"M0 0h1v1z\"/>", 9),
       "The drawing needs more than 500000 commands, the limit of one SVG file"},
      {FanOut("<path d=\"M0 0" + std::string(20'000, '0') + "\"/>", 5),
       "The VectorDrawable would be larger than 33554432 bytes, the limit for this SVG file"},
  };
  for (const auto& c : cases) {
    try {
      ConvertText(c.svg);
      ADD_FAILURE() << "no exception";
    } catch (const ovr::Exception& error) {
      EXPECT_EQ(error.Message(), c.message);
    }
  }
}

// Every shape of this drawing is written a thousand levels deep (each group
// with three transform steps is four), so each of its three lines costs 2 KB
// of indentation alone.
std::string DeepDrawing(int shapes) {
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\">";
  for (int i = 0; i < 250; ++i) svg += "<g transform=\"translate(1 1) rotate(1) scale(.99)\">";
  for (int i = 0; i < shapes; ++i) svg += "<path d=\"M0 0h1v1z\"/>";
  for (int i = 0; i < 250; ++i) svg += "</g>";
  return svg + "</svg>";
}

// The bound leaves deep drawings alone up to it, and holds past it however
// the text is made up.
TEST(ConversionLimits, DeepDrawingsConvertUpToTheBound) {
  EXPECT_GT(ConvertText(DeepDrawing(3'000)).size(), size_t{3'000} * 3 * 2'000);
  try {
    ConvertText(DeepDrawing(10'000));
    ADD_FAILURE() << "no exception";
  } catch (const ovr::Exception& error) {
    EXPECT_EQ(error.Message(),
              "The VectorDrawable would be larger than 33554432 bytes, the limit for this SVG "
              "file");
  }
}

}  // namespace
}  // namespace kestrin
