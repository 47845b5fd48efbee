// Gradients, their stops and their ownership across document and snippets.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "tests/vectorimage/reader_dump.h"

namespace ovr {
namespace {

using testing::ReadBody;
using testing::ReadBodyFailure;

// A 10 by 10 square filled with gradient "g" defined by `gradient`.
constexpr const char* kSquare = "P:M0 0H10V10H0Z";
std::string Filled(const std::string& gradient) {
  return "<defs>" + gradient + "</defs><path d='M0 0H10V10H0Z' fill='url(#g)'/>";
}

struct TGradientCase {
  std::string body;
  std::string commands;
};

void ExpectCommands(const std::vector<TGradientCase>& cases) {
  for (const TGradientCase& c : cases) {
    const auto outcome = ReadBody(c.body);
    EXPECT_EQ(outcome.Commands, c.commands) << c.body;
    EXPECT_TRUE(outcome.Logs.empty()) << c.body << "\n" << outcome.Logs.front();
  }
}

TEST(ReaderGradients, LayBoundingBoxUnitsOntoEachPaintedShape) {
  const std::string stop = "<stop offset='0' stop-color='#fff'/><stop offset='1'/>";
  const std::string stops = " 0:FFFFFFFF 1:FF000000";
  ExpectCommands({
      // SVG's defaults: x2 = 100%; cx = cy = r = 50%.
      {Filled("<linearGradient id='g'>" + stop + "</linearGradient>"),
       "{ GF:linear(0,0,10,0)" + stops + " " + kSquare + " }"},
      {"<linearGradient id='g'>" + stop +
           "</linearGradient><path d='M10 20h100v50z' fill='url(#g)'/>",
       "{ GF:linear(10,20,110,20)" + stops + " P:M10 20h100v50z }"},
      {"<radialGradient id='g'>" + stop +
           "</radialGradient><path d='M0 0h100v50z' fill='url(#g)'/>",
       "{ GF:radial(50,25,35.35534)" + stops + " P:M0 0h100v50z }"},
      // Percentages and numbers are the same fractions of the box.
      {"<radialGradient id='g' cx='20%' cy='0.4' r='.1'>" + stop +
           "</radialGradient><path d='M10 10h10v10h-10z' fill='url(#g)'/>",
       "{ GF:radial(12,14,1)" + stops + " P:M10 10h10v10h-10z }"},
      // Across a box that is not square the colour still runs along lines
      // parallel to the other diagonal, so the end moves off the corner.
      {"<linearGradient id='g' x2='1' y2='1'>" + stop +
           "</linearGradient><path d='M0 0h200v100h-200z' fill='url(#g)'/>",
       "{ GF:linear(0,0,80,160)" + stops + " P:M0 0h200v100h-200z }"},
      // The gradient's transform before the box; the radius scales by the
      // square root of the area's scale.
      {Filled("<linearGradient id='g' gradientTransform='matrix(0 1 -1 0 0 0)'>" + stop +
              "</linearGradient>"),
       "{ GF:linear(0,0,0,10)" + stops + " " + kSquare + " }"},
      {Filled("<radialGradient id='g' r='0.25' gradientTransform='scale(2 8)'>" + stop +
              "</radialGradient>"),
       "{ GF:radial(10,40,10)" + stops + " " + kSquare + " }"},
      // The exact box of every kind of shape; curves by their extremes.
      {"<linearGradient id='g'>" + stop +
           "</linearGradient><circle cx='5' cy='5' r='5' stroke='url(#g)'/>"
           "<ellipse cx='5' cy='5' rx='5' ry='2' fill='url(#g)'/>"
           "<rect x='1' y='2' width='3' height='4' rx='1' fill='url(#g)'/>"
           "<polygon points='1,1 7,3 4,9' fill='url(#g)'/>"
           "<path d='M0 0C0 10 10 10 10 0' fill='url(#g)'/>",
       "{ GS:linear(0,0,10,0)" + stops +
           " P:M5,5m-5,0a5,5 0,1 1,10 0a5,5 0,1 1,-10 0 } "
           "{ GF:linear(0,3,10,3)" +
           stops +
           " P:M0,5a5,2 0 1,0 10,0a5,2 0 1,0 -10,0 } "
           "{ GF:linear(1,2,4,2)" +
           stops +
           " P:M2 2 H3 A1 1 0 0 1 4 3 V5 A1 1 0 0 1 3 6 H2 A1 1 0 0 1 1 5 V3 A1 1 0 0 1 2 2 Z } "
           "{ GF:linear(1,1,7,1)" +
           stops +
           " P:M1 1 L7 3 L4 9 Z } "
           "{ GF:linear(0,0,10,0)" +
           stops + " P:M0 0C0 10 10 10 10 0 }"},
  });
}

TEST(ReaderGradients, AGroupsBoundingBoxGradientGoesToEachShapeOnItsOwnBox) {
  const std::string gradient =
      "<linearGradient id='g'><stop offset='0' stop-color='#fff'/><stop offset='1'/>"
      "</linearGradient>";
  const std::string stops = " 0:FFFFFFFF 1:FF000000";
  ExpectCommands({
      {gradient + "<g fill='url(#g)'><path d='M0 0h10v10z'/><g><path d='M0 0h20v5z'/></g></g>",
       "{ { GF:linear(0,0,10,0)" + stops + " P:M0 0h10v10z } { { GF:linear(0,0,20,0)" + stops +
           " P:M0 0h20v5z } } }"},
      // A colour of the shape or of a group between ends it.
      {gradient + "<g fill='url(#g)'><path d='M0 0h10v10z' fill='red'/>"
                  "<g fill='blue'><path d='M0 0h10v10z'/></g></g>",
       "{ { B:fill=#FFFF0000 P:M0 0h10v10z } { B:fill=#FF0000FF { P:M0 0h10v10z } } }"},
      {gradient + "<g stroke='url(#g)'><path d='M0 0h10v10z' stroke='none'/></g>"
                  "<path d='M0 0h10v10z'/>",
       "{ { B:stroke=#00000000 P:M0 0h10v10z } } { P:M0 0h10v10z }"},
  });
}

TEST(ReaderGradients, UserSpaceUnitsAreNumbersOrPercentagesOfTheViewport) {
  const std::string stop = "<stop offset='0' stop-color='#fff'/><stop offset='1'/>";
  const std::string stops = " 0:FFFFFFFF 1:FF000000";
  ExpectCommands({
      // The root is 10 by 10.
      {Filled("<linearGradient id='g' gradientUnits='userSpaceOnUse' x1='1' y1='2' x2='50%' "
              "y2='100%'>" +
              stop + "</linearGradient>"),
       "{ GF:linear(1,2,5,10)" + stops + " " + kSquare + " }"},
      {Filled("<radialGradient id='g' gradientUnits='userSpaceOnUse'>" + stop +
              "</radialGradient>"),
       "{ GF:radial(5,5,5)" + stops + " " + kSquare + " }"},
      {Filled("<radialGradient id='g' gradientUnits='userSpaceOnUse' cx='5' cy='6' r='4' "
              "gradientTransform=' MATRIX(2,0,0,2,10,20) '>" +
              stop + "</radialGradient>"),
       "{ GF:radial(20,32,8)" + stops + " " + kSquare + " }"},
      {Filled("<radialGradient id='g' gradientUnits='userSpaceOnUse' cx='5' cy='6' r='50%' "
              "gradientTransform='translate(5,5)'>" +
              stop + "</radialGradient>"),
       "{ GF:radial(10,11,5)" + stops + " " + kSquare + " }"},
      // The same for every shape, so a group gives it once.
      {"<linearGradient id='g' gradientUnits='userSpaceOnUse'>" + stop +
           "</linearGradient><g fill='url(#g)'><path d='M0 0'/></g>",
       "{ GF:linear(0,0,10,0)" + stops + " { P:M0 0 } }"},
  });
}

TEST(ReaderGradients, PaintOneColourOrNothingWhereSvgDoes) {
  const std::string stops =
      "<stop offset='0' stop-color='#fff'/><stop offset='1' stop-color='#f00'/>";
  ExpectCommands({
      // A box without width or height paints nothing with the gradient.
      {"<linearGradient id='g'>" + stops + "</linearGradient><line x2='10' stroke='url(#g)'/>",
       "{ B:stroke=#00000000 P:M0.00, 0.00, L10.00, 0.00 }"},
      {"<linearGradient id='g'>" + stops +
           "</linearGradient><path d='M0 0 L10 10' "
           "fill='url(#g)'/><path d='M0 0' fill='url(#g)'/>",
       "{ GF:linear(0,0,10,0) 0:FFFFFFFF 1:FFFF0000 P:M0 0 L10 10 } { B:fill=#00000000 P:M0 0 }"},
      // Without stops nothing; with one stop its colour.
      {Filled("<linearGradient id='g'/>"), std::string("{ B:fill=#00000000 ") + kSquare + " }"},
      {Filled("<radialGradient id='g'><stop offset='.5' stop-color='#0f0'/></radialGradient>"),
       std::string("{ B:fill=#FF00FF00 ") + kSquare + " }"},
      // No extent: the last stop's colour.
      {Filled("<linearGradient id='g' x2='0'>" + stops + "</linearGradient>"),
       std::string("{ B:fill=#FFFF0000 ") + kSquare + " }"},
      {Filled("<radialGradient id='g' r='0'>" + stops + "</radialGradient>"),
       std::string("{ B:fill=#FFFF0000 ") + kSquare + " }"},
      // A transform that flattens the gradient.
      {Filled("<linearGradient id='g' gradientTransform='scale(0)'>" + stops + "</linearGradient>"),
       std::string("{ B:fill=#00000000 ") + kSquare + " }"},
  });
}

TEST(ReaderGradients, ReadStopsAndReferences) {
  const std::string linear = "GF:linear(0,0,10,0)";
  ExpectCommands({
      // Stops: attributes or style; the document completes the ends.
      {Filled(
           "<linearGradient id='g'><stop offset='1' style='stop-color:#ff0000;stop-opacity:0.5'/>"
           "<stop offset='1' stop-color='#fff'/></linearGradient>"),
       "{ " + linear + " 0:80FF0000 1:80FF0000 1:FFFFFFFF " + kSquare + " }"},
      {Filled("<linearGradient id='g'><stop offset='0.2' stop-color='red'/>"
              "<stop offset='80%' stop-color='rgba(0,0,255,.5)'/></linearGradient>"),
       "{ " + linear + " 0:FFFF0000 0.2:FFFF0000 0.8:800000FF 1:800000FF " + kSquare + " }"},
      {Filled("<linearGradient id='g'><stop offset='0' stop-color='currentColor'/>"
              "<stop offset='1' stop-color='#f008'/></linearGradient>"),
       "{ " + linear + " 0:FF000000 1:88FF0000 " + kSquare + " }"},
      // currentColor: the stop's colour, else its gradient's, else the one
      // where the gradient is defined.
      {"<g color='red'><linearGradient id='g' gradientUnits='userSpaceOnUse'>"
       "<stop stop-color='currentColor'/><stop offset='.5' style='stop-color:currentColor' "
       "color='blue'/></linearGradient><linearGradient id='h' color='lime'>"
       "<stop stop-color='currentColor' stop-opacity='.5'/><stop offset='1'/></linearGradient>"
       "</g><path d='M0 0H10V10H0Z' fill='url(#g)' stroke='url(#h)' color='white'/>",
       "{ } { GF:linear(0,0,10,0) 0:FFFF0000 0.5:FF0000FF 1:FF0000FF GS:linear(0,0,10,0) "
       "0:8000FF00 1:FF000000 " +
           std::string(kSquare) + " }"},
      // Alpha times opacity in double: 255 x 0.3 gives 77 (76 in single);
      // without a colour a stop is black.
      {Filled("<linearGradient id='g'><stop offset='0' stop-opacity='0.3'/>"
              "<stop offset='1' stop-color='#fff' stop-opacity='-1'/></linearGradient>"),
       "{ " + linear + " 0:4D000000 1:00FFFFFF " + kSquare + " }"},
      {Filled("<linearGradient id='g'><stop offset='0' stop-color='#fff' stop-opacity='0.3'/>"
              "<stop offset='0.5' stop-color='#fff' stop-opacity='2'/>"
              "<stop offset='1' stop-color='#fff' stop-opacity='NaN'/></linearGradient>"),
       "{ " + linear + " 0:4DFFFFFF 0.5:FFFFFFFF 1:00FFFFFF " + kSquare + " }"},
      // Offsets are clamped into 0..1 and never below an earlier stop's.
      {Filled("<linearGradient id='g'><stop offset='0.5' stop-color='#f00'/>"
              "<stop offset='0.2' stop-color='#0f0'/><stop offset='-1' stop-color='#00f'/>"
              "<stop offset='7' stop-color='#fff'/></linearGradient>"),
       "{ " + linear + " 0:FFFF0000 0.5:FFFF0000 0.5:FF00FF00 0.5:FF0000FF 1:FFFFFFFF " + kSquare +
           " }"},
      // Unreadable offsets are 0 and unknown colours SVG's initial black;
      // comments add no stop.
      {Filled("<linearGradient id='g'><!-- c --><stop offset='x' stop-color='bleu'/>"
              "<stop offset='1' stop-color='#00f'/></linearGradient>"),
       "{ " + linear + " 0:FF000000 1:FF0000FF " + kSquare + " }"},
      // Stops kept once and named by another gradient.
      {"<defs><linearGradient id='s'><stop offset='0' stop-color='#f00'/>"
       "<stop offset='1' stop-color='#00f'/></linearGradient>"
       "<linearGradient id='g' xlink:href='#s' x2='.5'/></defs>"
       "<path d='M0 0H10V10H0Z' stroke='url(#g)'/>",
       std::string("{ GS:linear(0,0,5,0) 0:FFFF0000 1:FF0000FF ") + kSquare + " }"},
      // Fill and stroke gradients come before the brush; a fallback colour
      // after the reference is no part of the id.
      {"<linearGradient id='g'><stop/><stop offset='1'/></linearGradient>"
       "<radialGradient id='h' cx='1' cy='1' r='1' gradientUnits='userSpaceOnUse'>"
       "<stop/><stop offset='1'/></radialGradient>"
       "<path d='M0 0H10V10H0Z' fill=\"url('#g') red\" stroke='url(#h)' stroke-width='2'/>",
       "{ " + linear + " 0:FF000000 1:FF000000 GS:radial(1,1,1) 0:FF000000 1:FF000000 B:sw=2 " +
           kSquare + " }"},
      {"<style>.a{fill:url(#g)}</style><linearGradient id='g'><stop/><stop offset='1'/>"
       "</linearGradient><path d='M0 0H10V10H0Z' class='a'/>",
       "{ " + linear + " 0:FF000000 1:FF000000 " + kSquare + " }"},
      // Gradients without an id cannot be named, and two are no duplicates.
      {"<linearGradient/><radialGradient/><path d='M0 0'/>", "{ P:M0 0 }"},
  });
}

TEST(ReaderGradients, UnusableCoordinatesWarnAndTakeTheDefault) {
  struct TCase {
    const char* gradient;
    const char* commands;
    const char* attribute;
    const char* value;
  };
  const TCase cases[] = {
      {"<linearGradient id='g' x1='1em' x2='0.5'>", "GF:linear(0,0,5,0)", "x1", "1em"},
      {"<linearGradient id='g' y2='NaN'>", "GF:linear(0,0,10,0)", "y2", "NaN"},
      {"<radialGradient id='g' r='-1'>", "GF:radial(5,5,5)", "r", "-1"},
      {"<radialGradient id='g' cx='INF%'>", "GF:radial(5,5,5)", "cx", "INF%"},
      {"<radialGradient id='g' gradientTransform='scale(NaN)'>", "GF:radial(5,5,5)",
       "gradientTransform", "scale(NaN)"},
      // A transform in error is ignored, as in any other attribute.
      {"<radialGradient id='g' gradientTransform='translate(1px)'>", "GF:radial(5,5,5)",
       "gradientTransform", "translate(1px)"},
      {"<linearGradient id='g' gradientTransform='matrix(1 0 0)'>", "GF:linear(0,0,10,0)",
       "gradientTransform", "matrix(1 0 0)"},
  };
  for (const TCase& c : cases) {
    const std::string element = c.gradient;
    const std::string close =
        element.find("linear") != std::string::npos ? "</linearGradient>" : "</radialGradient>";
    const auto outcome = ReadBody(Filled(element + "<stop/><stop offset='1'/>" + close));
    EXPECT_EQ(outcome.Commands,
              std::string("{ ") + c.commands + " 0:FF000000 1:FF000000 " + kSquare + " }")
        << c.gradient;
    const std::string name = element.substr(1, element.find(' ') - 1);
    EXPECT_EQ(outcome.Logs, std::vector<std::string>{"- " + Format(SCannotParseAttributeValue, name,
                                                                   c.attribute, c.value)})
        << c.gradient;
  }
}

TEST(ReaderGradients, AnUnusedGradientWithATransformInErrorOnlyWarns) {
  const auto outcome =
      ReadBody("<linearGradient id='g' gradientTransform='translate(1px)'/><path d='M0 0'/>");
  EXPECT_EQ(outcome.Commands, "{ P:M0 0 }");
  EXPECT_EQ(outcome.Logs,
            std::vector<std::string>{"- " + Format(SCannotParseAttributeValue, "linearGradient",
                                                   "gradientTransform", "translate(1px)")});
}

TEST(ReaderGradients, UnreadableColoursAndDuplicatesEndTheLoad) {
  const std::pair<std::string, const char*> cases[] = {
      {"<linearGradient id='g'><stop stop-color='#xyz'/></linearGradient>",
       "EConvertError: '$FFxxyyzz' is not a valid integer value"},
      {"<linearGradient id='g'/><linearGradient id='g'/>", "EListError: Duplicates not allowed"},
      {"<g><linearGradient id='g'/></g><defs><linearGradient id='g'/></defs>",
       "EListError: Duplicates not allowed"},
  };
  for (const auto& [body, failure] : cases) EXPECT_EQ(ReadBodyFailure(body), failure) << body;
}

TEST(ReaderGradients, IdsResolveOverTheWholeDocumentInAnyOrder) {
  const std::pair<const char*, const char*> cases[] = {
      // A gradient in a later group's defs.
      {"<path d='M0 0H10V10H0Z' fill='url(#g)'/>"
       "<g><defs><linearGradient id='g'><stop stop-color='red'/><stop offset='1'/>"
       "</linearGradient></defs></g>",
       "{ GF:linear(0,0,10,0) 0:FFFF0000 1:FF000000 P:M0 0H10V10H0Z } { }"},
      // A gradient that takes the stops of one defined after it, through a
      // chain, and one whose chain comes back to itself.
      {"<linearGradient id='a' href='#b'/><linearGradient id='b' xlink:href='#c'/>"
       "<linearGradient id='c'><stop stop-color='red'/><stop offset='1' stop-color='blue'/>"
       "</linearGradient><path d='M0 0H10V10H0Z' fill='url(#a)'/>",
       "{ GF:linear(0,0,10,0) 0:FFFF0000 1:FF0000FF P:M0 0H10V10H0Z }"},
      {"<linearGradient id='a' href='#b'/><linearGradient id='b' href='#a'/>"
       "<path d='M0 0H10V10H0Z' fill='url(#a)'/>",
       "{ B:fill=#00000000 P:M0 0H10V10H0Z }"},
  };
  for (const auto& [body, commands] : cases) {
    const auto outcome = ReadBody(body);
    EXPECT_EQ(outcome.Commands, commands) << body;
    EXPECT_TRUE(outcome.Logs.empty()) << body;
  }
  // A reference to an id that is nowhere paints nothing, with a warning,
  // and the load goes on.
  const auto outcome = ReadBody("<path d='M0 0' fill='url(#nothing)'/><path d='M1 1'/>");
  EXPECT_EQ(outcome.Commands, "{ B:fill=#00000000 P:M0 0 } { P:M1 1 }");
  EXPECT_EQ(outcome.Logs,
            std::vector<std::string>{"- " + Format(SMissingPaintReference, "nothing")});
}

TEST(ReaderGradients, EveryReceiverOwnsItsOwnGradient) {
  Owned<TovVectorDocument> document = Make<TovVectorDocument>();
  {
    Owned<TovVectorReaderSVG> reader = Make<TovVectorReaderSVG>(*document);
    // The path records into "p", "a" and the document; the use copies "a".
    reader->LoadFromMemory(
        "<svg width='1' height='1' xmlns:xlink='http://www.w3.org/1999/xlink'>"
        "<linearGradient id='g' gradientUnits='userSpaceOnUse'>"
        "<stop offset='.5' stop-color='#f00'/><stop offset='.5' stop-color='#f00'/>"
        "</linearGradient>"
        "<g id='a'><path id='p' d='M0 0' fill='url(#g)'/></g><use xlink:href='#a'/>"
        "<defs><path id='q' d='M0 0' fill='url(#g)'/></defs><use xlink:href='#q'/></svg>");
  }  // the reader and its gradients and snippets are gone
  std::set<const TovVectorGradient*> gradients;
  for (const auto& command : document->Commands())
    if (command->Kind() == TovVectorCommandKind::SetGradient)
      gradients.insert(&static_cast<const TovVectorSetGradientCommand&>(*command).Gradient());
  EXPECT_EQ(gradients.size(), 3u);
  EXPECT_EQ(testing::Dump(*document),
            "{ { GF:linear(0,0,1,0) 0:FFFF0000 0.5:FFFF0000 0.5:FFFF0000 1:FFFF0000 P:M0 0 } } "
            "{ { { GF:linear(0,0,1,0) 0:FFFF0000 0.5:FFFF0000 0.5:FFFF0000 1:FFFF0000 P:M0 0 } } } "
            "{ { GF:linear(0,0,1,0) 0:FFFF0000 0.5:FFFF0000 0.5:FFFF0000 1:FFFF0000 P:M0 0 } }");
}

}  // namespace
}  // namespace ovr
