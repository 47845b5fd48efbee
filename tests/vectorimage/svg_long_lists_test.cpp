// Readers that look at the first few items of a list (a transform
// function's operands, a viewBox, rgb()) against lists that entities made
// millions of items long: they read such a list as they read a short one of
// the same start, and never hold a piece of each item.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/heap/heap_counter.h"
#include "vectorimage/svg_color_text.h"
#include "vectorimage/svg_numbers.h"
#include "vectorimage/svg_transform.h"

namespace ovr {
namespace {

// What a reader made of a text, as one comparable line.
std::string TransformRead(std::string_view text) {
  TovVectorTransform transform;
  const bool read = TryReadTransformList(text, transform);
  const TMatrix& m = transform.Matrix;
  return std::to_string(read) + " " + transform.Order + " " + std::to_string(m.m11) + " " +
         std::to_string(m.m12) + " " + std::to_string(m.m21) + " " + std::to_string(m.m22) + " " +
         std::to_string(m.m31) + " " + std::to_string(m.m32);
}

std::string ViewBoxRead(std::string_view text) {
  TRectF rect{};
  const bool read = TryParseViewBox(text, rect);
  return std::to_string(read) + " " + std::to_string(rect.Left) + " " + std::to_string(rect.Top) +
         " " + std::to_string(rect.Right) + " " + std::to_string(rect.Bottom);
}

std::string ColorRead(std::string_view text) {
  std::string color;
  return std::to_string(TryReadColor(text, color)) + " " + color;
}

TEST(LongLists, AreReadAsTheirFirstItemsWithoutAPieceOfEach) {
  if (!test::HeapIsCounted()) GTEST_SKIP() << "the heap is not counted under a sanitizer";
  const struct {
    const char* name;
    const char* head;
    const char* tail;
    std::function<std::string(std::string_view)> read;
  } cases[] = {
      {"translate", "translate(", ")", TransformRead},
      {"scale", "scale(", ")", TransformRead},
      {"rotate", "rotate(", ")", TransformRead},
      {"matrix", "matrix(", ")", TransformRead},
      {"matrix with commas", "matrix(2,", ")", TransformRead},
      {"viewBox", "0 0 ", "", ViewBoxRead},
      {"rgb", "rgb(", ")", ColorRead},
      {"rgba", "rgba(1 2 ", ")", ColorRead},
  };
  constexpr size_t kLongItems = 1'000'000;
  std::string longBody, shortBody;
  for (size_t i = 0; i < kLongItems; ++i) longBody += "1 ";
  for (size_t i = 0; i < 7; ++i) shortBody += "1 ";
  for (const auto& c : cases) {
    const std::string longText = c.head + longBody + c.tail;
    std::string longRead;
    const test::THeapUse use = test::MeasureHeap([&] { longRead = c.read(longText); });
    EXPECT_EQ(longRead, c.read(c.head + shortBody + c.tail)) << c.name;
    // At most the function's text twice (the transform reader folds its
    // case), never a piece of each item: those would be 16 MB.
    EXPECT_LE(use.Peak, 2 * longText.size() + (size_t{64} << 10)) << c.name;
  }
}

}  // namespace
}  // namespace ovr
