// Basic shapes and paths: their exact path texts and their attribute checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/format.h"
#include "tests/vectorimage/reader_dump.h"

namespace ovr {
namespace {

using testing::ReadBody;

// Builds the log line expected when a required attribute is absent: a "- " prefix before the
// formatted message, the form in which ReadBody's Logs entries are compared.
std::string Missing(const char* node, const char* attribute) {
  return "- " + Format(SRequiredAttributeMissing, node, attribute);
}

// Same form for a value that is present but refused; the value is echoed exactly as written, e.g.
// "50%" or "1 1".
std::string Unreadable(const char* node, const char* attribute, const char* value) {
  return "- " + Format(SCannotParseAttributeValue, node, attribute, value);
}

// Commands are compared as exact strings, so number formatting is part of each expectation, and no
// case may log anything. For example, the circle with cx=10 and r=5 moves to the centre (M10,10),
// steps left by the radius (m-5,0), then draws two half arcs of +10 and -10 across the diameter.
// The ellipse starts directly at cx - rx = 10 - 4 = 6, and its arcs span 2*rx = 8.
TEST(ReaderShapes, BuildTheirExactPathTexts) {
  struct TCase {
    const char* element;
    const char* commands;
  };
  // The polyline with mixed blanks splits into the numbers 0, 0, 10, -.5, .5 and -1e1, giving the
  // points (0,0), (10,-0.5) and (0.5,-10). A single point draws nothing. Path text is kept
  // verbatim, including its spaces.
  const TCase cases[] = {
      {"<circle cx='10' cy='10' r='5'/>", "{ P:M10,10m-5,0a5,5 0,1 1,10 0a5,5 0,1 1,-10 0 }"},
      {"<circle cx='10' cy='10' r='5px'/>", "{ P:M10,10m-5,0a5,5 0,1 1,10 0a5,5 0,1 1,-10 0 }"},
      // Singles are widened exactly and printed with 15 digits.
      {"<circle cx='0' cy='0' r='0.1'/>",
       "{ P:M0,0m-0.100000001490116,0a0.100000001490116,0.100000001490116 0,1 "
       "1,0.200000002980232 0a0.100000001490116,0.100000001490116 0,1 1,-0.200000002980232 0 }"},
      {"<ellipse cx='10' cy='20' rx='4' ry='2'/>", "{ P:M6,20a4,2 0 1,0 8,0a4,2 0 1,0 -8,0 }"},
      // cx - rx in extended precision: in single it would be 100000000.
      {"<ellipse cx='100000000' cy='0' rx='1' ry='1'/>",
       "{ P:M99999999,0a1,1 0 1,0 2,0a1,1 0 1,0 -2,0 }"},
      {"<line x1='1' y1='2' x2='3' y2='4'/>", "{ P:M1.00, 2.00, L3.00, 4.00 }"},
      {"<rect x='0' y='0' width='10' height='5'/>",
       "{ P:M0.00, 0.00 L10.00, 0.00 10.00, 5.00 0.00, 5.00 Z }"},
      {"<rect x='1.005' y='-2' width='1e3' height='.5'/>",
       "{ P:M1.00499999523163, -2.00 L1001.00499999523, -2.00 1001.00499999523, -1.50 "
       "1.00499999523163, -1.50 Z }"},
      // Finer than a hundredth: the places that two decimals would lose stay.
      {"<rect x='0.004' y='0' width='0.004' height='1'/>",
       "{ P:M0.00400000018998981, 0.00 L0.00800000037997961, 0.00 0.00800000037997961, 1.00 "
       "0.00400000018998981, 1.00 Z }"},
      {"<line x1='0.125' y1='0.333' x2='1' y2='0.5'/>",
       "{ P:M0.125, 0.333000004291534, L1.00, 0.50 }"},
      // Positions default to 0 as in SVG; sizes and radii stay required.
      {"<rect width='10' height='5'/>", "{ P:M0.00, 0.00 L10.00, 0.00 10.00, 5.00 0.00, 5.00 Z }"},
      {"<circle r='1'/>", "{ P:M0,0m-1,0a1,1 0,1 1,2 0a1,1 0,1 1,-2 0 }"},
      {"<line x2='3'/>", "{ P:M0.00, 0.00, L3.00, 0.00 }"},
      {"<polygon points='0,0 10,0 10,10'/>", "{ P:M0 0 L10 0 L10 10 Z }"},
      {"<polyline points='0,0 10,0 10,10'/>", "{ P:M0 0 L10 0 L10 10 }"},
      {"<polyline points=' 0\n0,10\t-.5.5-1e1 '/>", "{ P:M0 0 L10 -0.5 L0.5 -10 }"},
      {"<polyline points='5,5'/>", ""},
      {"<path d=' M0 0 L1 1 '/>", "{ P: M0 0 L1 1  }"},
      {"<path d='M0 0' fill='red'/>", "{ B:fill=#FFFF0000 P:M0 0 }"},
  };
  // Each element is read as the body of an SVG document; streaming the element into the
  // expectation labels any failure with its input.
  for (const TCase& c : cases) {
    const auto outcome = ReadBody(c.element);
    EXPECT_EQ(outcome.Commands, c.commands) << c.element;
    EXPECT_TRUE(outcome.Logs.empty()) << c.element;
  }
}

// The number of logs is exact here, 0 or 1. A path with an error keeps what came before the error.
// An empty or blank d produces no command and no log.
TEST(ReaderShapes, PathsDrawWhatSvgDrawsAsTextAndroidReads) {
  struct TCase {
    const char* element;
    const char* commands;
    bool warns;
  };
  // Only the arc case rewrites the d text: "1020 20" is split into the flags 1 and 0 and the point
  // 20 20, and the output has separators. "M0 0h5" passes through unchanged.
  const TCase cases[] = {
      {"<path d='M0 0h5'/>", "{ P:M0 0h5 }", false},
      // Arc flags without separators would refuse the whole file.
      {"<path d='M0 0a25 25 0 1020 20'/>", "{ P:M0 0 a25 25 0 1 0 20 20 }", false},
      // Drawn up to the error.
      {"<path d='M 10 10 L 20'/>", "{ P:M10 10 }", true},
      // Nothing drawn: no path element, which Android would refuse empty.
      {"<path d=''/>", "", false},
      {"<path d=' '/>", "", false},
      {"<path id='p' d='L 10 10'/><use xlink:href='#p'/>", "", true},
  };
  for (const TCase& c : cases) {
    const auto outcome = ReadBody(c.element);
    EXPECT_EQ(outcome.Commands, c.commands) << c.element;
    EXPECT_EQ(outcome.Logs.size(), c.warns ? 1u : 0u) << c.element;
  }
  // The warning quotes the whole d text as the unreadable value, not only the part that failed.
  EXPECT_EQ(ReadBody("<path d='M0 0 L1'/>").Logs,
            std::vector<std::string>{Unreadable("path", "d", "M0 0 L1")});
}

// In the first case rx=1 and ry=0.5. The path starts at x+rx (M1 0), runs to width-rx (H7), and
// turns each corner with an A1 0.5 arc.
TEST(ReaderShapes, RoundedRectsFollowSvgsRadiusRules) {
  struct TCase {
    const char* element;
    const char* commands;
    bool warns;
  };
  // This is the expected form of a rect whose corners stay square: the plain four-corner path with
  // two decimals, the same as a rect given no radius at all.
  constexpr const char* kSquare = "{ P:M0.00, 0.00 L8.00, 0.00 8.00, 4.00 0.00, 4.00 Z }";
  // For rx=200 with no ry, ry first takes 200. The two radii are then clamped to half the width
  // (4) and half the height (2), so the straight edges shrink to zero length (M4 0 H4). When both
  // radii are negative, both fall back to auto, the corners stay square, and one warning is
  // logged.
  const TCase cases[] = {
      {"<rect width='8' height='4' rx='1' ry='0.5'/>",
       "{ P:M1 0 H7 A1 0.5 0 0 1 8 0.5 V3.5 A1 0.5 0 0 1 7 4 H1 A1 0.5 0 0 1 0 3.5 V0.5 "
       "A1 0.5 0 0 1 1 0 Z }",
       false},
      // A missing radius takes the other.
      {"<rect x='1' y='2' width='8' height='4' ry='1'/>",
       "{ P:M2 2 H8 A1 1 0 0 1 9 3 V5 A1 1 0 0 1 8 6 H2 A1 1 0 0 1 1 5 V3 A1 1 0 0 1 2 2 Z }",
       false},
      // Resolved first, then clamped to half of each side.
      {"<rect width='8' height='4' rx='200'/>",
       "{ P:M4 0 H4 A4 2 0 0 1 8 2 V2 A4 2 0 0 1 4 4 H4 A4 2 0 0 1 0 2 V2 A4 2 0 0 1 4 0 Z }",
       false},
      // An unusable radius is auto, with a warning.
      {"<rect width='8' height='4' rx='-1' ry='1'/>",
       "{ P:M1 0 H7 A1 1 0 0 1 8 1 V3 A1 1 0 0 1 7 4 H1 A1 1 0 0 1 0 3 V1 A1 1 0 0 1 1 0 Z }",
       true},
      {"<rect width='8' height='4' rx='NaN' ry='1'/>",
       "{ P:M1 0 H7 A1 1 0 0 1 8 1 V3 A1 1 0 0 1 7 4 H1 A1 1 0 0 1 0 3 V1 A1 1 0 0 1 1 0 Z }",
       true},
      // Without a radius, or with a zero one, the corners stay square.
      {"<rect width='8' height='4'/>", kSquare, false},
      {"<rect width='8' height='4' rx='0' ry='2'/>", kSquare, false},
      {"<rect width='8' height='4' rx='-1' ry='-1'/>", kSquare, true},
  };
  // Only whether any log was written is compared here, not how many logs there are.
  for (const TCase& c : cases) {
    const auto outcome = ReadBody(c.element);
    EXPECT_EQ(outcome.Commands, c.commands) << c.element;
    EXPECT_EQ(outcome.Logs.empty(), !c.warns) << c.element;
  }
}

// "0 0 10" gives a single point plus a dropped odd number, which is too few points to draw, so
// nothing is drawn and nothing is logged. In the NaN case, parsing stops at NaN, the lone 10
// before it is dropped, and the two good points still close with Z. 1e39 is beyond the single
// range and stops parsing like text. A leading comma fails at once, so nothing is drawn but a
// warning is logged.
TEST(ReaderShapes, PointsDrawUpToTheFirstErrorAndNeedTwo) {
  struct TCase {
    const char* element;
    const char* commands;
    bool warns;
  };
  const TCase cases[] = {
      // An odd count drops the last number.
      {"<polygon points='0 0 10 0 10 10 5'/>", "{ P:M0 0 L10 0 L10 10 Z }", false},
      {"<polyline points='0 0 10'/>", "", false},
      // Parsing stops at the first text that is no number.
      {"<polyline points='0 0 10 10 20 e 30 30'/>", "{ P:M0 0 L10 10 }", true},
      {"<polygon points='0,0 10,0 10,10,'/>", "{ P:M0 0 L10 0 L10 10 Z }", true},
      {"<polygon points='0,0 10,0 10,NaN 20,20'/>", "{ P:M0 0 L10 0 Z }", true},
      {"<polygon points='0,0 10,0 1e39,0'/>", "{ P:M0 0 L10 0 Z }", true},
      {"<polygon points=',0 0 10 10'/>", "", true},
      {"<polygon points=''/>", "", false},
  };
  for (const TCase& c : cases) {
    const auto outcome = ReadBody(c.element);
    EXPECT_EQ(outcome.Commands, c.commands) << c.element;
    EXPECT_EQ(outcome.Logs.size(), c.warns ? 1u : 0u) << c.element;
  }
  // As with d, the warning quotes the whole points text.
  EXPECT_EQ(ReadBody("<polyline points='1 2 3 x'/>").Logs,
            std::vector<std::string>{Unreadable("polyline", "points", "1 2 3 x")});
}

// Only one log is written per element, and attributes are checked in a fixed order rather than in
// the order they are written. So x='a' is never reported while width or height fails. Each failure
// leaves no command, yet the load still ends as SuccessWithWarnings. "1em" is refused, while "5px"
// is accepted in the first test.
TEST(ReaderShapes, LogOneWarningForTheFirstMissingOrUnreadableAttribute) {
  struct TCase {
    const char* element;
    std::string log;
  };
  const TCase cases[] = {
      {"<rect x='1'/>", Missing("rect", "width")},
      {"<rect width='1' x='a'/>", Missing("rect", "height")},
      {"<rect width='1' height='b' x='a'/>", Unreadable("rect", "height", "b")},
      {"<circle cx='1' cy='1' r='50%'/>", Unreadable("circle", "r", "50%")},
      {"<circle cx='1em' r='1'/>", Unreadable("circle", "cx", "1em")},
      {"<ellipse cx='1'/>", Missing("ellipse", "rx")},
      {"<ellipse rx='auto'/>", Missing("ellipse", "ry")},
      {"<line x1='1' y1='1' x2='1' y2='1 1'/>", Unreadable("line", "y2", "1 1")},
      {"<path/>", Missing("path", "d")},
      {"<polygon/>", Missing("polygon", "points")},
      {"<polyline/>", Missing("polyline", "points")},
  };
  for (const TCase& c : cases) {
    const auto outcome = ReadBody(c.element);
    EXPECT_EQ(outcome.Commands, "") << c.element;
    EXPECT_EQ(outcome.Logs, std::vector<std::string>{c.log}) << c.element;
    EXPECT_EQ(outcome.Result, TovResultParsing::SuccessWithWarnings) << c.element;
  }
}

// Each refused value is reported on its own attribute, and nothing is drawn. The overflow cases
// are traced as follows. For the circle, cx - r = -6e38. For the ellipse, the arc span 2*rx =
// 4e38. For the rects, x + width = 6e38 and y + height = 6e38. Each of these passes the largest
// single value, about 3.4e38, although each input fits a single on its own.
TEST(ReaderShapes, SkipNumbersThatAreNotFiniteAndNegativeSizesWithAWarning) {
  struct TCase {
    const char* element;
    std::string log;
  };
  const TCase cases[] = {
      // Negative sizes are errors in SVG: today "--5" would reach the path.
      {"<circle r='-5'/>", Unreadable("circle", "r", "-5")},
      {"<rect width='-1' height='5'/>", Unreadable("rect", "width", "-1")},
      {"<circle cx='NaN' r='1'/>", Unreadable("circle", "cx", "NaN")},
      {"<ellipse rx='INF' ry='1'/>", Unreadable("ellipse", "rx", "INF")},
      {"<rect width='1' height='5' y='-INF'/>", Unreadable("rect", "y", "-INF")},
      {"<line x2='nan'/>", Unreadable("line", "x2", "nan")},
      // Finite values whose sums leave the single range Android reads.
      {"<circle cx='-3e38' r='3e38'/>", Unreadable("circle", "r", "3e38")},
      {"<ellipse rx='2e38' ry='1'/>", Unreadable("ellipse", "rx", "2e38")},
      {"<rect x='3e38' width='3e38' height='1'/>", Unreadable("rect", "width", "3e38")},
      {"<rect y='3e38' width='1' height='3e38'/>", Unreadable("rect", "height", "3e38")},
  };
  // Exactly one log per element, compared as text.
  for (const TCase& c : cases) {
    const auto outcome = ReadBody(c.element);
    EXPECT_EQ(outcome.Commands, "") << c.element;
    EXPECT_EQ(outcome.Logs, std::vector<std::string>{c.log}) << c.element;
  }
}

// A refused radius takes the other one: -3 is reported and replaced by 2, so the path starts at cx
// - 2 = -2 with arcs of 4. When both radii are refused, both are logged and nothing is drawn. A
// lone negative rx logs a warning, and the missing ry then has nothing usable to take.
TEST(ReaderShapes, ANegativeEllipseRadiusTakesTheOtherWithAWarning) {
  struct TCase {
    const char* element;
    const char* commands;
    std::vector<std::string> logs;
  };
  const TCase cases[] = {
      {"<ellipse rx='-3' ry='2'/>",
       "{ P:M-2,0a2,2 0 1,0 4,0a2,2 0 1,0 -4,0 }",
       {Unreadable("ellipse", "rx", "-3")}},
      {"<ellipse rx='2' ry='-3'/>",
       "{ P:M-2,0a2,2 0 1,0 4,0a2,2 0 1,0 -4,0 }",
       {Unreadable("ellipse", "ry", "-3")}},
      {"<ellipse rx='-2' ry='-3'/>",
       "",
       {Unreadable("ellipse", "rx", "-2"), Unreadable("ellipse", "ry", "-3")}},
      // Missing or "auto" is the other radius too, silently.
      {"<ellipse rx='2'/>", "{ P:M-2,0a2,2 0 1,0 4,0a2,2 0 1,0 -4,0 }", {}},
      {"<ellipse ry='2' rx='auto'/>", "{ P:M-2,0a2,2 0 1,0 4,0a2,2 0 1,0 -4,0 }", {}},
      {"<ellipse rx='-2'/>", "", {Unreadable("ellipse", "rx", "-2")}},
      {"<ellipse rx='auto' ry='auto'/>", "", {}},
  };
  // Both the full log list and its order are compared.
  for (const TCase& c : cases) {
    const auto outcome = ReadBody(c.element);
    EXPECT_EQ(outcome.Commands, c.commands) << c.element;
    EXPECT_EQ(outcome.Logs, c.logs) << c.element;
  }
}

// A zero size draws nothing even when a stroke is given. "-0" counts as zero, not as negative, so
// no warning is logged.
TEST(ReaderShapes, AZeroSizeDisablesTheShapeSilently) {
  for (const char* element :
       {"<circle r='0' stroke='red'/>", "<ellipse rx='0' ry='5'/>", "<ellipse rx='5' ry='-0'/>",
        "<rect width='0' height='5' stroke='red'/>", "<rect width='5' height='0'/>"}) {
    const auto outcome = ReadBody(element);
    EXPECT_EQ(outcome.Commands, "") << element;
    EXPECT_TRUE(outcome.Logs.empty()) << element;
  }
}

// The rect lacks a width, so it draws nothing and logs its warning. The use still emits a group
// holding only the rect's transform.
TEST(ReaderShapes, ASkippedShapeRecordsNoSnippetButKeepsItsTransformGroup) {
  const auto outcome = ReadBody("<rect id='r' transform='scale(2)'/><use xlink:href='#r'/>");
  EXPECT_EQ(outcome.Commands, "{ T:S s(2,2) }");
  EXPECT_EQ(outcome.Logs, std::vector<std::string>{Missing("rect", "width")});
}

TEST(ReaderShapes, AUseCopiesAShapeWithItsOwnTransform) {
  // A flag draws its star scaled far down and uses it: without the star's
  // own transform every copy would cover the whole flag.
  const auto outcome =
      ReadBody("<path id='p' d='M0 0' transform='translate(1)'/><use xlink:href='#p'/>");
  // The first group is the path drawn in place. The second is the use's group, which wraps a copy
  // of the path's own transform group.
  EXPECT_EQ(outcome.Commands, "{ T:T t(1,0) { P:M0 0 } } { { T:T t(1,0) { P:M0 0 } } }");
  // Inside defs the shape draws nothing, yet its copy keeps the transform.
  EXPECT_EQ(ReadBody("<defs><circle id='c' r='1' transform='scale(2)'/></defs>"
                     "<use xlink:href='#c'/>")
                .Commands,
            "{ { T:S s(2,2) { P:M0,0m-1,0a1,1 0,1 1,2 0a1,1 0,1 1,-2 0 } } }");
}

}  // namespace
}  // namespace ovr
