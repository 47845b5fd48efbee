// The framework's path parser and the converter's path data check read
// path data by one grammar: the same commands from the same numbers. Only
// the parser reads a text that starts with a command other than a move.
// Whatever the converter writes of a path, the parser draws as the
// converter read it.
#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <optional>
#include <random>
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

// The path the check's segments build through the same path calls, up to
// the check's first error; `failed` tells whether there was one.
std::vector<TovPathCommand> BySegments(const std::string& text, bool& failed) {
  Owned<TovPath> path = Make<TovPath>();
  TsvgPathDataReader reader(text);
  TsvgPathSegment s;
  char previous = 0;
  while (reader.Next(s)) {
    const float* v = s.Values;
    const bool relative = s.Command >= 'a';
    const TPointF p0{v[0], v[1]}, p1{v[2], v[3]}, p2{v[4], v[5]};
    // SVG reflects only after a curve of the same kind; the path after any.
    const TPointF from = path->LastPoint();
    const bool afterCubic = (previous | 0x20) == 'c' || (previous | 0x20) == 's';
    const bool afterQuadratic = (previous | 0x20) == 'q' || (previous | 0x20) == 't';
    auto to = [&](TPointF p) { return relative ? TPointF{from.X + p.X, from.Y + p.Y} : p; };
    previous = s.Command;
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
        if (!afterCubic)
          path->AddCurve(from, to(p0), to(p1));
        else
          relative ? path->AddSmoothCurveRel(p0, p1) : path->AddSmoothCurve(p0, p1);
        break;
      case 'q':
        relative ? path->AddQuadraticCurveRel(p0, p1) : path->AddQuadraticCurve(p0, p1);
        break;
      case 't':
        if (!afterQuadratic)
          path->AddQuadraticCurve(from, to(p0));
        else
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
  failed = reader.Failed();
  return std::vector<TovPathCommand>(path->begin(), path->end());
}

// The same, or none when the check finds an error.
std::optional<std::vector<TovPathCommand>> ByCheck(const std::string& text) {
  bool failed = false;
  auto commands = BySegments(text, failed);
  if (failed) return std::nullopt;
  return commands;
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
      // Any white space, or a comma after blanks, separates a repetition;
      // flags may stand without separators.
      {"M10 20  30 40", TReader::Both},
      {"M10 20\n30 40", TReader::Both},
      {"M10 20 ,30 40", TReader::Both},
      {"M10 , 20", TReader::Both},
      {"M0 0a1 1 0 011.5 2", TReader::Both},
      {"M1. 2", TReader::Both},
      {"M2 2 H10 4", TReader::Both},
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

// A random piece of path data: commands with their repetitions, numbers
// of every form the grammar reads, every kind of separator, and now and then
// a stray character that ends the text's path data.
std::string RandomPathData(std::mt19937& random) {
  auto pick = [&random](const auto& choices) {
    return choices[std::uniform_int_distribution<size_t>(0, std::size(choices) - 1)(random)];
  };
  auto chance = [&random](int percent) {
    return std::uniform_int_distribution<int>(0, 99)(random) < percent;
  };
  static const char* const kNumbers[] = {
      "0",    "7",       "-3",  "12.5", ".5", "-.25",          "1.",   "+4", "1e2",
      "2E-1", "-1.5e+1", "100", "0.1",  "-0", "3.40282347e38", "1e-50"};
  static const char* const kSeparators[] = {" ", ",", " , ", "  ", "\n", "\t", ", ", " ,", "\r\n"};
  static const char kCommands[] = "MLHVCSQTAZmlhvcsqtaz";
  std::string text = chance(50) ? "M" : "m";
  auto number = [&] {
    // A sign right after a number separates it, as does a second point.
    if (!text.empty() &&
        (std::isdigit(static_cast<unsigned char>(text.back())) || text.back() == '.') && chance(20))
      text += "-7";
    else
      text += pick(kNumbers);
  };
  auto arguments = [&](char command) {
    const int count = std::string_view("Zz").find(command) != std::string_view::npos       ? 0
                      : std::string_view("HhVv").find(command) != std::string_view::npos   ? 1
                      : std::string_view("MmLlTt").find(command) != std::string_view::npos ? 2
                      : std::string_view("SsQq").find(command) != std::string_view::npos   ? 4
                      : std::string_view("Cc").find(command) != std::string_view::npos     ? 6
                                                                                           : 7;
    const int repetitions = count == 0 ? 1 : std::uniform_int_distribution<int>(1, 3)(random);
    for (int r = 0; r < repetitions; ++r) {
      for (int i = 0; i < count; ++i) {
        if (i > 0 || r > 0 || chance(50)) text += i > 0 || r > 0 ? pick(kSeparators) : " ";
        if (count == 7 && (i == 3 || i == 4)) {
          // Flags, with or without a separator before them.
          if (i == 4 && chance(50)) text.pop_back();
          text += chance(50) ? "1" : "0";
        } else {
          number();
        }
      }
    }
  };
  arguments('M');
  const int commands = std::uniform_int_distribution<int>(0, 6)(random);
  for (int c = 0; c < commands; ++c) {
    if (chance(50)) text += pick(std::string_view(" \n"));
    const char command = kCommands[std::uniform_int_distribution<size_t>(0, 19)(random)];
    text += command;
    arguments(command);
  }
  if (chance(10)) text += pick(std::string_view("x,.e"));
  return text;
}

TEST(PathDataReaders, ParserDrawsWhatTheConverterWrites) {
  // What the converter keeps of each text, parsed by the bitmap writer's
  // parser, gives the path of the segments the converter read.
  auto check = [](const std::string& text) {
    bool failed = false;
    const std::string written = AndroidPathData(text, failed);
    bool unused = false;
    const auto expected = BySegments(text, unused);
    const auto parsed = ByParser(written);
    ASSERT_TRUE(parsed.has_value()) << "written: " << written;
    // Printed, so that the NaN of a curve beyond the single range compares.
    EXPECT_EQ(testing::PrintToString(*parsed), testing::PrintToString(expected))
        << "written: " << written;
  };
  const char* const kTexts[] = {"M2 2 H10 4", "M0 0 L10,20, 30,40", "M0 0 L10 20  30 40",
                                "M0 0 L10 , 10", "M1. 2 3 4", "M0 0 V1 2 3", "M1 2\n3 4\t5 6",
                                "M0 0a5 5 0 1020 20", "M1 1 Z , 1",
                                // Arcs with a zero radius, some ending where
                                // they start, among every kind of command.
                                "M1 1 h4 z A0 3 0 0 1 5 1 A3 0 0 0 1 5 1",
                                "M0 0C0 1 1 2 2 2A0 0 0 0 1 2 2S4 3 4 4a0 1 0 0 1 1 1",
                                "m1 1 q1 1 2 0 a0 0 0 0 0 0 0 t2 0 v2 a2 0 0 0 1 -1 1",
                                "M3e38 0l3e38 0a0 1 0 0 1 1 0 A0 1 0 0 1 0 0"};
  for (const char* text : kTexts) {
    SCOPED_TRACE(text);
    check(text);
  }
  for (const uint32_t seed : {1u, 2u, 3u, 37u, 2024u}) {
    std::mt19937 random(seed);
    for (int i = 0; i < 500; ++i) {
      const std::string text = RandomPathData(random);
      SCOPED_TRACE("seed " + std::to_string(seed) + ", text " + std::to_string(i) + ": " + text);
      check(text);
      if (HasFatalFailure() || HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace ovr
