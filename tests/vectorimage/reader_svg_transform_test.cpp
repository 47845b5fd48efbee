// The "transform" attribute: steps, order, matrix and where the command goes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "tests/vectorimage/reader_dump.h"

namespace ovr {
namespace {

using testing::ReadBody;

// The transform command that a group with `transform` emits.
const TovVectorTransform& ReadGroupTransform(TovVectorDocument& document,
                                             const std::string& transform) {
  Owned<TovVectorReaderSVG> reader = Make<TovVectorReaderSVG>(document);
  reader->LoadFromMemory("<svg width='1' height='1'><g transform='" + transform + "'/></svg>");
  for (const auto& command : document.Commands())
    if (command->Kind() == TovVectorCommandKind::SetTransform)
      return static_cast<const TovVectorSetTransformationCommand&>(*command).Transform();
  throw Exception("no transform command");
}

TEST(ReaderTransform, ReadsStepsInSourceOrder) {
  const std::pair<const char*, const char*> cases[] = {
      {"translate(10,20)", "T t(10,20)"},
      {"translate(10)", "T t(10,0)"},
      {"translateX(3) translateY(4)", "TT t(3,0) t(0,4)"},
      {"scale(2)", "S s(2,2)"},
      {"scale(2,3)", "S s(2,3)"},
      {"scalex(2)", "S s(2,1)"},
      {"scaley(3)", "S s(1,3)"},
      {"rotate(90)", "R r(90)"},
      {"rotate(45deg)", "R r(45)"},
      {"rotate(100grad)", "R r(90)"},
      {"TRANSLATE(5)", "T t(5,0)"},
      {" translate( 1 , 2 )\nscale(\t3 ) ", "TS t(1,2) s(3,3)"},
      // About a point: there, turn, back.
      {"rotate(45 10 10)", "TRT t(10,10) r(45) t(-10,-10)"},
      // Numbers as minifiers write them, run together.
      {"scale(.5.5)", "S s(0.5,0.5)"},
      {"translate(2.5.5)", "T t(2.5,0.5)"},
      {"rotate(45 12 12)scale(.7.7)", "TRTS t(12,12) r(45) t(-12,-12) s(0.7,0.7)"},
      {"translate(1e1-.5e1)", "T t(10,-5)"},
      // A matrix and the skews as steps a group can hold; steps that change
      // nothing are left out.
      {"matrix(1 0 0 1 5 5)", "T t(5,5)"},
      {"matrix(1,0,0,1,0,0)", ""},
      {"matrix(0 1 -1 0 0 0)", "R r(90)"},
      {"matrix(2 0 0 2 0 0)", "S s(2,2)"},
      {"matrix(-1 0 0 1 10 0)", "TRSR t(10,0) r(90) s(1,-1) r(-90)"},
      {"skewX(0)", ""},
      // A blank before the parenthesis is read as SVG readers do, and so is
      // a comma between functions.
      {"translate (5),scale(2)", "TS t(5,0) s(2,2)"},
      // A list with an error in any part is ignored whole: no command.
      {"rotate(45,10,x)", "ignored"},
      {"rotate(45 10)", "ignored"},
      {"skew(10)", "ignored"},
      {"skew(10) translate (5)", "ignored"},
      {"translate(10,10) bogus(1)", "ignored"},
      {"scale(2,)", "ignored"},
      {"scale(2,,3)", "ignored"},
      {"translate(1),,scale(2)", "ignored"},
      {"translate(1) 2", "ignored"},
      {"rotate(45 deg)", "ignored"},
      {"translate(1e39)", "ignored"},
  };
  for (const auto& [transform, steps] : cases) {
    Owned<TovVectorDocument> document = Make<TovVectorDocument>();
    std::string dump = "ignored";
    try {
      dump = testing::DumpTransform(ReadGroupTransform(*document, transform));
    } catch (const Exception&) {
    }
    EXPECT_EQ(dump, steps) << transform;
  }
}

TEST(ReaderTransform, KeepsTheLastValueOfEachKindAndTheWholeMatrix) {
  Owned<TovVectorDocument> document = Make<TovVectorDocument>();
  const TovVectorTransform& t =
      ReadGroupTransform(*document, "translate(10) rotate(90) scale(2) translate(1 2)");
  EXPECT_EQ(t.Translate, (TPointF{1, 2}));
  EXPECT_EQ(t.Rotate, 90);
  EXPECT_EQ(t.Scale, (TPointF{2, 2}));
  // Applied right to left: translate(1 2), scale, rotate, translate(10).
  const TPointF p = t.Matrix.Map({1, 0});
  EXPECT_NEAR(p.X, 10 - 4, 1e-5);
  EXPECT_NEAR(p.Y, 4, 1e-5);

  Owned<TovVectorDocument> other = Make<TovVectorDocument>();
  const TovVectorTransform& about = ReadGroupTransform(*other, "rotate(90 10 10)");
  const TPointF centre = about.Matrix.Map({10, 10});
  const TPointF turned = about.Matrix.Map({20, 10});
  EXPECT_NEAR(centre.X, 10, 1e-5);
  EXPECT_NEAR(centre.Y, 10, 1e-5);
  EXPECT_NEAR(turned.X, 10, 1e-5);
  EXPECT_NEAR(turned.Y, 20, 1e-5);
  EXPECT_EQ(about.Rotate, 90);
}

TEST(ReaderTransform, MatrixAndSkewStepsReproduceTheirMatrix) {
  struct TCase {
    const char* transform;
    double a, b, c, d, e, f;  // x' = a x + c y + e, y' = b x + d y + f
  };
  const double t30 = std::tan(30 * 3.141592653589793 / 180);
  const double t20 = std::tan(-20 * 3.141592653589793 / 180);
  const TCase cases[] = {
      {"matrix(1 2 3 4 5 6)", 1, 2, 3, 4, 5, 6},
      {"matrix(0.5 -0.3 0.8 1.2 -4 7)", 0.5, -0.3, 0.8, 1.2, -4, 7},
      {"matrix(-1 0 0 1 10 0)", -1, 0, 0, 1, 10, 0},
      {"matrix(0 -2 -3 0 0 0)", 0, -2, -3, 0, 0, 0},
      {"matrix(0 0 0 0 1 1)", 0, 0, 0, 0, 1, 1},
      {"skewX(30)", 1, 0, t30, 1, 0, 0},
      {"skewY(-20)", 1, t20, 0, 1, 0, 0},
      {"translate(1 2) skewX(30)", 1, 0, t30, 1, 1, 2},
  };
  for (const TCase& c : cases) {
    Owned<TovVectorDocument> document = Make<TovVectorDocument>();
    const TovVectorTransform& t = ReadGroupTransform(*document, c.transform);
    // The steps applied right to left, as the writer's nested groups apply
    // them: the first step's group is the outermost.
    TMatrix steps;
    for (const TovVectorTransformStep& step : t.Steps) {
      switch (step.Kind) {
        case TovVectorTransformStep::TKind::Translate:
          steps = TMatrix::CreateTranslation(step.X, step.Y) * steps;
          break;
        case TovVectorTransformStep::TKind::Rotate:
          steps =
              TMatrix::CreateRotation(static_cast<float>(step.X * 3.141592653589793 / 180)) * steps;
          break;
        case TovVectorTransformStep::TKind::Scale:
          steps = TMatrix::CreateScaling(step.X, step.Y) * steps;
          break;
      }
    }
    for (const TPointF p : {TPointF{0, 0}, TPointF{1, 0}, TPointF{0, 1}, TPointF{3, -2}}) {
      const double x = c.a * p.X + c.c * p.Y + c.e, y = c.b * p.X + c.d * p.Y + c.f;
      EXPECT_NEAR(steps.Map(p).X, x, 1e-5) << c.transform;
      EXPECT_NEAR(steps.Map(p).Y, y, 1e-5) << c.transform;
      EXPECT_NEAR(t.Matrix.Map(p).X, x, 1e-5) << c.transform;
      EXPECT_NEAR(t.Matrix.Map(p).Y, y, 1e-5) << c.transform;
    }
  }
}

TEST(ReaderTransform, IgnoresAListInErrorWithAWarning) {
  // SVG ignores a transform in error, whole; the load goes on. Not finite
  // values are errors too, and so is a product that leaves the range.
  for (const char* transform :
       {"translate()", "scale()", "translate(10px)", "translatex(1 2)", "scaley()", "scale(1e39)",
        "matrix(1 0 0 1 0)", "matrix(1 0 0 1)", "matrix(none)", "matrix(", "translate(NaN)",
        "scale(1) rotate(INF)", "rotate(45 NaN 0)", "scale(-inf, 1)", "matrix(1 0 0 1 NaN 0)",
        "skewX(INF)", "matrix(3e38 3e38 -3e38 3e38 0 0)", "scale(3e38) scale(3e38)"}) {
    const auto outcome = ReadBody(std::string("<g transform='") + transform +
                                  "'/><path d='M0 0' transform='" + transform + "'/>");
    EXPECT_EQ(outcome.Commands, "{ } { { P:M0 0 } }") << transform;
    EXPECT_EQ(outcome.Logs,
              (std::vector<std::string>{
                  "- " + Format(SCannotParseAttributeValue, "g", "transform", transform),
                  "- " + Format(SCannotParseAttributeValue, "path", "transform", transform)}))
        << transform;
  }
}

TEST(ReaderTransform, GoesInsideGroupsAndWrapsEverythingElse) {
  const std::pair<const char*, const char*> cases[] = {
      {"<g transform='scale(2)' fill='red'><path d='M0 0'/></g>",
       "{ B:fill=#FFFF0000 T:S s(2,2) { P:M0 0 } }"},
      {"<path d='M0 0' transform='translate(1)'/>", "{ T:T t(1,0) { P:M0 0 } }"},
      {"<title transform='scale(2)'>t</title>", "{ T:S s(2,2) }"},
      {"<defs transform='scale(2)'/>", ""},
      {"<linearGradient id='g' transform='scale(2)'/>", ""},
  };
  for (const auto& [body, commands] : cases) EXPECT_EQ(ReadBody(body).Commands, commands) << body;
}

}  // namespace
}  // namespace ovr
