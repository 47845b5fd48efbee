/*
 * Tests TovVectorWriterVector's JSON text and the document's save calls. Each command becomes an
 * object with a numeric command code and only the keys it has values for; singles are written
 * widened with a decimal point, and strings are escaped. NaN, infinities and a viewport size past
 * the single range throw EJSONException. Stream and file saves write the whole text, and a refused
 * document leaves the file untouched.
 */
#include "vectorimage/writer.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>

#include "foundation/exceptions.h"
#include "tests/support/temp_folder.h"

namespace ovr {
namespace {

Owned<TovVectorDocument> Document() {
  return Make<TovVectorDocument>();
}

// Builds a gradient of type T holding the given points, ready to be moved into SetGradient.
template <class T>
Owned<T> Gradient(std::initializer_list<TovVectorGradientPoint> points) {
  Owned<T> gradient = Make<T>();
  gradient->Points = points;
  return gradient;
}

TEST(VectorWriter, EmptyDocumentHasItsFixedText) {
  EXPECT_EQ(TovVectorWriterVector::SaveToText(*Document()),
            R"({"width":0.0,"height":0.0,"viewportWidth":0.0,"viewportHeight":0.0,)"
            R"("viewportX":0.0,"viewportY":0.0,"commands":[]})");
}

// Every command kind, every key, the escapes and the number forms in one text.
TEST(VectorWriter, GoldenTextOfEveryCommandKind) {
  Owned<TovVectorDocument> document = Document();
  document->Size = {24, 1.1f};
  // The rect holds edges, so the written width is 1e10 minus -0.0. The height is 0.3f + 2.5f minus
  // 2.5f, which rounding leaves at 0.29999995231628418, and viewportX keeps the sign of -0.0.
  document->ViewportRect = {-0.0f, 2.5f, 1e10f, 0.3f + 2.5f};
  document->BeginGroup();
  TovVectorTransform transform;
  transform.Matrix = {2, 0, 0, 0, -0.5f, 0, 1.1f, 1e10f, 1};
  transform.Order = "TS";  // not stored
  document->SetTransform(transform);
  TovVectorBrush brush;
  brush.StrokeOpacity = 0.5f;
  brush.StrokeColor = std::string("#FF0000");
  brush.StrokeWidth = 0.3f;
  brush.FillOpacity = 1.0f;
  brush.FillColor = std::string("url(#a/b)");
  brush.FillRule = TovFillRule::NonZero;
  document->SetBrush(brush);
  Owned<TovVectorLinearGradient> linear =
      Gradient<TovVectorLinearGradient>({{0, 0xFF000000}, {1, 0xFFFFFFFF}});
  linear->P1 = {0, 0};
  linear->P2 = {10, 0};
  linear->Id = "not stored";
  document->SetGradient(std::move(linear), true);
  // SetGradient completes the single stop at 0.5 to three stops, as the radial points in the text
  // show.
  Owned<TovVectorRadialGradient> radial = Gradient<TovVectorRadialGradient>({{0.5f, 0xFFFF0000}});
  radial->Center = {12, 12};
  radial->Radius = 6;
  document->SetGradient(std::move(radial), false);
  document->DrawPath(std::string("M0 0L1/2\"\\\t\x01\x7F\xC3\xA9\xF0\x9F\x98\x80", 19));
  brush = {};
  brush.FillRule = TovFillRule::EvenOdd;
  brush.FillColor = std::string();    // empty colours are not written
  brush.StrokeColor = std::string();  //
  document->SetBrush(brush);
  document->EndGroup();

  // Commands are coded 1 for a group start, 3 transform, 5 brush, 4 gradient, 0 path and 2 group
  // end. Singles print with up to 17 significant digits, whole values keep .0, colours print as
  // unsigned decimals, and fill rules print as 0 for NonZero and 1 for EvenOdd.
  EXPECT_EQ(TovVectorWriterVector::SaveToText(*document),
            R"({"width":24.0,"height":1.1000000238418579,"viewportWidth":10000000000.0,)"
            R"("viewportHeight":0.29999995231628418,"viewportX":-0.0,"viewportY":2.5,"commands":[)"
            R"({"command":1},)"
            R"({"command":3,"m11":2.0,"m12":0.0,"m13":0.0,"m21":0.0,"m22":-0.5,"m23":0.0,)"
            R"("m31":1.1000000238418579,"m32":10000000000.0,"m33":1.0},)"
            R"({"command":5,"strokeOpacity":0.5,"strokeColor":"#FF0000",)"
            R"j("strokeThickness":0.30000001192092896,"fillOpacity":1.0,"fillColor":"url(#a\/b)",)j"
            R"("fillRule":0},)"
            R"({"command":4,"isFill":true,"style":"linear","start":{"x":0.0,"y":0.0},)"
            R"("stop":{"x":10.0,"y":0.0},"points":[{"color":4278190080,"offset":0.0},)"
            R"({"color":4294967295,"offset":1.0}]},)"
            R"({"command":4,"isFill":false,"style":"radial","center":{"x":12.0,"y":12.0},)"
            R"("radius":6.0,"points":[{"color":4294901760,"offset":0.0},)"
            R"({"color":4294901760,"offset":0.5},{"color":4294901760,"offset":1.0}]},)"
            R"({"command":0,"path":"M0 0L1\/2\"\\\t\u0001)"
            "\x7F"
            R"(\u00E9\uD83D\uDE00"},)"
            R"({"command":5,"fillRule":1},)"
            R"({"command":2}]})");
}

TEST(VectorWriter, RefusesNumbersThatJsonCannotHold) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float infinity = std::numeric_limits<float>::infinity();
  for (const float value : {nan, infinity, -infinity}) {
    Owned<TovVectorDocument> document = Document();
    TovVectorBrush brush;
    brush.StrokeWidth = value;
    document->SetBrush(brush);
    EXPECT_THROW(TovVectorWriterVector::SaveToText(*document), EJSONException) << value;
  }
  // A viewport whose width overflows the single range.
  Owned<TovVectorDocument> document = Document();
  // The width, 3e38 minus -3e38, is 6e38, past the largest single, so it is refused like an
  // infinity.
  document->ViewportRect = {-3e38f, 0, 3e38f, 1};
  EXPECT_THROW(TovVectorWriterVector::SaveToText(*document), EJSONException);
}

TEST(VectorWriter, SavesToStreamsAndFilesOnlyWholeTexts) {
  Owned<TovVectorDocument> document = Document();
  document->DrawPath("M0 0");
  const std::string text = TovVectorWriterVector::SaveToText(*document);

  std::ostringstream stream;
  stream << "head:";
  // SaveToStream appends the same text after what the stream already holds.
  document->SaveToStream(stream);
  EXPECT_EQ(stream.str(), "head:" + text);

  std::ostringstream failed;
  failed.setstate(std::ios::badbit);
  // A stream already in a bad state makes the save throw EStreamError.
  EXPECT_THROW(document->SaveToStream(failed), EStreamError);

  test::TTempFolder folder;
  const std::string fileName = folder / "drawing.json";
  test::WriteWholeFile(fileName, "old content");
  document->SaveToFile(fileName);
  EXPECT_EQ(test::ReadWholeFile(fileName), text);
  // A folder that does not exist makes creating the file fail with EFCreateError.
  EXPECT_THROW(document->SaveToFile(folder / "missing/drawing.json"), EFCreateError);
  // A document the writer refuses leaves the file as it was.
  TovVectorBrush brush;
  brush.FillOpacity = std::numeric_limits<float>::quiet_NaN();
  document->SetBrush(brush);
  EXPECT_THROW(document->SaveToFile(fileName), EJSONException);
  EXPECT_EQ(test::ReadWholeFile(fileName), text);
}

}  // namespace
}  // namespace ovr
