/*
 * Tests the TovVectorDocument command list. SetGradient sorts points and adds end stops, and
 * SetBrush drops brushes with nothing set. It also covers gradient Clone, AddCopiesFrom with its
 * own gradient copies even from the document's own list, Clear, and Replay shown as a text dump.
 * TovNullable's exception on an empty read is checked last.
 */
#include "vectorimage/vector_image.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/vectorimage/reader_dump.h"

namespace ovr {
namespace {

using Points = std::vector<TovVectorGradientPoint>;
constexpr TAlphaColor kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

// Assumes the newest command is a gradient command; the static_cast checks nothing, so use this
// only where the last command is known to be one.
const TovVectorGradient& LastGradient(const TovVectorDocument& document) {
  const auto& command =
      static_cast<const TovVectorSetGradientCommand&>(*document.Commands().back());
  return command.Gradient();
}

TEST(TovVectorDocument, SetGradientSortsAndCompletesTheEnds) {
  struct Case {
    const char* name;
    Points given;
    Points expected;
  };
  // A point at 0 takes the first colour and a point at 1 takes the last, each added only when
  // missing. A lone 0.5 grows to three points, a last offset of 0.99995 counts as 1, and a first
  // offset of -0.5 still gets a 0 point after it.
  const Case cases[] = {
      {"one point", {{0.5f, kRed}}, {{0, kRed}, {0.5f, kRed}, {1, kRed}}},
      {"last within 0.0001 of 1",
       {{0.2f, kRed}, {0.99995f, kBlue}},
       {{0, kRed}, {0.2f, kRed}, {0.99995f, kBlue}}},
      {"unsorted",
       {{0.7f, kBlue}, {0.3f, kRed}},
       {{0, kRed}, {0.3f, kRed}, {0.7f, kBlue}, {1, kBlue}}},
      {"negative first", {{-0.5f, kRed}, {1, kBlue}}, {{-0.5f, kRed}, {0, kRed}, {1, kBlue}}},
      {"no points", {}, {}},
  };
  for (const Case& c : cases) {
    TovVectorDocument document;
    auto gradient = Make<TovVectorLinearGradient>();
    gradient->Points = c.given;
    document.SetGradient(std::move(gradient), true);
    // Each SetGradient call adds exactly one command, even with no points.
    ASSERT_EQ(document.Commands().size(), 1u) << c.name;
    EXPECT_EQ(LastGradient(document).Points, c.expected) << c.name;
  }
}

TEST(TovVectorDocument, SetGradientStaysDefinedWithNaNOffsets) {
  TovVectorDocument document;
  auto gradient = Make<TovVectorRadialGradient>();
  // The two numbered offsets, 0.2 and 0.5, are sorted and given end points 0 and 1, and both NaN
  // points go last, six in all.
  gradient->Points = {{NAN, kRed}, {0.5f, kBlue}, {NAN, kBlue}, {0.2f, kRed}};
  document.SetGradient(std::move(gradient), false);
  const Points& points = LastGradient(document).Points;
  ASSERT_EQ(points.size(), 6u);
  EXPECT_EQ(points[0].Offset, 0);
  EXPECT_EQ(points[1].Offset, 0.2f);
  EXPECT_EQ(points[2].Offset, 0.5f);
  EXPECT_EQ(points[3].Offset, 1);
  EXPECT_TRUE(std::isnan(points[4].Offset));
  EXPECT_TRUE(std::isnan(points[5].Offset));
}

TEST(TovVectorDocument, SetBrushDropsOnlyEmptyBrushes) {
  TovVectorDocument document;
  // A brush with no field set adds no command.
  document.SetBrush({});
  EXPECT_TRUE(document.Commands().empty());

  TovVectorBrush width;
  width.StrokeWidth = 2.0f;
  document.SetBrush(width);
  EXPECT_EQ(document.Commands().size(), 1u);

  // A fill rule alone is inherited by the group's shapes, so it is kept.
  TovVectorBrush rule;
  rule.FillRule = TovFillRule::EvenOdd;
  document.SetBrush(rule);
  EXPECT_EQ(document.Commands().size(), 2u);
}

TEST(TovVectorGradient, CloneCopiesPointsAndGeometryButNotIdOrMatrix) {
  TovVectorLinearGradient linear;
  linear.Id = "g1";
  linear.Matrix = TMatrix::CreateScaling(2, 2);
  linear.Points = {{0, kRed}, {1, kBlue}};
  linear.P1 = {1, 2};
  linear.P2 = {3, 4};
  // The copy starts with an empty Id and the identity matrix, while points and shape fields carry
  // over.
  auto copy = linear.Clone();
  auto& copied = dynamic_cast<TovVectorLinearGradient&>(*copy);
  EXPECT_EQ(copied.Id, "");
  EXPECT_EQ(copied.Matrix, TMatrix::Identity());
  EXPECT_EQ(copied.Points, linear.Points);
  EXPECT_EQ(copied.P1, linear.P1);
  EXPECT_EQ(copied.P2, linear.P2);

  TovVectorRadialGradient radial;
  radial.Center = {5, 6};
  radial.Radius = 4;
  auto radialCopy = radial.Clone();
  auto& copiedRadial = dynamic_cast<TovVectorRadialGradient&>(*radialCopy);
  EXPECT_EQ(copiedRadial.Center, radial.Center);
  EXPECT_EQ(copiedRadial.Radius, 4);
}

TEST(TovVectorDocument, AddCopiesFromGivesEachCopyItsOwnGradient) {
  TovVectorDocument copies;
  {
    TovVectorDocument source;
    auto gradient = Make<TovVectorLinearGradient>();
    gradient->Points = {{0.5f, kRed}};
    source.SetGradient(std::move(gradient), true);
    // Copying the source's commands makes new gradient objects, which the pointer comparison
    // shows.
    copies.AddCopiesFrom(source.Commands());
    EXPECT_NE(&LastGradient(copies), &LastGradient(source));
  }
  // The source and its gradient are gone; the copy still reads its own.
  EXPECT_EQ(LastGradient(copies).Points.size(), 3u);
}

TEST(TovVectorDocument, AddCopiesFromItsOwnListDoublesItOnce) {
  TovVectorDocument document;
  document.BeginGroup();
  document.DrawPath("M0 0");
  TovVectorTransform transform;
  transform.Order = "T";
  transform.Steps = {{TovVectorTransformStep::TKind::Translate, 5, 0}};
  document.SetTransform(transform);
  document.EndGroup();
  // The list is copied as it stood, four commands, so the new copies are not copied again and the
  // result holds eight.
  document.AddCopiesFrom(document.Commands());
  const auto& commands = document.Commands();
  ASSERT_EQ(commands.size(), 8u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(commands[i]->Kind(), commands[i + 4]->Kind());
  EXPECT_EQ(static_cast<const TovVectorDrawPathCommand&>(*commands[5]).Data(), "M0 0");
  EXPECT_EQ(static_cast<const TovVectorSetTransformationCommand&>(*commands[6]).Transform(),
            transform);
}

TEST(TovVectorDocument, ClearResetsEverything) {
  TovVectorDocument document;
  document.Size = {24, 24};
  document.ViewportRect = {1, 2, 3, 4};
  document.DrawPath("M0 0");
  document.Clear();
  EXPECT_TRUE(document.Commands().empty());
  EXPECT_EQ(document.Size, TSizeF{});
  EXPECT_EQ(document.ViewportRect, TRectF{});
}

TEST(Replay, HandsOverEveryCommandInOrderWithItsData) {
  TovVectorDocument document;
  document.BeginGroup();
  TovVectorTransform transform;
  transform.Order = "T";
  transform.Steps = {{TovVectorTransformStep::TKind::Translate, 1, 2}};
  document.SetTransform(transform);
  TovVectorBrush brush;
  brush.StrokeWidth = 2.0f;
  document.SetBrush(brush);
  auto gradient = Make<TovVectorRadialGradient>();
  gradient->Radius = 3;
  gradient->Points = {{0, kRed}, {1, kBlue}};
  document.SetGradient(std::move(gradient), false);
  document.DrawPath("M0 0");
  document.EndGroup();
  // Dump writes each replayed command as a short tagged entry in order, with the group as braces,
  // so one string checks the data every command carried.
  EXPECT_EQ(testing::Dump(document),
            "{ T:T t(1,2) B:sw=2 GS:radial(0,0,3) 0:FFFF0000 1:FF0000FF P:M0 0 }");
  // A copy of the commands replays the same.
  TovVectorDocument copy;
  copy.AddCopiesFrom(document.Commands());
  EXPECT_EQ(testing::Dump(copy), testing::Dump(document));
}

TEST(TovNullable, ReadingAnEmptyValueRaises) {
  TovNullable<float> empty = TovNullable<float>::Empty();
  EXPECT_FALSE(empty.HasValue());
  try {
    // Get on an empty value throws Exception with the message "No such value", which the catch
    // checks.
    empty.Get();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.ClassName(), "Exception");
    EXPECT_EQ(e.Message(), "No such value");
  }
  EXPECT_EQ(TovNullable<std::string>::Create("red").Get(), "red");
}

}  // namespace
}  // namespace ovr
