// Gradients, their stops and their ownership across document and snippets.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "foundation/exceptions.h"
#include "tests/vectorimage/reader_dump.h"

namespace ovr {
namespace {

using testing::ReadBody;
using testing::ReadBodyFailure;

// A path filled with gradient "g" defined by `gradient`.
std::string Filled(const std::string& gradient) {
  return "<defs>" + gradient + "</defs><path d='M0 0' fill='url(#g)'/>";
}

TEST(ReaderGradients, ReadGeometryStopsAndReferences) {
  struct TCase {
    std::string body;
    const char* commands;
  };
  const TCase cases[] = {
      {Filled("<linearGradient id='g'/>"), "{ GF:linear(0,0,1,0) P:M0 0 }"},
      {Filled("<linearGradient id='g' x1='1' y1='2' x2='3' y2='4' gradientTransform='scale(2)'/>"),
       "{ GF:linear(1,2,3,4) P:M0 0 }"},
      {Filled("<radialGradient id='g' cx='5' cy='6' r='4' gradientTransform='matrix(2 0 0 2 10 "
              "20)'/>"),
       "{ GF:radial(20,32,4) P:M0 0 }"},
      {Filled("<radialGradient id='g' cx='5' cy='6' r='4' gradientTransform=' "
              "MATRIX(2,0,0,2,10,20) '/>"),
       "{ GF:radial(20,32,4) P:M0 0 }"},
      {Filled("<radialGradient id='g' cx='5' cy='6' r='50%' gradientTransform='translate(5,5)'/>"),
       "{ GF:radial(5,6,0) P:M0 0 }"},
      // Stops: attributes or style; the document completes the ends.
      {Filled(
           "<linearGradient id='g'><stop offset='1' style='stop-color:#ff0000;stop-opacity:0.5'/>"
           "</linearGradient>"),
       "{ GF:linear(0,0,1,0) 0:80FF0000 1:80FF0000 P:M0 0 }"},
      {Filled("<linearGradient id='g'><stop offset='0.2' stop-color='red'/>"
              "<stop offset='80%' stop-color='rgba(0,0,255,.5)'/></linearGradient>"),
       "{ GF:linear(0,0,1,0) 0:FFFF0000 0.2:FFFF0000 0.8:800000FF 1:800000FF P:M0 0 }"},
      {Filled("<linearGradient id='g'><stop offset='0' stop-color='currentColor'/>"
              "<stop offset='1' stop-color='#f008'/></linearGradient>"),
       "{ GF:linear(0,0,1,0) 0:FF000000 1:88FF0000 P:M0 0 }"},
      // Alpha times opacity in double: 255 x 0.3 gives 77 (76 in single).
      {Filled("<linearGradient id='g'><stop offset='0' stop-opacity='0.3'/>"
              "<stop offset='1' stop-color='#fff' stop-opacity='-1'/></linearGradient>"),
       "{ GF:linear(0,0,1,0) 0:00000000 1:00FFFFFF P:M0 0 }"},
      {Filled("<linearGradient id='g'><stop offset='0' stop-color='#fff' stop-opacity='0.3'/>"
              "<stop offset='0.5' stop-color='#fff' stop-opacity='2'/>"
              "<stop offset='1' stop-color='#fff' stop-opacity='NaN'/></linearGradient>"),
       "{ GF:linear(0,0,1,0) 0:4DFFFFFF 0.5:FFFFFFFF 1:00FFFFFF P:M0 0 }"},
      // Coordinates that are not finite count as absent; offsets are
      // clamped into 0..1 and never below an earlier stop's.
      {Filled("<linearGradient id='g' x1='NaN' y1='INF' x2='-INF' y2='nan'/>"),
       "{ GF:linear(0,0,1,0) P:M0 0 }"},
      {Filled("<linearGradient id='g'><stop offset='0.5' stop-color='#f00'/>"
              "<stop offset='0.2' stop-color='#0f0'/><stop offset='-1' stop-color='#00f'/>"
              "<stop offset='7' stop-color='#fff'/></linearGradient>"),
       "{ GF:linear(0,0,1,0) 0:FFFF0000 0.5:FFFF0000 0.5:FF00FF00 0.5:FF0000FF 1:FFFFFFFF P:M0 0 }"},
      // Unreadable offsets are 0 and unknown colours transparent black;
      // comments add no stop.
      {Filled("<linearGradient id='g'><!-- c --><stop offset='x' stop-color='bleu'/>"
              "<stop offset='1' stop-color='#00f'/></linearGradient>"),
       "{ GF:linear(0,0,1,0) 0:00000000 1:FF0000FF P:M0 0 }"},
      // Stops kept once and named by another gradient.
      {"<defs><linearGradient id='s'><stop offset='0' stop-color='#f00'/>"
       "<stop offset='1' stop-color='#00f'/></linearGradient>"
       "<linearGradient id='g' xlink:href='#s' x2='9'/></defs><path d='M0 0' stroke='url(#g)'/>",
       "{ GS:linear(0,0,9,0) 0:FFFF0000 1:FF0000FF P:M0 0 }"},
      // Fill and stroke gradients come before the brush; a fallback colour
      // after the reference is no part of the id.
      {"<linearGradient id='g'/><radialGradient id='h' cx='1' cy='1'/>"
       "<path d='M0 0' fill=\"url('#g') red\" stroke='url(#h)' stroke-width='2'/>",
       "{ GF:linear(0,0,1,0) GS:radial(1,1,0) B:sw=2 P:M0 0 }"},
      {"<style>.a{fill:url(#g)}</style><linearGradient id='g'/><path d='M0 0' class='a'/>",
       "{ GF:linear(0,0,1,0) P:M0 0 }"},
      // Gradients without an id cannot be named, and two are no duplicates.
      {"<linearGradient/><radialGradient cx='0' cy='0'/><path d='M0 0'/>", "{ P:M0 0 }"},
  };
  for (const TCase& c : cases) {
    const auto outcome = ReadBody(c.body);
    EXPECT_EQ(outcome.Commands, c.commands) << c.body;
    EXPECT_TRUE(outcome.Logs.empty()) << c.body;
  }
}

TEST(ReaderGradients, UnreadableNumbersDuplicatesAndUnknownReferencesEndTheLoad) {
  const std::pair<std::string, const char*> cases[] = {
      {"<linearGradient id='g' x1='10%'/>",
       "EConvertError: '10%' is not a valid floating point value"},
      {"<radialGradient id='g' cy='1'/>", "EConvertError: '' is not a valid floating point value"},
      {"<radialGradient id='g' cx='0' cy='0' gradientTransform='matrix(1 0 0)'/>",
       "EConvertError: '' is not a valid floating point value"},
      {"<radialGradient id='g' cx='0' cy='0' gradientTransform='matrix('/>",
       "EConvertError: '' is not a valid floating point value"},
      {"<linearGradient id='g'><stop stop-color='#xyz'/></linearGradient>",
       "EConvertError: '$FFxxyyzz' is not a valid integer value"},
      {"<linearGradient id='g'/><linearGradient id='g'/>", "EListError: Duplicates not allowed"},
      {"<path d='M0 0' fill='url(#nothing)'/>", "EListError: Item not found"},
      // A gradient in a later sibling group is not read yet.
      {"<path d='M0 0' fill='url(#g)'/><g><linearGradient id='g'/></g>", "EListError: Item not found"},
  };
  for (const auto& [body, failure] : cases) EXPECT_EQ(ReadBodyFailure(body), failure) << body;
}

TEST(ReaderGradients, EveryReceiverOwnsItsOwnGradient) {
  Owned<TovVectorDocument> document = Make<TovVectorDocument>();
  {
    Owned<TovVectorReaderSVG> reader = Make<TovVectorReaderSVG>(*document);
    // The path records into "p", "a" and the document; the use copies "a".
    reader->LoadFromMemory(
        "<svg width='1' height='1' xmlns:xlink='http://www.w3.org/1999/xlink'>"
        "<linearGradient id='g'><stop offset='.5' stop-color='#f00'/></linearGradient>"
        "<g id='a'><path id='p' d='M0 0' fill='url(#g)'/></g><use xlink:href='#a'/>"
        "<defs><path id='q' d='M0 0' fill='url(#g)'/></defs><use xlink:href='#q'/></svg>");
  }  // the reader and its gradients and snippets are gone
  std::set<const TovVectorGradient*> gradients;
  for (const auto& command : document->Commands())
    if (command->Kind() == TovVectorCommandKind::SetGradient)
      gradients.insert(&static_cast<const TovVectorSetGradientCommand&>(*command).Gradient());
  EXPECT_EQ(gradients.size(), 3u);
  EXPECT_EQ(testing::Dump(*document),
            "{ { GF:linear(0,0,1,0) 0:FFFF0000 0.5:FFFF0000 1:FFFF0000 P:M0 0 } } "
            "{ { { GF:linear(0,0,1,0) 0:FFFF0000 0.5:FFFF0000 1:FFFF0000 P:M0 0 } } } "
            "{ { GF:linear(0,0,1,0) 0:FFFF0000 0.5:FFFF0000 1:FFFF0000 P:M0 0 } }");
}

}  // namespace
}  // namespace ovr
