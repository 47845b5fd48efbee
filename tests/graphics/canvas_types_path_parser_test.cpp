// The path-data parser: what it reads, by the converter's path grammar, and
// the exact failure of everything else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/asserts.h"
#include "graphics/canvas_types.h"
#include "tests/graphics/path_print.h"

namespace ovr {
namespace {

using C = TovPathCommand;

std::vector<C> Parsed(const std::string& data) {
  Owned<TovPath> path = TovPathParser::Parse(data);
  return {path->begin(), path->end()};
}

TEST(TovPathParser, ReadsCommandsWithTheirRepetitions) {
  struct TCase {
    const char* Data;
    std::vector<C> Commands;
  };
  const TCase cases[] = {
      {"", {}},
      {" \t\r\n ", {}},
      {"z", {}},  // closing an empty path adds nothing
      {"M10 20L30 40", {C::CreateMoveTo({10, 20}), C::CreateLineTo({30, 40})}},
      {"M10,20 30,40 50,60",
       {C::CreateMoveTo({10, 20}), C::CreateLineTo({30, 40}), C::CreateLineTo({50, 60})}},
      {"m10 20 5 5", {C::CreateMoveTo({10, 20}), C::CreateLineTo({15, 25})}},
      {"M10-20", {C::CreateMoveTo({10, -20})}},
      {"M.5.5", {C::CreateMoveTo({0.5f, 0.5f})}},
      {"M1e2 1E-1", {C::CreateMoveTo({100, 0.1f})}},
      // A leading "+" is read; below the single range a number is zero.
      {"M+1+2.5e+1", {C::CreateMoveTo({1, 25})}},
      {"M1e-50 -1e-99999", {C::CreateMoveTo({0, -0.0f})}},
      // Blanks of any kind and one comma right after a number, within a group.
      {"  M 1, 2\tL\n3,\t 4 ", {C::CreateMoveTo({1, 2}), C::CreateLineTo({3, 4})}},
      {"M1 2 3 4,5 6", {C::CreateMoveTo({1, 2}), C::CreateLineTo({3, 4}), C::CreateLineTo({5, 6})}},
      {"M1 2Z", {C::CreateMoveTo({1, 2}), C::CreateClosePath({1, 2})}},
      {"M0 0H5V6h-1v-1",
       {C::CreateMoveTo({0, 0}), C::CreateLineTo({5, 0}), C::CreateLineTo({5, 6}),
        C::CreateLineTo({4, 6}), C::CreateLineTo({4, 5})}},
      {"M1 1C2 2 3 3 4 4 5 5 6 6 7 7c1 0 1 1 0 1",
       {C::CreateMoveTo({1, 1}), C::CreateCurveTo({2, 2}, {3, 3}, {4, 4}),
        C::CreateCurveTo({5, 5}, {6, 6}, {7, 7}), C::CreateCurveTo({8, 7}, {8, 8}, {7, 8})}},
      {"M0 0C0 1 1 2 2 2S4 3 4 4s1 1 2 0",
       {C::CreateMoveTo({0, 0}), C::CreateCurveTo({0, 1}, {1, 2}, {2, 2}), C::CreateLineTo({2, 2}),
        C::CreateCurveTo({3, 2}, {4, 3}, {4, 4}), C::CreateLineTo({4, 4}),
        C::CreateCurveTo({4, 5}, {5, 5}, {6, 4})}},
      {"M0 0Q1 2 2 2T4 2t2 0q1 1 2 0",
       {C::CreateMoveTo({0, 0}), C::CreateQuadraticCurve({1, 2}, {2, 2}),
        C::CreateQuadraticCurve({3, 2}, {4, 2}), C::CreateQuadraticCurve({5, 2}, {6, 2}),
        C::CreateQuadraticCurve({7, 3}, {8, 2})}},
      {"L5 5", {C::CreateMoveTo({0, 0}), C::CreateLineTo({5, 5})}},
      // Any white space, and a comma after it, separates a repetition too;
      // H and V repeat like every other command.
      {"M10 20  30 40", {C::CreateMoveTo({10, 20}), C::CreateLineTo({30, 40})}},
      {"M10 20\n30 40", {C::CreateMoveTo({10, 20}), C::CreateLineTo({30, 40})}},
      {"M10 20 ,30 40", {C::CreateMoveTo({10, 20}), C::CreateLineTo({30, 40})}},
      {"M0 0L10,20, 30,40",
       {C::CreateMoveTo({0, 0}), C::CreateLineTo({10, 20}), C::CreateLineTo({30, 40})}},
      {"M0 0L10 , 10", {C::CreateMoveTo({0, 0}), C::CreateLineTo({10, 10})}},
      {"M2 2 H10 4 v3\f5",
       {C::CreateMoveTo({2, 2}), C::CreateLineTo({10, 2}), C::CreateLineTo({4, 2}),
        C::CreateLineTo({4, 5}), C::CreateLineTo({4, 10})}},
      {"M1. 2", {C::CreateMoveTo({1, 2})}},
      // An arc with a zero radius is the line to its end; one that ends
      // where it starts is left out, and S or T after it reflect nothing, as
      // after any arc.
      {"M0 0A0 5 0 0 1 4 0a5 -0 0 0 1 0 4a0 0 0 0 1 -4 0",
       {C::CreateMoveTo({0, 0}), C::CreateLineTo({4, 0}), C::CreateLineTo({4, 4}),
        C::CreateLineTo({0, 4})}},
      {"M0 0C0 1 1 2 2 2A1 1 0 0 1 2 2S4 3 4 4",
       {C::CreateMoveTo({0, 0}), C::CreateCurveTo({0, 1}, {1, 2}, {2, 2}),
        C::CreateCurveTo({2, 2}, {4, 3}, {4, 4})}},
      {"M0 0Q1 2 2 2a0 0 0 0 1 0 0t2 0",
       {C::CreateMoveTo({0, 0}), C::CreateQuadraticCurve({1, 2}, {2, 2}),
        C::CreateQuadraticCurve({2, 2}, {4, 2})}},
  };
  for (const TCase& c : cases) EXPECT_EQ(Parsed(c.Data), c.Commands) << c.Data;
}

TEST(TovPathParser, ReadsArcsWithTheirFlagsAsWholeNumbers) {
  Owned<TovPath> expected = Make<TovPath>();
  expected->MoveTo(0, 0).AddEllipticalArc({10, 10}, 0, false, true, {20, 0});
  EXPECT_EQ(Parsed("M0 0 A10 10 0 0 1 20 0"), std::vector<C>(expected->begin(), expected->end()));
  // Flags may stand without separators; relative ends start from the
  // current point.
  expected->AddEllipticalArc({5, 5}, 0, false, false, {30, 0});
  expected->AddEllipticalArc({5, 5}, 0, true, false, {20, 0});
  EXPECT_EQ(Parsed("M0 0 A10 10 0 0 1 20 0 5 5 0 0030 0a5,5,0,1,0-10,0"),
            std::vector<C>(expected->begin(), expected->end()));
  // A smooth curve after an arc starts from the current point, not from the
  // reflection of the arc's last curve.
  expected->Clear();
  expected->MoveTo(0, 0).AddEllipticalArc({10, 10}, 0, false, true, {20, 0});
  expected->AddCurve({20, 0}, {30, 10}, {40, 0});
  EXPECT_EQ(Parsed("M0 0 A10 10 0 0 1 20 0 S30 10 40 0"),
            std::vector<C>(expected->begin(), expected->end()));
  // An arc too flat for a curve is a line: what follows starts at its end.
  EXPECT_EQ(Parsed("M0 0 A1e10 1e10 0 0 1 10 0 l0 10"),
            (std::vector<C>{C::CreateMoveTo({0, 0}), C::CreateLineTo({10, 0}),
                            C::CreateLineTo({10, 10})}));
}

std::string FailureOf(const std::string& data) {
  try {
    TovPathParser::Parse(data);
  } catch (const EovAssertError& e) {
    return e.Message();
  }
  return "(nothing raised)";
}

TEST(TovPathParser, RaisesTheAssertErrorForEverythingElse) {
  struct TCase {
    const char* Data;
    const char* Message;
  };
  const TCase cases[] = {
      {"M10 20, ", "Cannot read number: number=\"\""},
      {"M10 , , 20", "Cannot read number: number=\"\""},
      {"M,10 20", "Cannot read number: number=\"\""},
      {"H10 20 ,", "Cannot read number: number=\"\""},
      {"X", "Парсер не умеет разбирать команду: [X]"},
      {"M1 2 Z 3", "Парсер не умеет разбирать команду: [3]"},
      {"\xC3\xA9", "Парсер не умеет разбирать команду: [é]"},
      {"\xFF", "Парсер не умеет разбирать команду: [\xEF\xBF\xBD]"},  // a stray byte
      {"\xE2\x80", "Парсер не умеет разбирать команду: [\xEF\xBF\xBD]"},
      {"M1.x 2", "Cannot read number: number=\"\""},
      // An exponent needs digits.
      {"M1e 2", "Invalid number format with exponent"},
      {"M1e", "Invalid number format with exponent"},
      {"M1e+-5 0", "Invalid number format with exponent"},
      {"M- 1", "Cannot read number: number=\"-\""},
      {"M. 1", "Cannot read number: number=\".\""},
      {"M.", "Cannot read number: number=\".\""},
      {"M1", "Cannot read number: number=\"\""},
      // A flag is "0" or "1".
      {"M0 0A10 10 0 0.5 1 20 0", "Cannot read number: number=\".5\""},  // "0" is the flag
      {"M0 0A10 10 0 1 2 20 0", "Cannot read number: number=\"2\""},
      {"A10 10 0 01 20", "Cannot read number: number=\"\""},
      // Digits of another script are no digits of path data.
      {"M\xD9\xA1\xD9\xA2 3", "Cannot read number: number=\"\xD9\xA1\xD9\xA2\""},
      {"M1\xE0\xA5\xA8 3", "Cannot read number: number=\"\xE0\xA5\xA8\""},
      // No single holds these.
      {"M1e39 0", "Invalid number format"},
      {"M0 -3.5e38", "Invalid number format"},
      {"M0 1e99999999999999999999", "Invalid number format"},
  };
  for (const TCase& c : cases) EXPECT_EQ(FailureOf(c.Data), c.Message) << c.Data;
}

TEST(TovPathParser, DecimalPointMayEndTheText) {
  EXPECT_EQ(Parsed("M1 2."), std::vector<C>{C::CreateMoveTo({1, 2})});
}

TEST(TovPathParser, EachParseStartsAnewAndHandsThePathOver) {
  TovPathParser parser("M1 2");
  Owned<TovPath> first = parser.Parse();
  Owned<TovPath> second = parser.Parse();
  ASSERT_NE(first, second);
  EXPECT_EQ(first->Count(), 1);
  EXPECT_EQ(second->Count(), 1);
}

}  // namespace
}  // namespace ovr
