// SVG path data: what SVG draws of it, as a text Android's parser reads the
// same way, and its exact bounds.
#include "vectorimage/svg_path_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "tests/vectorimage/reader_dump.h"

namespace ovr {
namespace {

struct TPathCase {
  const char* text;
  const char* android;
  bool failed;
};

TEST(AndroidPathData, KeepsTextThatAndroidReadsAlike) {
  const TPathCase cases[] = {
      {"M10 10 L20 20Z", "M10 10 L20 20Z", false},
      {"  M 1,2 c 1 2 3 4 5 6  ", "  M 1,2 c 1 2 3 4 5 6  ", false},
      // Android splits at a "-" and at a second ".", as SVG does.
      {"M.5.5l-1-1", "M.5.5l-1-1", false},
      {"M1.5e2.5-1e-1 0", "M1.5e2.5-1e-1 0", false},
      {"M0 0a25,25,0,1,0-5,5", "M0 0a25,25,0,1,0-5,5", false},
      {"m1 2 3 4", "m1 2 3 4", false},
      // Below the single range a number reads as zero, also in Android.
      {"M 1e-50 0", "M 1e-50 0", false},
      // An arc that ends where it starts is left out by SVG, by Android and
      // by the framework's path alike, whatever its radii; the current point
      // follows every kind of command to tell.
      {"M1 1 A0 0 0 0 1 1 1", "M1 1 A0 0 0 0 1 1 1", false},
      {"M1 1 h4 z A0 3 0 0 1 1 1", "M1 1 h4 z A0 3 0 0 1 1 1", false},
      {"M1 1 L5 5 z m2 2 A0 3 0 0 1 3 3", "M1 1 L5 5 z m2 2 A0 3 0 0 1 3 3", false},
      {"m1 1 c1 1 2 2 3 3 s1 1 2 2 q1 1 1 1 t1 1 h1 v1 A0 1 0 0 1 9 9",
       "m1 1 c1 1 2 2 3 3 s1 1 2 2 q1 1 1 1 t1 1 h1 v1 A0 1 0 0 1 9 9", false},
      {"M0 0 C1 1 2 2 3 3 S5 5 6 6 Q1 1 7 7 T8 8 H9 V9 a0 3 0 0 1 0 0",
       "M0 0 C1 1 2 2 3 3 S5 5 6 6 Q1 1 7 7 T8 8 H9 V9 a0 3 0 0 1 0 0", false},
      // Past the single range the current point is infinite, and an end
      // relative to it is that point too.
      {"M3e38 0l3e38 0a0 1 0 0 1 1 0", "M3e38 0l3e38 0a0 1 0 0 1 1 0", false},
  };
  for (const TPathCase& c : cases) {
    bool failed = true;
    EXPECT_EQ(AndroidPathData(c.text, failed), c.android) << c.text;
    EXPECT_EQ(failed, c.failed) << c.text;
  }
}

TEST(AndroidPathData, WritesAnewWhatAndroidWouldReadOtherwise) {
  const TPathCase cases[] = {
      // Flags without separators: Android reads "1020" as one number.
      {"M0 0a25 25 0 1020 20", "M0 0 a25 25 0 1 0 20 20", false},
      {"M0 0a1 1 0 011.5 2", "M0 0 a1 1 0 0 1 1.5 2", false},
      // A "+" after a digit starts a number in SVG, not in Android.
      {"M1+2", "M1 2", false},
      {"m1 2 3 4+5 6", "m1 2 l3 4 l5 6", false},
      // A "." after an exponent without a dot.
      {"M1e2.5 0 1", "M100 0.5 L0 1", false},
      // White space other than blanks is no separator to Android.
      {"M1\t2\nL3\r4", "M1 2 L3 4", false},
      // Numbers in their shortest exact single form.
      {"M0.1 0.30000001+1 2", "M0.1 0.3 L1 2", false},
      // An arc with a zero radius is a line in SVG; Android would draw none.
      {"M0 0A0 10 0 0 1 20 0", "M0 0 L20 0", false},
      {"M1 1a5-0 0 1 0 4 4 1 1 0 0 1 2 2", "M1 1 l4 4 a1 1 0 0 1 2 2", false},
      {"M1 1a0 0 0 0 0 4 4 L", "M1 1 l4 4", true},
      {"M1 1 h4 z A0 3 0 0 1 5 1", "M1 1 h4 z L5 1", false},
      {"M1 1 L5 5 z m2 2 A3 0 0 0 1 1 1", "M1 1 L5 5 z m2 2 L1 1", false},
      {"M0 0 c1 1 2 2 3 3 s1 1 2 2 q1 1 1 1 t1 1 A0 0 0 0 1 0 0 S1 1 2 2",
       "M0 0 c1 1 2 2 3 3 s1 1 2 2 q1 1 1 1 t1 1 L0 0 S1 1 2 2", false},
  };
  for (const TPathCase& c : cases) {
    bool failed = true;
    EXPECT_EQ(AndroidPathData(c.text, failed), c.android) << c.text;
    EXPECT_EQ(failed, c.failed) << c.text;
  }
}

TEST(AndroidPathData, DrawsUpToTheFirstError) {
  const TPathCase cases[] = {
      {"M 10 10 L 20", "M10 10", true},
      {"M 10 10 L 20 20 30", "M10 10 L20 20", true},
      {"M 10 10 Z 5", "M10 10 Z", true},
      {"M10 10 x", "M10 10", true},
      {"M10,10,", "M10 10", true},
      {"M10 10 L 1 2e", "M10 10 L1 2", true},
      {"M0 0 a1 1 0 2 0 5 5", "M0 0", true},
      // Android cannot read a number beyond the single range.
      {"M10 10 L1e39 0", "M10 10", true},
      {"M10 10 L-3.5e38 0", "M10 10", true},
      // Nothing drawn.
      {"", "", false},
      {" \t ", "", false},
      {"M", "", true},
      {"L 10 10", "", true},
      {"M,1 2", "", true},
      {"NaN", "", true},
      {"M NaN 0", "", true},
  };
  for (const TPathCase& c : cases) {
    bool failed = false;
    EXPECT_EQ(AndroidPathData(c.text, failed), c.android) << c.text;
    EXPECT_EQ(failed, c.failed) << c.text;
  }
}

// The plain form is what AndroidPathData gives back unchanged; a text
// outside it is left to the full reader, whatever it holds.
TEST(IsPlainAndroidPathData, TellsThePlainFormThatBothReadAlike) {
  const std::pair<const char*, bool> cases[] = {
      {"M10 10 L20 20Z", true},
      {"  M 1,2 c 1 2 3 4 5 6  ", true},
      {"M.5.5l-1-1", true},
      {"m1 2 3 4", true},
      {"M0 0a25,25,0,1,0-5,5", true},
      {"M58.66 25.02q3.01-10.71-2.47-2.03v2.42c10.78 7.82 11.13-11.63-2.31-11.35z", true},
      {"M1 1z m2 2 z", true},
      // Read alike, but outside the plain form.
      {"M1.5e2.5-1e-1 0", false},
      {"M 1e-50 0", false},
      {"M 1 +2", false},
      {"M 99999999999999999999999999999999999999.5 0", false},
      // Read otherwise by Android, or in error.
      {"M0 0a25 25 0 1020 20", false},
      {"M1+2", false},
      {"M1\t2", false},
      {"M0.5 1.5.5 2 3 4", true},
      {"M0 0a1 1 0 0 1.5 2", false},
      {"M0 0a1 1 0 0 12 2", false},
      {"M0 0a1 1 0 01 2 2", false},
      {"M0 0a1 1 0 0 1-2 2", true},
      // A radius of zero digits only may make the arc a line; "0" elsewhere
      // is any number.
      {"M0 0a0 1 0 0 1 2 2", false},
      {"M0 0a1-0.0 0 0 1 2 2", false},
      {"M0 0a1 1 0 0 1 2 2 .00 1 0 0 1 2 2", false},
      {"M0 0a0.01 10 0 0 1 2 2 1 00.5 0 0 1 2 2", true},
      {"M0 0a1 1 0 0 0 0 0", true},
      {"M10 10 L 20", false},
      {"M10,10,", false},
      {"M10 10 Z 5", false},
      {"M10 10 x", false},
      {"", false},
      {"   ", false},
      {"L 10 10", false},
      {"M", false},
  };
  for (const auto& [text, plain] : cases) {
    EXPECT_EQ(IsPlainAndroidPathData(text), plain) << text;
    if (!plain) continue;
    bool failed = true;
    EXPECT_EQ(AndroidPathData(text, failed), text) << text;
    EXPECT_FALSE(failed) << text;
  }
}

// Path data as files write it, packed and loose, right and wrong: whatever
// the quick check passes must be a text that the full reader reads whole,
// with at least one segment, and as Android does.
TEST(IsPlainAndroidPathData, PassesOnlyWhatTheReaderKeepsUnchanged) {
  uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&state](size_t bound) {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    return static_cast<size_t>(state % bound);
  };
  // Arcs more often: their flags are where the two parsers differ most.
  const std::string_view commands = "MmLlHhVvCcSsQqTtAaZzAaAaAa";
  // Mostly plain texts; now and then one that is not (the last ones).
  const std::string_view numbers[] = {"0",  "1",   "25", "-1",    ".5", "-.5", "-0",
                                      "0.", "1.5", "2.", "-7.25", ".0", "+3",  "1e2"};
  const std::string_view separators[] = {"", " ", ",", ", ", " ,", ",,", "\t"};
  const std::string_view flags[] = {"0", "1", "2"};
  auto pick = [&next](const auto& texts, size_t rare) {
    const size_t plain = std::size(texts) - rare;
    return texts[next(40) == 0 ? plain + next(rare) : next(plain)];
  };
  auto argumentCount = [](char command) -> size_t {
    switch (command | 0x20) {
      case 'z':
        return 0;
      case 'h':
      case 'v':
        return 1;
      case 's':
      case 'q':
        return 4;
      case 'c':
        return 6;
      case 'a':
        return 7;
      default:
        return 2;
    }
  };
  int plainCount = 0;
  for (int i = 0; i < 200000; ++i) {
    std::string text = next(4) == 0 ? " " : "";
    const size_t segments = 1 + next(6);
    for (size_t s = 0; s < segments; ++s) {
      const char command = s == 0 && next(8) != 0 ? "Mm"[next(2)] : commands[next(commands.size())];
      text += command;
      // Now and then a number too many.
      const size_t count = argumentCount(command) * (1 + next(2)) + (next(40) == 0 ? 1 : 0);
      for (size_t a = 0; a < count; ++a) {
        text += pick(separators, 2);
        const bool flag = (command | 0x20) == 'a' && (a % 7 == 3 || a % 7 == 4);
        text += flag ? pick(flags, 1) : pick(numbers, 2);
      }
      if (next(3) == 0) text += pick(separators, 2);
    }
    if (!IsPlainAndroidPathData(text)) continue;
    ++plainCount;
    TsvgPathDataReader reader(text);
    TsvgPathSegment segment;
    size_t read = 0;
    while (reader.Next(segment)) ++read;
    ASSERT_GT(read, 0u) << text;
    ASSERT_FALSE(reader.Failed()) << text;
    ASSERT_TRUE(reader.AndroidReadsAlike()) << text;
    ASSERT_FALSE(reader.ZeroArcRadius()) << text;
  }
  EXPECT_GT(plainCount, 5000);
}

std::string Bounds(const char* text) {
  TRectF bounds;
  if (!TryGetPathDataBounds(text, bounds)) return "none";
  return testing::Num(bounds.Left) + " " + testing::Num(bounds.Top) + " " +
         testing::Num(bounds.Right) + " " + testing::Num(bounds.Bottom);
}

// Numbers as files write them, each read as the correctly rounded single.
TEST(TsvgPathDataReader, ReadsEachNumberAsTheNearestSingle) {
  uint64_t state = 0x2545F4914F6CDD1Dull;
  auto next = [&state] {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    return state;
  };
  for (int i = 0; i < 50000; ++i) {
    std::string number = next() % 3 == 0 ? "-" : "";
    const int whole = static_cast<int>(next() % 12), fraction = static_cast<int>(next() % 12);
    for (int d = 0; d < whole; ++d) number += static_cast<char>('0' + next() % 10);
    number += '.';
    for (int d = 0; d < fraction + (whole == 0); ++d)
      number += static_cast<char>('0' + next() % 10);
    if (next() % 4 == 0) number += "e" + std::to_string(static_cast<int>(next() % 30) - 15);
    const float expected = std::strtof(number.c_str(), nullptr);
    if (!std::isfinite(expected)) continue;
    const std::string path = "M" + number + " 0";
    TsvgPathDataReader reader(path);
    TsvgPathSegment segment;
    ASSERT_TRUE(reader.Next(segment)) << number;
    EXPECT_EQ(segment.Values[0], expected) << number;
    EXPECT_EQ(std::signbit(segment.Values[0]), std::signbit(expected)) << number;
  }
}

TEST(TryGetPathDataBounds, GivesTheExactBoundsOfWhatIsDrawn) {
  const std::pair<const char*, const char*> cases[] = {
      {"M10 20 L30 5", "10 5 30 20"},
      {"M 1 1 H 5 V 7 Z", "1 1 5 7"},
      {"m1 1 h4 v6 z", "1 1 5 7"},
      // Curves by their extremes, not their control points.
      {"M0 0 C0 10 10 10 10 0", "0 0 10 7.5"},
      {"M0 0 Q5 10 10 0", "0 0 10 5"},
      {"M0 0 c0 10 10 10 10 0 s10 -10 10 0", "0 -7.5 20 7.5"},
      {"M0 0 Q5 10 10 0 T20 0", "0 -5 20 5"},
      {"M0 0 T10 0", "0 0 10 0"},
      // Arcs: the swept side only; radii too small grow until they reach.
      {"M0 0 A5 5 0 0 1 10 0", "0 -5 10 0"},
      {"M0 0 A5 5 0 1 0 10 0", "0 0 10 5"},
      {"M0 0 A1 1 0 0 1 10 0", "0 -5 10 0"},
      {"M0 -10 A10 5 90 0 1 0 10 A10 5 90 0 1 0 -10", "-5 -10 5 10"},
      {"M0 0 A0 5 0 0 1 10 10", "0 0 10 10"},
      // Far from the origin, a radius longer than the half chord keeps its
      // small bulge; a radius too large for any bulge still ends the arc at
      // its end point.
      {"M1000000 1000000 A2 2 0 0 1 1000002 1000000", "1000000 999999.8 1000002 1000000"},
      {"M0 0 A1e10 1e10 0 0 1 10 0 l0 10", "0 0 10 10"},
      // Up to the first error.
      {"M0 0 L10 10 L 20", "0 0 10 10"},
      // Nothing drawn, or bounds beyond the single range.
      {"M5 5", "none"},
      {"", "none"},
      {"M0 0 A5 5 0 0 1 0 0", "none"},
      {"M0 0 L 3e38 0 l 3e38 0", "none"},
  };
  for (const auto& [text, bounds] : cases) EXPECT_EQ(Bounds(text), bounds) << text;
}

}  // namespace
}  // namespace ovr
