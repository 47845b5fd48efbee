// The framework's path parser and the converter's path data check read the
// same texts alike where both read them: the same commands from the same
// numbers (both convert through one scanner). Where their grammars differ,
// the table says which one reads the text.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "foundation/asserts.h"
#include "graphics/canvas_types.h"
#include "tests/graphics/path_print.h"
#include "vectorimage/svg_path_data.h"

namespace ovr {
namespace {

// The path the parser builds, or none when it raises.
std::optional<std::vector<TovPathCommand>> ByParser(const std::string& text) {
  try {
    Owned<TovPath> path = TovPathParser::Parse(text);
    return std::vector<TovPathCommand>(path->begin(), path->end());
  } catch (const EovAssertError&) {
    return std::nullopt;
  }
}

// The path the check's segments build through the same path calls, or none
// when the check finds an error.
std::optional<std::vector<TovPathCommand>> ByCheck(const std::string& text) {
  Owned<TovPath> path = Make<TovPath>();
  TsvgPathDataReader reader(text);
  TsvgPathSegment s;
  while (reader.Next(s)) {
    const float* v = s.Values;
    const bool relative = s.Command >= 'a';
    const TPointF p0{v[0], v[1]}, p1{v[2], v[3]}, p2{v[4], v[5]};
    switch (s.Command | 0x20) {
      case 'm':
        relative ? path->MoveToRel(p0) : path->MoveTo(p0);
        break;
      case 'l':
        relative ? path->LineToRel(p0) : path->LineTo(p0);
        break;
      case 'h':
        relative ? path->HLineToRel(v[0]) : path->HLineTo(v[0]);
        break;
      case 'v':
        relative ? path->VLineToRel(v[0]) : path->VLineTo(v[0]);
        break;
      case 'c':
        relative ? path->AddCurveRel(p0, p1, p2) : path->AddCurve(p0, p1, p2);
        break;
      case 's':
        relative ? path->AddSmoothCurveRel(p0, p1) : path->AddSmoothCurve(p0, p1);
        break;
      case 'q':
        relative ? path->AddQuadraticCurveRel(p0, p1) : path->AddQuadraticCurve(p0, p1);
        break;
      case 't':
        relative ? path->AddSmoothQuadraticCurveRel(p0) : path->AddSmoothQuadraticCurve(p0);
        break;
      case 'a': {
        const TSizeF radius{v[0], v[1]};
        const TPointF end{v[5], v[6]};
        relative ? path->AddEllipticalArcRel(radius, v[2], v[3] != 0, v[4] != 0, end)
                 : path->AddEllipticalArc(radius, v[2], v[3] != 0, v[4] != 0, end);
        break;
      }
      case 'z':
        path->ClosePath();
        break;
    }
  }
  if (reader.Failed()) return std::nullopt;
  return std::vector<TovPathCommand>(path->begin(), path->end());
}

enum class TReader { Both, ParserOnly, CheckOnly, Neither };

TEST(PathDataReaders, AgreeOnEveryTextBothRead) {
  struct TCase {
    const char* Text;
    TReader Reads;
  };
  const TCase cases[] = {
      {"M10 20L30 40", TReader::Both},
      {"M10,20 30,40 50,60", TReader::Both},
      {"M10,20,30,40", TReader::Both},
      {"m10 20 5 5", TReader::Both},
      {"M10-20", TReader::Both},
      {"M.5.5", TReader::Both},
      {"M1e2 1E-1", TReader::Both},
      {"M+1+2.5e+1", TReader::Both},
      {"M1e-50 -1e-99999", TReader::Both},
      {"M0.1 0.30000001 1.17549435e-38 3.40282347e38", TReader::Both},
      {"M 1, 2\tL\n3,\t 4 ", TReader::Both},
      {"M0 0H5V6h-1v-1Z", TReader::Both},
      {"M1 2 C3 4 5 6 7 8 S9 10 11 12 Q1 2 3 4 T5 6 z", TReader::Both},
      {"m1 2 c3 4 5 6 7 8 s9 10 11 12 q1 2 3 4 t5 6 Z", TReader::Both},
      {"M0 0 A10 10 0 0 1 20 0", TReader::Both},
      {"M0 0a25,25,0,1,0-5,5", TReader::Both},
      {"M0 0 a25 25 30 1 1 50 -10 25 25 30 0 0 -50 10", TReader::Both},
      {"", TReader::Both},
      // Only SVG's grammar separates repetitions by any white space, or by a
      // comma after blanks, and reads compact flags.
      {"M10 20  30 40", TReader::CheckOnly},
      {"M10 20\n30 40", TReader::CheckOnly},
      {"M10 20 ,30 40", TReader::CheckOnly},
      {"M10 , 20", TReader::CheckOnly},
      {"M0 0a1 1 0 011.5 2", TReader::CheckOnly},
      {"M1. 2", TReader::CheckOnly},
      // Only the parser reads path data that does not start with a move.
      {"L5 5", TReader::ParserOnly},
      {"z", TReader::ParserOnly},
      // Neither reads a number beyond the single range, an exponent without
      // digits, nor a stray letter.
      {"M1e 2", TReader::Neither},
      {"M1e39 0", TReader::Neither},
      {"M0 -3.5e38", TReader::Neither},
      {"M1 2 Z 3", TReader::Neither},
      {"M1 2 X", TReader::Neither},
      {"M\xD9\xA1 2", TReader::Neither},
      {"M1e+-5 0", TReader::Neither},
  };
  for (const TCase& c : cases) {
    const auto parsed = ByParser(c.Text);
    const auto checked = ByCheck(c.Text);
    const TReader reads = parsed && checked ? TReader::Both
                          : parsed          ? TReader::ParserOnly
                          : checked         ? TReader::CheckOnly
                                            : TReader::Neither;
    EXPECT_EQ(reads, c.Reads) << c.Text;
    if (parsed && checked) {
      EXPECT_EQ(*parsed, *checked) << c.Text;
    }
  }
}

}  // namespace
}  // namespace ovr
