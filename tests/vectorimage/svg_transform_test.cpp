/*
 * Tests the SVG transform-list reader. An error anywhere refuses the whole list; blanks and signs
 * separate numbers as in path data; a successful read fills both the composed Matrix and an Order
 * string of step letters. It also checks the six-number matrix parser, how AffineSteps splits a
 * matrix into steps, the step bound that stops a long list, and TryReadTransformMatrix, which
 * gives only the matrix.
 */
#include "vectorimage/svg_transform.h"

#include <gtest/gtest.h>

#include <string>

namespace ovr {
namespace {

TEST(TransformList, AListInErrorIsRefusedWhole) {
  // Unknown functions and unreadable angles are errors too, wherever they
  // stand: SVG ignores the whole list.
  for (const char* text : {"translate()",
                           "translate(1px)",
                           "scale(1, x)",
                           "translateX(1 2)",
                           "matrix(1 0 0 1)",
                           "matrix(none)",
                           "rotate(90) scale()",
                           "translate(NaN)",
                           "scale(3e38) scale(3e38)",
                           "skew(1) scale(2)",
                           "scale(2) rotate(x)",
                           "skewX(abc)",
                           "rotate(1 2 3 4)",
                           "matrix(1 0 0 1 0 0 0)",
                           "translate(1e)",
                           "translate(1,)",
                           ",scale(2)",
                           "scale(2)x",
                           "rotate(1em)",
                           "translate(--1)",
                           "translate(",
                           "scale (2) (3)"}) {
    TovVectorTransform transform;
    EXPECT_FALSE(TryReadTransformList(text, transform)) << text;
  }
  TovVectorTransform transform;
  // A list of blanks alone reads as valid and leaves the default transform.
  ASSERT_TRUE(TryReadTransformList(" \t", transform));
  EXPECT_EQ(transform, TovVectorTransform());
}

TEST(TransformList, ReadsBlanksBeforeParenthesesAndSignsAsSeparators) {
  struct TCase {
    const char* text;
    const char* order;
    TMatrix matrix;
  };
  // The later function's matrix stands on the left of the product, as in scale(2)
  // translate(0.1,-1). A matrix() that is only a move records just T, while one that also rotates
  // and scales records TRS.
  const TCase cases[] = {
      {"translate (60 10)", "T", TMatrix::CreateTranslation(60, 10)},
      {"translate(10-10)", "T", TMatrix::CreateTranslation(10, -10)},
      {"translate(1.5+2)", "T", TMatrix::CreateTranslation(1.5f, 2)},
      {"matrix(1 0 0 1 30-5)", "T", TMatrix::CreateTranslation(30, -5)},
      {"scale (2) translate(1e-1-1)", "ST",
       TMatrix::CreateTranslation(0.1f, -1) * TMatrix::CreateScaling(2, 2)},
      // Numbers run together as in path data; a list cut short is closed by
      // its end.
      {"matrix(.5.5-.5.5 12-5)", "TRS", TMatrix{0.5f, 0.5f, 0, -0.5f, 0.5f, 0, 12, -5, 1}},
      {"translate(.5.5)scale(2.)", "TS",
       TMatrix::CreateScaling(2, 2) * TMatrix::CreateTranslation(0.5f, 0.5f)},
      {"translate(3", "T", TMatrix::CreateTranslation(3, 0)},
  };
  for (const TCase& c : cases) {
    TovVectorTransform transform;
    ASSERT_TRUE(TryReadTransformList(c.text, transform)) << c.text;
    EXPECT_EQ(transform.Order, c.order) << c.text;
    EXPECT_EQ(transform.Matrix, c.matrix) << c.text;
  }
}

TEST(TransformList, ReadsSixMatrixNumbers) {
  TMatrix matrix;
  // Commas and blanks both separate numbers. Here the first six numbers fill m11 to m32 although a
  // seventh follows, while five numbers, or a unit on the sixth, fail.
  ASSERT_TRUE(TryParseMatrix("1,2 3 , 4 5 6 7", matrix));
  EXPECT_EQ(matrix.m11, 1);
  EXPECT_EQ(matrix.m12, 2);
  EXPECT_EQ(matrix.m21, 3);
  EXPECT_EQ(matrix.m22, 4);
  EXPECT_EQ(matrix.m31, 5);
  EXPECT_EQ(matrix.m32, 6);
  for (const char* text : {"1 2 3 4 5", "1 2 3 4 5 6px", ""}) {
    TMatrix kept;
    EXPECT_FALSE(TryParseMatrix(text, kept)) << text;
  }
}

TEST(TransformList, AMatrixBecomesStepsAGroupHolds) {
  using TKind = TovVectorTransformStep::TKind;
  TMatrix mirror;
  mirror.m11 = -1;
  mirror.m31 = 10;
  // A matrix with m11 = -1 and a move of 10 splits into four steps: the first is translate(10,0)
  // and the third is scale(1,-1). The identity needs no steps.
  const auto steps = AffineSteps(mirror);
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(steps[0], (TovVectorTransformStep{TKind::Translate, 10, 0}));
  EXPECT_EQ(steps[2], (TovVectorTransformStep{TKind::Scale, 1, -1}));
  EXPECT_TRUE(AffineSteps(TMatrix()).empty());
}

// A list longer than its step bound stops as it is split, with no more than
// one function's steps past the bound; the matrix alone keeps no steps.
TEST(TransformList, StopsAtItsStepBoundAndTheMatrixAloneKeepsNoSteps) {
  std::string many;
  for (int i = 0; i < 10'000; ++i) many += "skewX(1) translate(1)";
  const struct {
    size_t maxSteps;
    bool read, tooMany;
  } cases[] = {{100, false, true}, {30'000, false, true}, {100'000, true, false}};
  // The list has 20,000 functions. The two smaller bounds stop the split and report too many
  // steps; the largest bound lets the whole list read.
  for (const auto& c : cases) {
    TovVectorTransform transform;
    bool tooMany = false;
    EXPECT_EQ(TryReadTransformList(many, transform, c.maxSteps, tooMany), c.read) << c.maxSteps;
    EXPECT_EQ(tooMany, c.tooMany) << c.maxSteps;
    // The bound is checked as steps are added, so at most four steps of the last function lie past
    // it.
    EXPECT_LE(transform.Steps.size(), c.maxSteps + 4) << c.maxSteps;
  }
  TovVectorTransform whole;
  ASSERT_TRUE(TryReadTransformList("rotate(30 5 5) skewY(10) scale(2,3)", whole));
  TMatrix matrix;
  ASSERT_TRUE(TryReadTransformMatrix("rotate(30 5 5) skewY(10) scale(2,3)", matrix));
  // TryReadTransformMatrix composes the same matrix as the full read without keeping steps.
  EXPECT_EQ(matrix, whole.Matrix);
  // Two scales of 1e30 multiply past the single range, so this read fails just as a syntax error
  // does.
  EXPECT_FALSE(TryReadTransformMatrix("scale(1e30) scale(1e30)", matrix));
  EXPECT_FALSE(TryReadTransformMatrix("translate()", matrix));
}

}  // namespace
}  // namespace ovr
