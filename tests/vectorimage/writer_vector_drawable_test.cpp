/*
 * Tests the writer that turns the commands recorded on a TovVectorDocument (groups, brushes,
 * gradients, transforms and paths) into Android VectorDrawable XML text, comparing the whole
 * output against golden strings. The helpers build a 24 by 24 document, record shapes and
 * gradients, and assemble expected text with two blanks of indentation per nesting level. Each
 * test records commands on a fresh document, constructs TsvgExportVectorDrawable from it, then
 * reads SaveToString or SaveToFile. Construction alone raises for bad input, so the failure tests
 * only construct a writer and check the exception's class name and exact message.
 */
#include "vectorimage/writer_vector_drawable.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

#include "foundation/exceptions.h"

namespace ovr {
namespace {

namespace fs = std::filesystem;
using TKind = TovVectorTransformStep::TKind;

// Every golden text starts with this declaration line, followed by a newline.
constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
// The root tag is left unclosed so that Vector24 can end it either as a self-closing tag or with
// children and a closing tag.
constexpr const char* kRoot24 =
    "<vector xmlns:android=\"http://schemas.android.com/apk/res/android\" "
    "xmlns:aapt=\"http://schemas.android.com/aapt\" android:width=\"24dp\" "
    "android:height=\"24dp\" android:viewportWidth=\"24\" android:viewportHeight=\"24\"";
// This is what the writer emits for "M0 0" when no brush is set: a black fill, as
// SvgDefaultsFillBlackAndStrokeOneUnitWide expects.
constexpr const char* kBlackPath =
    "<path android:pathData=\"M0 0\" android:fillColor=\"#FF000000\"/>";

// The golden text of a 24 by 24 document whose root holds `body`.
std::string Vector24(const std::string& body) {
  // An empty body gives a self-closing root, which is what the writer produces for a document with
  // no commands.
  if (body.empty()) return std::string(kDeclaration) + kRoot24 + "/>\n";
  return std::string(kDeclaration) + kRoot24 + ">\n" + body + "</vector>\n";
}

// The size and viewport match kRoot24. The writer refuses a document without a positive size and
// viewport, so each golden test that uses kRoot24 needs this call first.
void Init24(TovVectorDocument& document) {
  document.Size = {24, 24};
  document.ViewportRect = {0, 0, 24, 24};
}

// Builds a writer and serialises it in one step. Any exception thrown by the constructor reaches
// the calling test.
std::string Write(const TovVectorDocument& document) {
  return TsvgExportVectorDrawable(document).SaveToString();
}

// Only the fill colour is set, so the writer's defaults and inherited values show in the output
// for every other brush field.
TovVectorBrush FillBrush(const char* color) {
  TovVectorBrush brush;
  brush.FillColor = std::string(color);
  return brush;
}

// Only the stroke colour is set. The expected text for such a brush still carries the default
// black fill and a stroke width of 1.
TovVectorBrush StrokeBrush(const char* color) {
  TovVectorBrush brush;
  brush.StrokeColor = std::string(color);
  return brush;
}

// A shape as the SVG reader records it.
void Shape(TovVectorDocument& document, const TovVectorBrush& brush, const char* data) {
  // Because the path is wrapped in BeginGroup and EndGroup, each shape becomes its own <group>
  // holding one <path>.
  document.BeginGroup();
  document.SetBrush(brush);
  document.DrawPath(data);
  document.EndGroup();
}

Owned<TovVectorGradient> Linear(TPointF p1, TPointF p2,
                                std::vector<TovVectorGradientPoint> points) {
  // P1 and P2 are written as startX/startY and endX/endY, and Points become the <item> children.
  auto gradient = Make<TovVectorLinearGradient>();
  gradient->P1 = p1;
  gradient->P2 = p2;
  gradient->Points = std::move(points);
  return gradient;
}

// A gradient from red to blue, as a one-line golden text at `indent` blanks.
Owned<TovVectorGradient> RedToBlue() {
  // Stops are offset and ARGB colour pairs, written as #AARRGGBB.
  return Linear({0, 0}, {24, 0}, {{0, 0xFFFF0000}, {1, 0xFF0000FF}});
}
std::string RedToBlueText(const char* name, int indent) {
  // The aapt:attr tag sits at `indent` blanks, the gradient 2 blanks deeper and the items 4
  // deeper. For example, indent 4 fits a path written at 2 blanks directly under the root.
  const std::string i(indent, ' ');
  return i + "<aapt:attr name=\"" + name + "\">\n" + i +
         "  <gradient android:type=\"linear\" android:startX=\"0\" android:startY=\"0\" "
         "android:endX=\"24\" android:endY=\"0\">\n" +
         i + "    <item android:offset=\"0\" android:color=\"#FFFF0000\"/>\n" + i +
         "    <item android:offset=\"1\" android:color=\"#FF0000FF\"/>\n" + i + "  </gradient>\n" +
         i + "</aapt:attr>\n";
}

// Wraps explicit steps. A transform built this way has no Order letters, unlike the `letters`
// record used in WritesOneGroupPerTransformStep.
TovVectorTransform Steps(std::vector<TovVectorTransformStep> steps) {
  TovVectorTransform transform;
  transform.Steps = std::move(steps);
  return transform;
}

// Numbers in the root are rounded to three decimals with trailing zeros dropped and no exponent.
// For example, 12.34567 is written as 12.346 and 1e6 as 1000000.
TEST(TsvgExportVectorDrawable, RootCarriesSizeAndViewportInTheShortForm) {
  struct Case {
    TSizeF size;
    TRectF viewport;
    const char* root;
  };
  const Case cases[] = {
      {{24, 24}, {0, 0, 24, 24}, kRoot24},
      {{12.34567f, 1.0005f},
       {0, 0, 0.0005f, 0.3f},
       "<vector xmlns:android=\"http://schemas.android.com/apk/res/android\" "
       "xmlns:aapt=\"http://schemas.android.com/aapt\" android:width=\"12.346dp\" "
       "android:height=\"1dp\" android:viewportWidth=\"0.001\" android:viewportHeight=\"0.3\""},
      {{0.3f, 1e6f},
       {0, 0, 100, 50},
       "<vector xmlns:android=\"http://schemas.android.com/apk/res/android\" "
       "xmlns:aapt=\"http://schemas.android.com/aapt\" android:width=\"0.3dp\" "
       "android:height=\"1000000dp\" android:viewportWidth=\"100\" "
       "android:viewportHeight=\"50\""},
  };
  // No commands are recorded, so every expected root is self-closing.
  for (const Case& c : cases) {
    TovVectorDocument document;
    document.Size = c.size;
    document.ViewportRect = c.viewport;
    EXPECT_EQ(Write(document), std::string(kDeclaration) + c.root + "/>\n") << c.root;
  }
}

TEST(TsvgExportVectorDrawable, RefusesADrawingWithoutAPositiveSizeOrViewport) {
  // Android refuses to inflate such a drawable: the failure must show.
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    TSizeF size;
    TRectF viewport;
  };
  // Each case has at least one size or viewport component that is zero, negative, NaN or infinite.
  const Case cases[] = {
      {{0, 0}, {0, 0, 0, 0}},
      {{24, 24}, {0, 0, 0, 24}},
      {{24, -1}, {0, 0, 24, 24}},
      {{24, 24}, {0, 0, 24, -24}},
      {{kNaN, 24}, {0, 0, 24, 24}},
      {{24, kInf}, {0, 0, 24, 24}},
      {{24, 24}, {-kInf, 0, 24, 24}},
      {{24, 24}, {0, kNaN, 24, 24}},
      {{24, 24}, {0, 0, kInf, 24}},
      // Rounded to three decimals as written, these would be 0.
      {{0.0004f, 24}, {0, 0, 24, 24}},
      {{24, 24}, {0, 0, 24, 0.0004f}},
  };
  for (const Case& c : cases) {
    TovVectorDocument document;
    document.Size = c.size;
    document.ViewportRect = c.viewport;
    // The document has content, so the refusal must come from the size or viewport alone.
    document.DrawPath("M0 0");
    try {
      // Construction alone has to throw. If it returns, ADD_FAILURE records the case together with
      // its numbers.
      TsvgExportVectorDrawable writer(document);
      ADD_FAILURE() << "no exception for " << c.size.cx << "x" << c.size.cy << " "
                    << c.viewport.Width() << "x" << c.viewport.Height();
    } catch (const Exception& error) {
      // The exact class name is checked, so a subclass of Exception would fail this test.
      EXPECT_STREQ(error.ClassName(), "Exception");
      EXPECT_EQ(error.Message(),
                "The drawing has no size: the SVG root needs a positive width and height or a "
                "viewBox");
    }
  }
}

// A viewport whose origin is not zero is compensated by wrapping the content in a group translated
// by minus the origin. The viewport's own size is still written to the root.
TEST(TsvgExportVectorDrawable, ViewportOriginShiftsTheContentBack) {
  struct Case {
    TRectF viewport;
    const char* size;   // the viewport's width and height
    const char* group;  // null: no group
  };
  // In {0, -960, 960, 0}, translateX would be 0, so it is left out and only translateY="960" is
  // written. In the last case, both offsets round to zero at three decimals, so no group is
  // written at all.
  const Case cases[] = {
      {{10, 20, 110, 70},
       "android:viewportWidth=\"100\" android:viewportHeight=\"50\"",
       "<group android:translateX=\"-10\" android:translateY=\"-20\">"},
      {{0, -960, 960, 0},
       "android:viewportWidth=\"960\" android:viewportHeight=\"960\"",
       "<group android:translateY=\"960\">"},
      {{0.5f, 0.00005f, 24, 24},
       "android:viewportWidth=\"23.5\" android:viewportHeight=\"24\"",
       "<group android:translateX=\"-0.5\">"},
      {{0.00005f, -0.00005f, 24, 24},
       "android:viewportWidth=\"24\" android:viewportHeight=\"24\"",
       nullptr},
  };
  for (const Case& c : cases) {
    TovVectorDocument document;
    document.Size = {24, 24};
    document.ViewportRect = c.viewport;
    document.DrawPath("M0 0");
    // With a group, the path sits one level deeper, at 4 blanks. Without one, it sits directly
    // under the root at 2 blanks.
    const std::string body =
        c.group ? std::string("  ") + c.group + "\n    " + kBlackPath + "\n  </group>\n"
                : std::string("  ") + kBlackPath + "\n";
    EXPECT_EQ(Write(document),
              std::string(kDeclaration) +
                  "<vector xmlns:android=\"http://schemas.android.com/apk/res/android\" "
                  "xmlns:aapt=\"http://schemas.android.com/aapt\" android:width=\"24dp\" "
                  "android:height=\"24dp\" " +
                  c.size + ">\n" + body + "</vector>\n")
        << c.size;
  }
}

// Two shapes recorded one after the other must come out as two sibling groups, not as one group
// nested inside the other.
TEST(TsvgExportVectorDrawable, SiblingShapesStaySiblings) {
  TovVectorDocument document;
  Init24(document);
  Shape(document, FillBrush("red"), "M1 1");
  Shape(document, FillBrush("blue"), "M2 2");
  EXPECT_EQ(Write(document),
            Vector24("  <group>\n"
                     "    <path android:pathData=\"M1 1\" android:fillColor=\"#FFFF0000\"/>\n"
                     "  </group>\n"
                     "  <group>\n"
                     "    <path android:pathData=\"M2 2\" android:fillColor=\"#FF0000FF\"/>\n"
                     "  </group>\n"));
}

// A path never becomes a parent. The group and the path recorded after the first path are written
// at the same depth as that path.
TEST(TsvgExportVectorDrawable, ElementsAfterAPathGoBesideIt) {
  TovVectorDocument document;
  Init24(document);
  document.DrawPath("M0 0");
  document.BeginGroup();
  document.DrawPath("M0 0");
  document.EndGroup();
  document.DrawPath("M0 0");
  EXPECT_EQ(Write(document), Vector24(std::string("  ") + kBlackPath + "\n  <group>\n    " +
                                      kBlackPath + "\n  </group>\n  " + kBlackPath + "\n"));
}

TEST(TsvgExportVectorDrawable, RestoreReturnsToWhereTheGroupWasOpened) {
  // A transform set before a group outlives the group's RestoreCanvas; one
  // set inside a group ends with it.
  TovVectorDocument document;
  Init24(document);
  // This transform, set outside any group, opens a scale group. That group holds everything after
  // it, including the path recorded after EndGroup.
  document.SetTransform(Steps({{TKind::Scale, 2, 2}}));
  document.BeginGroup();
  // A transform set inside the group opens a translate group nested in the empty <group> that
  // BeginGroup wrote, and EndGroup closes both.
  document.SetTransform(Steps({{TKind::Translate, 5, 0}}));
  document.DrawPath("M0 0");
  document.EndGroup();
  document.DrawPath("M0 0");
  EXPECT_EQ(Write(document),
            Vector24(std::string("  <group android:scaleX=\"2\" android:scaleY=\"2\">\n"
                                 "    <group>\n"
                                 "      <group android:translateX=\"5\">\n"
                                 "        ") +
                     kBlackPath +
                     "\n"
                     "      </group>\n"
                     "    </group>\n"
                     "    " +
                     kBlackPath +
                     "\n"
                     "  </group>\n"));
}

// The expected attribute order is fillColor, fillAlpha, fillType, strokeColor, strokeAlpha,
// strokeWidth.
TEST(TsvgExportVectorDrawable, WritesBrushAttributesInTheirOrder) {
  TovVectorBrush all;
  all.FillColor = std::string("Red");
  all.FillOpacity = 0.3f;
  all.FillRule = TovFillRule::EvenOdd;
  all.StrokeColor = std::string("#0f0");
  all.StrokeWidth = 2.0f;
  all.StrokeOpacity = 0.7f;
  // FillOpacity 1 and the NonZero rule are expected to write nothing, and "none" becomes the
  // transparent #00000000.
  TovVectorBrush opaque = FillBrush("none");
  opaque.FillOpacity = 1.0f;
  opaque.FillRule = TovFillRule::NonZero;
  // Unlike fillAlpha, a stroke opacity of 1 is still written as strokeAlpha="1".
  TovVectorBrush strokeAlpha = StrokeBrush("black");
  strokeAlpha.StrokeOpacity = 1.0f;
  strokeAlpha.StrokeWidth = 0.1f;
  struct Case {
    TovVectorBrush brush;
    const char* attributes;  // after pathData
  };
  // Named colours such as "Red" and "black" become #AARRGGBB. Strings starting with '#', empty
  // strings and unknown names are written as they are.
  const Case cases[] = {
      {all,
       "android:fillColor=\"#FFFF0000\" android:fillAlpha=\"0.3\" "
       "android:fillType=\"evenOdd\" android:strokeColor=\"#0f0\" "
       "android:strokeAlpha=\"0.7\" android:strokeWidth=\"2\""},
      {opaque, "android:fillColor=\"#00000000\""},
      {strokeAlpha,
       "android:fillColor=\"#FF000000\" android:strokeColor=\"#FF000000\" "
       "android:strokeAlpha=\"1\" android:strokeWidth=\"0.1\""},
      {FillBrush("#f00"), "android:fillColor=\"#f00\""},
      {FillBrush(""), "android:fillColor=\"\""},
      {FillBrush("no-such-colour"), "android:fillColor=\"no-such-colour\""},
  };
  for (const Case& c : cases) {
    TovVectorDocument document;
    Init24(document);
    document.SetBrush(c.brush);
    document.DrawPath("M0 0");
    EXPECT_EQ(Write(document),
              Vector24(std::string("  <path android:pathData=\"M0 0\" ") + c.attributes + "/>\n"))
        << c.attributes;
  }
}

// A path drawn before any brush gets the black fill. A stroke colour set without a width gets a
// width of 1.
TEST(TsvgExportVectorDrawable, SvgDefaultsFillBlackAndStrokeOneUnitWide) {
  TovVectorDocument document;
  Init24(document);
  document.DrawPath("M0 0");
  document.SetBrush(StrokeBrush("red"));
  document.DrawPath("M1 1");
  EXPECT_EQ(Write(document),
            Vector24(std::string("  ") + kBlackPath +
                     "\n  <path android:pathData=\"M1 1\" android:fillColor=\"#FF000000\" "
                     "android:strokeColor=\"#FFFF0000\" android:strokeWidth=\"1\"/>\n"));
}

// Brushes merge field by field. The inner path keeps the outer red fill but takes the inner stroke
// colour and width 4. After EndGroup, the outer brush returns with width 3 and no stroke colour.
TEST(TsvgExportVectorDrawable, BrushesMergeAndEndWithTheirGroup) {
  TovVectorDocument document;
  Init24(document);
  TovVectorBrush outer = FillBrush("red");
  outer.StrokeWidth = 3.0f;
  document.SetBrush(outer);
  document.BeginGroup();
  TovVectorBrush inner = StrokeBrush("blue");
  inner.StrokeWidth = 4.0f;
  document.SetBrush(inner);
  document.DrawPath("M1 1");
  document.EndGroup();
  document.DrawPath("M2 2");
  EXPECT_EQ(Write(document),
            Vector24("  <group>\n"
                     "    <path android:pathData=\"M1 1\" android:fillColor=\"#FFFF0000\" "
                     "android:strokeColor=\"#FF0000FF\" android:strokeWidth=\"4\"/>\n"
                     "  </group>\n"
                     "  <path android:pathData=\"M2 2\" android:fillColor=\"#FFFF0000\" "
                     "android:strokeWidth=\"3\"/>\n"));
}

TEST(TsvgExportVectorDrawable, EscapesInputDerivedValues) {
  TovVectorDocument document;
  Init24(document);
  document.SetBrush(FillBrush("a&b"));
  // The path text holds every character the writer must escape. Quote, ampersand and angle
  // brackets become named entities, newline, tab and carriage return become numeric references,
  // and the 0x01 control byte becomes U+FFFD in UTF-8.
  document.DrawPath("M0 0&\"<>\nZ\t\r\x01");
  EXPECT_EQ(
      Write(document),
      Vector24("  <path android:pathData=\"M0 0&amp;&quot;&lt;&gt;&#10;Z&#9;&#13;\xEF\xBF\xBD\" "
               "android:fillColor=\"a&amp;b\"/>\n"));
}

TEST(TsvgExportVectorDrawable, WritesGradientsAsAaptAttributes) {
  TovVectorDocument document;
  Init24(document);
  // The linear gradient has a single stop at 0.25. The expected text repeats its colour at offsets
  // 0 and 1, so the stops span the whole range.
  document.SetGradient(Linear({0.3f, 12.34567f}, {-1.5f, 24}, {{0.25f, 0x80123456}}), true);
  document.DrawPath("M1 1");
  auto radial = Make<TovVectorRadialGradient>();
  radial->Center = {0.3f, 0.3f};
  radial->Radius = 0.3f;
  radial->Points = {{0, 0xFF00FF00}, {1, 0xFFFFFFFF}};
  // The stroke gradient joins the fill gradient, which is still in force, so the second path
  // carries both aapt:attr children.
  document.SetGradient(std::move(radial), false);
  document.DrawPath("M2 2");
  // Linear coordinates are rounded to three decimals, while the radial radius is written with the
  // float's full precision (0.300000011920929). The second path gains strokeWidth="1" because it
  // now has a stroke paint.
  EXPECT_EQ(Write(document),
            Vector24("  <path android:pathData=\"M1 1\">\n"
                     "    <aapt:attr name=\"android:fillColor\">\n"
                     "      <gradient android:type=\"linear\" android:startX=\"0.3\" "
                     "android:startY=\"12.346\" android:endX=\"-1.5\" android:endY=\"24\">\n"
                     "        <item android:offset=\"0\" android:color=\"#80123456\"/>\n"
                     "        <item android:offset=\"0.25\" android:color=\"#80123456\"/>\n"
                     "        <item android:offset=\"1\" android:color=\"#80123456\"/>\n"
                     "      </gradient>\n"
                     "    </aapt:attr>\n"
                     "  </path>\n"
                     "  <path android:pathData=\"M2 2\" android:strokeWidth=\"1\">\n"
                     "    <aapt:attr name=\"android:fillColor\">\n"
                     "      <gradient android:type=\"linear\" android:startX=\"0.3\" "
                     "android:startY=\"12.346\" android:endX=\"-1.5\" android:endY=\"24\">\n"
                     "        <item android:offset=\"0\" android:color=\"#80123456\"/>\n"
                     "        <item android:offset=\"0.25\" android:color=\"#80123456\"/>\n"
                     "        <item android:offset=\"1\" android:color=\"#80123456\"/>\n"
                     "      </gradient>\n"
                     "    </aapt:attr>\n"
                     "    <aapt:attr name=\"android:strokeColor\">\n"
                     "      <gradient android:type=\"radial\" android:centerX=\"0.3\" "
                     "android:centerY=\"0.3\" android:gradientRadius=\"0.300000011920929\">\n"
                     "        <item android:offset=\"0\" android:color=\"#FF00FF00\"/>\n"
                     "        <item android:offset=\"1\" android:color=\"#FFFFFFFF\"/>\n"
                     "      </gradient>\n"
                     "    </aapt:attr>\n"
                     "  </path>\n"));
}

TEST(TsvgExportVectorDrawable, GradientsAreScopedLikeTheBrush) {
  // <g fill="url(#g)"> with two shapes: both are painted with the gradient,
  // and it ends with the group.
  TovVectorDocument document;
  Init24(document);
  document.BeginGroup();
  // The gradient is set once inside the outer group. Both shape groups inherit it, and the path
  // recorded after EndGroup falls back to black.
  document.SetGradient(RedToBlue(), true);
  Shape(document, {}, "M1 1");
  Shape(document, {}, "M2 2");
  document.EndGroup();
  document.DrawPath("M0 0");
  // The indent is 8 because each path sits at depth 3, inside the outer group and its own shape
  // group.
  const std::string gradient = RedToBlueText("android:fillColor", 8);
  EXPECT_EQ(Write(document), Vector24("  <group>\n"
                                      "    <group>\n"
                                      "      <path android:pathData=\"M1 1\">\n" +
                                      gradient +
                                      "      </path>\n"
                                      "    </group>\n"
                                      "    <group>\n"
                                      "      <path android:pathData=\"M2 2\">\n" +
                                      gradient +
                                      "      </path>\n"
                                      "    </group>\n"
                                      "  </group>\n  " +
                                      kBlackPath + "\n"));
}

TEST(TsvgExportVectorDrawable, LaterColourOrGradientOfAPaintWins) {
  // Each step is one command; the path written after it shows the paint.
  TovVectorDocument document;
  Init24(document);
  document.SetGradient(RedToBlue(), true);
  // A colour set after a gradient replaces it: the first path has a plain transparent fill.
  document.SetBrush(FillBrush("none"));  // a colour after a gradient
  document.DrawPath("M1 1");
  // A gradient set after a colour replaces the colour: the second path has no fillColor attribute.
  document.SetGradient(RedToBlue(), true);  // a gradient after a colour
  document.DrawPath("M2 2");
  document.SetBrush(StrokeBrush("red"));
  document.SetGradient(RedToBlue(), false);
  document.DrawPath("M3 3");
  TovVectorBrush width;
  width.StrokeWidth = 2.0f;
  // A brush that only sets a width leaves both gradients in place and changes only the stroke
  // width.
  document.SetBrush(width);  // a brush without colours keeps both gradients
  document.DrawPath("M4 4");
  const std::string fill = RedToBlueText("android:fillColor", 4);
  const std::string stroke = RedToBlueText("android:strokeColor", 4);
  EXPECT_EQ(Write(document),
            Vector24("  <path android:pathData=\"M1 1\" android:fillColor=\"#00000000\"/>\n"
                     "  <path android:pathData=\"M2 2\">\n" +
                     fill +
                     "  </path>\n"
                     "  <path android:pathData=\"M3 3\" android:strokeWidth=\"1\">\n" +
                     fill + stroke +
                     "  </path>\n"
                     "  <path android:pathData=\"M4 4\" android:strokeWidth=\"2\">\n" +
                     fill + stroke + "  </path>\n"));
}

TEST(TsvgExportVectorDrawable, WritesOneGroupPerTransformStep) {
  struct Case {
    const char* name;
    TovVectorTransform transform;
    const char* groups;  // the open tags, outermost first, joined by "|"
  };
  // Without steps, the writer follows the Order letters and uses the record's single value for
  // each letter. Scale {1, 1} is an identity, so the S writes no group.
  TovVectorTransform letters;  // a record without steps: letters, last values
  letters.Order = "TRS";
  letters.Translate = {5, 0};
  letters.Rotate = 45;
  letters.Scale = {1, 1};
  TovVectorTransform repeated = letters;
  // The same letter twice writes the same rotation twice.
  repeated.Order = "RR";
  // Steps that round to identity at three decimals are skipped. A scale of 2 by 1 writes only
  // scaleX. Kept values are written with the float's full precision, such as 0.1 as
  // 0.100000001490116.
  const Case cases[] = {
      {"rotation about a point",
       Steps({{TKind::Translate, 10, 0}, {TKind::Rotate, 90, 0}, {TKind::Translate, -10, 0}}),
       "<group android:translateX=\"10\">|<group android:rotation=\"90\">|"
       "<group android:translateX=\"-10\">"},
      {"repeated scale", Steps({{TKind::Scale, 2, 2}, {TKind::Scale, 3, 3}}),
       "<group android:scaleX=\"2\" android:scaleY=\"2\">|"
       "<group android:scaleX=\"3\" android:scaleY=\"3\">"},
      {"identity steps write nothing",
       Steps({{TKind::Translate, 0.00005f, -0.00005f},
              {TKind::Rotate, 0.00005f, 0},
              {TKind::Scale, 1.00005f, 0.99995f},
              {TKind::Scale, 2, 1},
              {TKind::Translate, 0, 0.1f},
              {TKind::Rotate, -0.7f, 0}}),
       "<group android:scaleX=\"2\">|<group android:translateY=\"0.100000001490116\">|"
       "<group android:rotation=\"-0.699999988079071\">"},
      {"letters without steps", letters,
       "<group android:translateX=\"5\">|<group android:rotation=\"45\">"},
      {"repeated letters without steps", repeated,
       "<group android:rotation=\"45\">|<group android:rotation=\"45\">"},
      {"matrix only", TovVectorTransform{}, ""},
  };
  for (const Case& c : cases) {
    TovVectorDocument document;
    Init24(document);
    document.SetTransform(c.transform);
    document.DrawPath("M0 0");
    std::vector<std::string> groups;
    std::stringstream split(c.groups);
    // Splits the "|"-joined tags so each open tag can be indented by its depth.
    for (std::string tag; std::getline(split, tag, '|');) groups.push_back(tag);
    std::string body;
    // Open tag i sits at depth i + 1, so it gets 2 * (i + 1) blanks. The path goes one level below
    // the last group, and the closing tags unwind in reverse order.
    for (size_t i = 0; i < groups.size(); ++i)
      body += std::string(2 * (i + 1), ' ') + groups[i] + "\n";
    body += std::string(2 * (groups.size() + 1), ' ') + kBlackPath + "\n";
    for (size_t i = groups.size(); i > 0; --i) body += std::string(2 * i, ' ') + "</group>\n";
    EXPECT_EQ(Write(document), Vector24(body)) << c.name;
  }
}

TEST(TsvgExportVectorDrawable, DeeplyNestedGroupsKeepExactIndentation) {
  // 5000 levels checks that the indentation stays exact, 2 blanks per level, at a large depth.
  constexpr int kDepth = 5000;
  TovVectorDocument document;
  Init24(document);
  for (int i = 0; i < kDepth; ++i) document.BeginGroup();
  document.DrawPath("M0 0");
  for (int i = 0; i < kDepth; ++i) document.EndGroup();
  std::string body;
  for (int level = 1; level <= kDepth; ++level) body += std::string(2 * level, ' ') + "<group>\n";
  body += std::string(2 * (kDepth + 1), ' ') + kBlackPath + "\n";
  for (int level = kDepth; level >= 1; --level) body += std::string(2 * level, ' ') + "</group>\n";
  EXPECT_EQ(Write(document), Vector24(body));
}

TEST(TsvgExportVectorDrawable, ManySiblingShapesStayAtDepthTwo) {
  // 5000 shapes recorded one after another must all stay siblings at depth 1, with each path at 4
  // blanks.
  constexpr int kShapes = 5000;
  TovVectorDocument document;
  Init24(document);
  for (int i = 0; i < kShapes; ++i) Shape(document, FillBrush("red"), "M0 0");
  std::string body;
  for (int i = 0; i < kShapes; ++i)
    body +=
        "  <group>\n"
        "    <path android:pathData=\"M0 0\" android:fillColor=\"#FFFF0000\"/>\n"
        "  </group>\n";
  EXPECT_EQ(Write(document), Vector24(body));
}

// The document is never balanced with EndGroup, yet the expected text closes both groups after the
// path.
TEST(TsvgExportVectorDrawable, GroupsLeftOpenAreClosedInTheText) {
  TovVectorDocument document;
  Init24(document);
  document.BeginGroup();
  document.BeginGroup();
  document.DrawPath("M0 0");
  EXPECT_EQ(Write(document), Vector24(std::string("  <group>\n    <group>\n      ") + kBlackPath +
                                      "\n    </group>\n  </group>\n"));
}

TEST(TsvgExportVectorDrawable, RestoreWithoutStoreRaises) {
  TovVectorDocument first;
  Init24(first);
  // An EndGroup with nothing open must raise, whether it comes first or after a balanced pair, as
  // in `later`.
  first.EndGroup();
  TovVectorDocument later;
  Init24(later);
  later.BeginGroup();
  later.EndGroup();
  later.EndGroup();
  for (const TovVectorDocument* document : {&first, &later}) {
    try {
      TsvgExportVectorDrawable writer(*document);
      ADD_FAILURE() << "no exception";
    } catch (const EListError& error) {
      EXPECT_STREQ(error.ClassName(), "EListError");
      EXPECT_EQ(error.Message(), "Unbalanced stack or queue operation");
    }
  }
}

TEST(TsvgExportVectorDrawable, UnknownCommandKindRaises) {
  TovVectorCommandList unknown;
  // The kind value is one the writer has no case for. It is appended after a valid path, so the
  // refusal comes from this command.
  unknown.push_back(Make<TovVectorCommand>(static_cast<TovVectorCommandKind>(6)));
  TovVectorDocument document;
  Init24(document);
  document.DrawPath("M0 0");
  document.AddCopiesFrom(unknown);
  try {
    TsvgExportVectorDrawable writer(document);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& error) {
    EXPECT_STREQ(error.ClassName(), "Exception");
    EXPECT_EQ(error.Message(), "Unknown svg command kind");
  }
}

TEST(TsvgExportVectorDrawable, ABoundedTextEndsWithTheLimitMessage) {
  TovVectorDocument document;
  Init24(document);
  Shape(document, FillBrush("red"), "M0 0");
  const std::string text = Write(document);
  // A limit equal to the exact text length still succeeds. One byte less must throw, and the
  // message names the limit.
  EXPECT_EQ(TsvgExportVectorDrawable(document, text.size()).SaveToString(), text);
  try {
    TsvgExportVectorDrawable writer(document, text.size() - 1);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& error) {
    EXPECT_STREQ(error.ClassName(), "Exception");
    EXPECT_EQ(error.Message(), "The VectorDrawable would be larger than " +
                                   std::to_string(text.size() - 1) +
                                   " bytes, the limit for this SVG file");
  }
}

TEST(TsvgExportVectorDrawable, LeavesOutValuesThatAreNotFinite) {
  // Android refuses a whole file for one number it cannot read.
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kMax = std::numeric_limits<float>::max();
  TovVectorDocument document;
  Init24(document);
  // NaN and infinite translate offsets, and a rotation of minus the largest float, produce no
  // group in the expected text.
  document.SetTransform(Steps({{TKind::Translate, kNaN, kInf}, {TKind::Rotate, -kMax, 0}}));
  TovVectorTransform last;
  last.Order = "R";
  last.Rotate = kInf;
  // An infinite rotation given through letters is also left out.
  document.SetTransform(last);
  TovVectorBrush brush = FillBrush("red");
  // A NaN fill opacity and a minus infinite stroke opacity write no alpha attributes. The infinite
  // stroke width falls back to the written width of 1.
  brush.FillOpacity = kNaN;
  brush.StrokeOpacity = -kInf;
  brush.StrokeWidth = kInf;
  document.SetBrush(brush);
  auto radial = Make<TovVectorRadialGradient>();
  // The radial gradient with an infinite centre is dropped entirely: the first path keeps its
  // plain red fill.
  radial->Center = {kInf, -kMax};
  radial->Radius = 5;
  radial->Points = {{0, 0}, {1, 0}};
  document.SetGradient(std::move(radial), false);
  document.DrawPath("M0 0");
  document.BeginGroup();
  auto flat = Make<TovVectorRadialGradient>();
  // A zero-radius radial gradient is also dropped, so the second path has only the linear fill
  // gradient.
  flat->Radius = 0;
  flat->Points = {{0, 0}, {1, 0}};
  document.SetGradient(std::move(flat), false);
  // The stops with NaN and infinite offsets still appear in the expected item list, at offsets 0
  // and 1 only.
  document.SetGradient(Linear({0, 0}, {24, 0}, {{kNaN, 0xFFFF0000}, {-kInf, 0}, {kInf, 0}}), true);
  document.DrawPath("M1 1");
  document.EndGroup();
  EXPECT_EQ(Write(document),
            Vector24("  <path android:pathData=\"M0 0\" android:fillColor=\"#FFFF0000\" "
                     "android:strokeWidth=\"1\"/>\n"
                     "  <group>\n"
                     "    <path android:pathData=\"M1 1\" android:strokeWidth=\"1\">\n"
                     "      <aapt:attr name=\"android:fillColor\">\n"
                     "        <gradient android:type=\"linear\" android:startX=\"0\" "
                     "android:startY=\"0\" android:endX=\"24\" android:endY=\"0\">\n"
                     "          <item android:offset=\"0\" android:color=\"#00000000\"/>\n"
                     "          <item android:offset=\"0\" android:color=\"#00000000\"/>\n"
                     "          <item android:offset=\"1\" android:color=\"#FFFF0000\"/>\n"
                     "          <item android:offset=\"1\" android:color=\"#00000000\"/>\n"
                     "          <item android:offset=\"1\" android:color=\"#FFFF0000\"/>\n"
                     "        </gradient>\n"
                     "      </aapt:attr>\n"
                     "    </path>\n"
                     "  </group>\n"));
}

// Saving itself (links, pipes, modes, failures) is WriteFileContent's, tested
// with it: here only that the file gets the whole text, each time.
TEST(TsvgExportVectorDrawable, SaveWritesTheWholeTextEachTime) {
  // The process id in the name keeps parallel test processes from sharing the file.
  const fs::path path =
      fs::path(testing::TempDir()) / ("kestrin-writer-" + std::to_string(getpid()) + ".xml");
  // The file is filled with content first. A save that did not replace the whole file would leave
  // a tail, and the comparison below would catch it.
  std::ofstream(path) << "old content that is longer than nothing";
  TovVectorDocument document;
  Init24(document);
  Shape(document, FillBrush("red"), "M0 0");
  // The writer is const, so both SaveToFile and SaveToString must work on a const writer.
  const TsvgExportVectorDrawable writer(document);
  // The second pass checks that saving over a file the writer itself produced still yields exactly
  // the text once more.
  for (int i = 0; i < 2; ++i) {
    writer.SaveToFile(path);
    std::ifstream file(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), writer.SaveToString());
  }
  fs::remove(path);
}

}  // namespace
}  // namespace ovr
