// The bitmap writer of vector documents, played onto the fake bitmap
// service's recording canvas: sizing, colours and opacities, groups, paint
// order, gradients, failures, and one converted icon end to end.
#include "graphics/writer_bitmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/fake_services.h"
#include "tests/support/graphics/fake_bitmap_service.h"
#include "tests/support/raised.h"
#include "vectorimage/reader_svg.h"

namespace ovr {
namespace {

using test::RaisedMessage;
using Lines = std::vector<std::string>;
using W = TovVectorWriterBitmap;

// Infinity of both signs for the size cases, which BitmapSize caps at the maximum side or turns
// into an empty side.
constexpr float kInf = std::numeric_limits<float>::infinity();

// A brush that sets only the fill colour and, when one is given, the fill opacity; its other
// fields keep the brush's defaults.
TovVectorBrush FillBrush(std::string color, TovNullable<float> opacity = {}) {
  TovVectorBrush brush;
  brush.FillColor = std::move(color);
  brush.FillOpacity = opacity;
  return brush;
}

// Each test writes FDocument into FTarget and reads back what the fake bitmap service recorded,
// one line per call, with canvas calls prefixed by their bitmap's handle, such as "#1: ".
class TovVectorWriterBitmapTest : public ::testing::Test {
 protected:
  // Screen scale 1 and a viewport equal to the 10 by 10 size give a 10 by 10 bitmap and an
  // identity view, unless a test changes them.
  TovVectorWriterBitmapTest() {
    FScreen->SetScale(1);
    FDocument->Size = {10, 10};
    FDocument->ViewportRect = {0, 0, 10, 10};
  }

  /// Draws the document into `FTarget`.
  void Save() { W::SaveToBitmap(*FDocument, *FTarget); }
  /// What the canvas of the last bitmap the writer made received, without its name.
  Lines Canvas() const {
    // The handle is the text after the last space of the latest creation line: "CreateBitmap(48,
    // 48) = #1" gives the prefix "#1: ". Only lines with that prefix are kept, and the prefix is
    // stripped.
    const Lines made = FBitmaps->CallsStartingWith("CreateBitmap(");
    // If no bitmap was made, there is no canvas to report.
    if (made.empty()) return {};
    const std::string prefix = made.back().substr(made.back().rfind(' ') + 1) + ": ";
    Lines lines;
    for (const std::string& line : FBitmaps->CallsStartingWith(prefix))
      lines.push_back(line.substr(prefix.size()));
    return lines;
  }
  /// For each path drawn, "fill <paint>" or "stroke <paint, thickness>" with
  /// the paint the canvas held then.
  Lines Painted() const {
    // Replays the canvas lines and keeps the paint set last: "Stroke(Solid #FF0000FF, 3)" followed
    // by "DrawPath(...)" gives "stroke Solid #FF0000FF, 3". A path drawn before any paint line
    // pairs with an empty paint.
    Lines painted;
    std::string fill, stroke;
    for (const std::string& line : Canvas()) {
      // Drops the call name of `prefix` characters and the closing bracket: inner(5) on
      // "Fill(Solid #FF000000)" gives "Solid #FF000000".
      const auto inner = [&](size_t prefix) {
        return line.substr(prefix, line.size() - prefix - 1);
      };
      if (line.starts_with("Fill(")) fill = inner(5);
      if (line.starts_with("Stroke(")) stroke = inner(7);
      if (line.starts_with("FillPath(")) painted.push_back("fill " + fill);
      if (line.starts_with("DrawPath(")) painted.push_back("stroke " + stroke);
    }
    return painted;
  }

  // The screen service the writer takes the scale from; tests change its scale, and one test
  // unregisters it.
  fakes::TRegisteredService<fakes::TFakeScreenService> FScreen;
  // Records each bitmap service call as a line in Calls, which tests clear so that they look at
  // one save alone.
  fakes::TBitmapServiceScope FBitmaps;
  Owned<TovVectorDocument> FDocument = Make<TovVectorDocument>();
  Owned<TovBitmap> FTarget = Make<TovBitmap>();
};

// BitmapSize multiplies each side by the scale, truncates and caps at the maximum. So 3 * 1.5 =
// 4.5 gives 4, 0.5 * 1.5 = 0.75 gives 0, and 3e9 and 1e30 cap at 2048 and 4096. NaN in a side or
// in the scale gives 0.
TEST(TovVectorWriterBitmapSizeTest, SidesAreTruncatedCappedAndNeverNegative) {
  const TSize max{4096, 2048};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    TSizeF Size;
    float Scale;
    TSize Expected;
  } cases[] = {
      {{24, 24}, 2, {48, 48}},          {{10.9f, 10.9f}, 1, {10, 10}},
      {{0.5f, 3}, 1.5f, {0, 4}},      // 0.75 truncates to an empty side
      {{-5, 10}, 1, {0, 10}},         // a negative side is empty
      {{nan, 10}, 1, {0, 10}},        // NaN gives 0
      {{10, 10}, nan, {0, 0}},        //
      {{kInf, -kInf}, 1, {4096, 0}},  // infinities are capped or empty
      {{1e30f, 3e9f}, 1, {4096, 2048}}, {{5000, 10}, 1, {4096, 10}},
  };
  for (const auto& c : cases) EXPECT_EQ(W::BitmapSize(c.Size, c.Scale, max), c.Expected);
  // A negative maximum side caps that side at 0, while the other side, 100 * 1 = 100, is capped at
  // its maximum of 50.
  EXPECT_EQ(W::BitmapSize({100, 100}, 1, {-1, 50}), (TSize{0, 50}));
}

// The bitmap is the document size times the screen scale, 24 * 2 = 48. The canvas matrix maps the
// 48 unit viewport onto the 24 unit size, 24 / 48 = 0.5, so the scale sits on the bitmap and not
// in the matrix.
TEST_F(TovVectorWriterBitmapTest, BitmapHasTheScreensScaleAndTheViewMatrix) {
  FScreen->SetScale(2);
  FDocument->Size = {24, 24};
  FDocument->ViewportRect = {0, 0, 48, 48};
  Save();
  EXPECT_EQ(FTarget->Size(), (TSize{48, 48}));
  EXPECT_EQ(FTarget->Scale(), 2.0f);
  EXPECT_EQ(FBitmaps->CallsStartingWith("Create")[0], "CreateBitmap(48, 48) = #1");
  EXPECT_EQ(FBitmaps->CallsStartingWith("#1: Matrix"), Lines{"#1: Matrix(0.5, 0, 0, 0.5, 0, 0)"});
  // The copy draws at the scale too.
  EXPECT_EQ(fakes::FakeHandle(*FTarget)->Scale, 2.0f);

  // A viewport point maps to ((x - left) * W / width, (y - top) * H / height).
  const TMatrix view = W::ViewMatrix({24, 12}, {10, 20, 58, 44});
  // The viewport here is 48 wide and 24 high, so (58, 44) maps to ((58 - 10) * 24 / 48, (44 - 20)
  // * 12 / 24) = (24, 12).
  EXPECT_EQ(view.Map({10, 20}), (TPointF{0, 0}));
  EXPECT_EQ(view.Map({58, 44}), (TPointF{24, 12}));
}

TEST_F(TovVectorWriterBitmapTest, AnEmptyOrUnmappableDocumentDrawsNothing) {
  // A path is added so that the zero viewport width alone, not an empty document, is what keeps
  // paths off the canvas.
  FDocument->DrawPath("M0 0 L1 1");
  // A viewport without width: the view matrix is not finite.
  FDocument->ViewportRect = {0, 0, 0, 10};
  Save();
  // The canvas gets the same opening and closing calls as the icon test below, but no Matrix line
  // and no path.
  EXPECT_EQ(Canvas(),
            (Lines{"Fill(Solid #FF808080)", "Stroke(Solid #FF808080, 1)", "BeginPaint",
                   "Fill(Solid #FF000000)", "Fill(Solid #FF000000)", "Stroke(Solid #00000000, 1)",
                   "Stroke(Solid #00000000, 1)", "EndPaint", "Free"}));

  // A document too small for one pixel gives an empty bitmap and no canvas.
  FBitmaps->Calls->clear();
  // Half a unit at scale 1 truncates to a width of 0, so no bitmap is created: the maximum size is
  // asked for and the target's earlier copy is freed.
  FDocument->Size = {0.5f, 10};
  FDocument->ViewportRect = {0, 0, 10, 10};
  Save();
  EXPECT_TRUE(FTarget->IsEmpty());
  EXPECT_FALSE(FTarget->IsHandleCreated());
  EXPECT_EQ(*FBitmaps->Calls, (Lines{"GetBitmapMaxSize", "Free(#2)"}));  // the target's old copy
}

// Per these cases, three hex digits are doubled under an opaque alpha (#abc gives FFAABBCC), six
// digits get an opaque alpha, and other lengths are taken as they stand, so #12345 gives
// 0x00012345.
TEST_F(TovVectorWriterBitmapTest, ColoursAreReadFromHashTexts) {
  const struct {
    const char* Text;
    TAlphaColor Expected;
  } cases[] = {
      {"#F00", 0xFFFF0000}, {"#80FF0000", 0x80FF0000}, {"#00FF00", 0xFF00FF00},
      {"#abc", 0xFFAABBCC}, {"#12345", 0x00012345},    {"#0000FF00FF", 0x0000FF00FF},
  };
  for (const auto& c : cases) {
    TAlphaColor color = 0;
    EXPECT_TRUE(W::TryParseColor(c.Text, color)) << c.Text;
    EXPECT_EQ(color, c.Expected) << c.Text;
  }
  // A text without a leading '#' returns false and leaves the output at its preset 7.
  TAlphaColor color = 7;
  for (const char* text : {"none", "url(#g)", "red", ""})
    EXPECT_FALSE(W::TryParseColor(text, color));
  EXPECT_EQ(color, 7u);

  // A leading '#' whose digits do not read as a colour raises EConvertError instead of returning
  // false. The message quotes the text after the doubling and alpha steps, so "# FF" shows as '$FF
  // FFFF', and the nine digits 1FFFFFFFF do not fit.
  const struct {
    const char* Text;
    const char* Message;
  } failures[] = {
      {"#", "'$' is not a valid integer value"},
      {"#GG0000", "'$FFGG0000' is not a valid integer value"},
      {"#1FFFFFFFF", "'$1FFFFFFFF' is not a valid integer value"},
      {"# FF", "'$FF  FFFF' is not a valid integer value"},
  };
  for (const auto& f : failures)
    EXPECT_EQ(RaisedMessage<EConvertError>([&] { W::TryParseColor(f.Text, color); }), f.Message);
}

// Each case draws one path after one brush and checks the fill the canvas held at that path; the
// stroke stays the transparent default of width 1 throughout.
TEST_F(TovVectorWriterBitmapTest, BrushCommandsSetTheColoursWithTheirOpacities) {
  const struct {
    TovVectorBrush Brush;
    const char* Fill;
  } cases[] = {
      {FillBrush("#F00"), "fill Solid #FFFF0000"},
      {FillBrush("#80FF0000"), "fill Solid #80FF0000"},
      {FillBrush("#00FF00"), "fill Solid #FF00FF00"},
      {FillBrush("none"), "fill Solid #FF000000"},           // the starting fill stays
      {FillBrush("#FF0000", 0.5f), "fill Solid #80FF0000"},  // 127.5 rounds to the even 128
      {FillBrush("#FF0000", 2.0f), "fill Solid #FFFF0000"},  // opacities are clamped
      {FillBrush("#FF0000", 0.00011f), "fill Solid #00FF0000"},
  };
  for (const auto& c : cases) {
    // Size and viewport are set again after Clear, so every case draws onto the same 10 by 10
    // view.
    FDocument->Clear();
    FDocument->Size = {10, 10};
    FDocument->ViewportRect = {0, 0, 10, 10};
    FDocument->SetBrush(c.Brush);
    FDocument->DrawPath("M0 0 L1 1");
    // Clearing the record keeps the lines of earlier saves out of Canvas() and Painted().
    FBitmaps->Calls->clear();
    Save();
    EXPECT_EQ(Painted(), (Lines{c.Fill, "stroke Solid #00000000, 1"})) << c.Fill;
  }
}

// A blue stroke of width 3, a red fill, then fill opacity 0: the first path gets a DrawPath but no
// FillPath. Opacity 1 alone brings back the red that was set before it.
TEST_F(TovVectorWriterBitmapTest, OpacityAppliesToColoursSetWithItOrLater) {
  TovVectorBrush stroke;
  stroke.StrokeColor = std::string("#0000FF");
  stroke.StrokeWidth = 3;
  FDocument->SetBrush(stroke);
  FDocument->SetBrush(FillBrush("#FF0000"));
  TovVectorBrush hidden;
  hidden.FillOpacity = 0;
  FDocument->SetBrush(hidden);
  FDocument->DrawPath("M0 0 L1 1");  // stroked only
  TovVectorBrush shown;
  shown.FillOpacity = 1;
  FDocument->SetBrush(shown);
  FDocument->DrawPath("M0 0 L1 1");  // the fill comes back with the colour it had
  Save();
  EXPECT_EQ(Painted(), (Lines{"stroke Solid #FF0000FF, 3", "fill Solid #FFFF0000",
                              "stroke Solid #FF0000FF, 3"}));
}

// Path coordinates reach the canvas with two decimals, as M1.00, 2.00, and the path gets one
// FillPath and one DrawPath.
TEST_F(TovVectorWriterBitmapTest, EachPathIsFilledBeforeItIsStroked) {
  FDocument->DrawPath("M1 2 L3 4");
  Save();
  EXPECT_EQ(FBitmaps->CallsStartingWith("#1: FillPath"),
            Lines{"#1: FillPath(M1.00, 2.00 L3.00, 4.00 )"});
  const Lines canvas = Canvas();
  // Canvas() ends with "EndPaint" and "Free", so the two lines before them are this path's calls,
  // in the order they were made.
  const Lines paths(canvas.end() - 4, canvas.end() - 2);
  EXPECT_EQ(paths,
            (Lines{"FillPath(M1.00, 2.00 L3.00, 4.00 )", "DrawPath(M1.00, 2.00 L3.00, 4.00 )"}));
}

// Inside the group the stroke opacity is 0 and the command's translation (3, 4) applies under the
// view.
TEST_F(TovVectorWriterBitmapTest, GroupsRestoreOpacitiesAndTheMatrix) {
  FDocument->BeginGroup();
  TovVectorBrush noStroke;
  noStroke.StrokeOpacity = 0;
  FDocument->SetBrush(noStroke);
  TovVectorTransform moved;
  moved.Matrix = TMatrix::CreateTranslation(3, 4);
  FDocument->SetTransform(moved);
  FDocument->DrawPath("M0 0");
  FDocument->EndGroup();
  FDocument->DrawPath("M0 0");
  FScreen->SetScale(2);
  FDocument->ViewportRect = {0, 0, 20, 20};  // the view halves
  Save();
  Lines drawn;
  // Only Matrix lines and the two paths' calls are kept. The translation scaled by the view, 3 *
  // 0.5 and 4 * 0.5, gives the offsets 1.5 and 2, and the group's path, with its stroke hidden,
  // gets no DrawPath.
  for (const std::string& line : Canvas())
    if (line.starts_with("Matrix") || line.ends_with("Path(M0.00, 0.00 )")) drawn.push_back(line);
  // The command's transform applies first, then the view; the group's end
  // brings back the view and the stroke.
  EXPECT_EQ(drawn, (Lines{"Matrix(0.5, 0, 0, 0.5, 0, 0)", "Matrix(0.5, 0, 0, 0.5, 1.5, 2)",
                          "FillPath(M0.00, 0.00 )", "Matrix(0.5, 0, 0, 0.5, 0, 0)",
                          "FillPath(M0.00, 0.00 )", "DrawPath(M0.00, 0.00 )"}));
}

// By the reports, a false second argument puts the gradient into the stroke and true puts it into
// the fill. The second linear gradient replaces the first one's stops, and the radial fill leaves
// that stroke in place for the third path.
TEST_F(TovVectorWriterBitmapTest, GradientsReachTheBrushOnceWithTheirStops) {
  auto gradient = [](float offset, TAlphaColor color) {
    Owned<TovVectorLinearGradient> linear = Make<TovVectorLinearGradient>();
    linear->Points = {{0, 0xFF000000}, {offset, color}, {1, 0xFFFFFFFF}};
    return linear;
  };
  FDocument->SetGradient(gradient(0.25f, 0xFFFF0000), false);
  FDocument->DrawPath("M0 0");
  FDocument->SetGradient(gradient(0.75f, 0xFF00FF00), false);  // the brush is a gradient already
  FDocument->DrawPath("M0 0");
  Owned<TovVectorRadialGradient> radial = Make<TovVectorRadialGradient>();
  radial->Points = {{0, 0xFF0000FF}, {1, 0xFFFFFFFF}};
  FDocument->SetGradient(std::move(radial), true);
  FDocument->DrawPath("M0 0");
  Save();
  Lines reports;
  for (const std::string& line : Canvas())
    if (line.find("Gradient") != std::string::npos) reports.push_back(line);
  EXPECT_EQ(reports, (Lines{"Stroke(Gradient Linear [0 #FF000000, 0.25 #FFFF0000, 1 #FFFFFFFF], 1)",
                            "Stroke(Gradient Linear [0 #FF000000, 0.75 #FF00FF00, 1 #FFFFFFFF], 1)",
                            "Fill(Gradient Radial [0 #FF0000FF, 1 #FFFFFFFF])"}));
  EXPECT_EQ(Painted(),
            (Lines{"fill Solid #FF000000",
                   "stroke Gradient Linear [0 #FF000000, 0.25 #FFFF0000, 1 #FFFFFFFF], 1",
                   "fill Solid #FF000000",
                   "stroke Gradient Linear [0 #FF000000, 0.75 #FF00FF00, 1 #FFFFFFFF], 1",
                   "fill Gradient Radial [0 #FF0000FF, 1 #FFFFFFFF]",
                   "stroke Gradient Linear [0 #FF000000, 0.75 #FF00FF00, 1 #FFFFFFFF], 1"}));
}

// The target is sized 3 by 3 first, so its size and handle can be compared after each failed save.
TEST_F(TovVectorWriterBitmapTest, FailuresEndThePaintAndLeaveTheTargetAlone) {
  FTarget->SetSize({3, 3});
  const TovBitmapHandle* handle = FTarget->Handle();
  FBitmaps->Calls->clear();
  const struct {
    const char* Name;
    std::function<void(TovVectorDocument&)> Build;
    std::string Message;
  } cases[] = {
      {"unmatched restore", [](TovVectorDocument& d) { d.EndGroup(); },
       "EListError: Unbalanced stack or queue operation"},
      {"path data", [](TovVectorDocument& d) { d.DrawPath("M0 0 Q"); }, ""},
      {"colour", [](TovVectorDocument& d) { d.SetBrush(FillBrush("#XYZ")); },
       "EConvertError: '$FFXXYYZZ' is not a valid integer value"},
  };
  // The path data case checks no message, only that something is raised; the other two check the
  // class name and the message.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    FDocument->Clear();
    FDocument->Size = {10, 10};
    FDocument->ViewportRect = {0, 0, 10, 10};
    c.Build(*FDocument);
    try {
      Save();
      ADD_FAILURE() << "nothing raised";
    } catch (const Exception& e) {
      if (!c.Message.empty()) {
        EXPECT_EQ(std::string(e.ClassName()) + ": " + e.Message(), c.Message);
      }
    }
    // In each case, whatever was raised, the canvas's last call but one is EndPaint, so the paint
    // that began is ended, and the target keeps its 3 by 3 size and its handle.
    const Lines canvas = Canvas();
    ASSERT_GE(canvas.size(), 2u);
    EXPECT_EQ(canvas[canvas.size() - 2], "EndPaint");
    EXPECT_EQ(FTarget->Size(), (TSize{3, 3}));
    EXPECT_EQ(FTarget->Handle(), handle);
    FBitmaps->Calls->clear();
  }
}

TEST_F(TovVectorWriterBitmapTest, WithoutAScreenNothingIsSized) {
  // Without a screen service, Save raises before any bitmap service call and leaves the target
  // empty.
  TovPlatformServicesManager::UnregisterService<IOVRScreenService>();
  EXPECT_EQ(RaisedMessage<EovPlatformService>([&] { Save(); }),
            "Сервис не поддерживается. id=\"IOVRScreenService\"");
  EXPECT_TRUE(FBitmaps->Calls->empty());
  EXPECT_TRUE(FTarget->IsEmpty());
  // Puts the fixture's screen back as the registered screen service.
  TovPlatformServicesManager::RegisterService<IOVRScreenService>(FScreen.Get());
}

// The reader fills FDocument from the SVG. A width of 24 over a viewBox of 12 gives the canvas
// matrix 2, and scale 2 gives a 48 by 48 bitmap.
TEST_F(TovVectorWriterBitmapTest, AConvertedIconArrivesOnTheCanvas) {
  Owned<TovVectorReaderSVG> reader = Make<TovVectorReaderSVG>(*FDocument);
  reader->LoadFromMemory(
      "<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24' viewBox='0 0 12 12'>"
      "<rect x='1' y='2' width='4' height='3' fill='#F00' stroke='#00F' stroke-width='2'/>"
      "<path d='M6 6 L10 10' fill='none' stroke='#00FF00' stroke-opacity='0.5'/>"
      "</svg>");
  reader.reset();
  FScreen->SetScale(2);
  // The writer draws on bitmap #1, makes #2 from it for the target at the screen's scale, then
  // frees #1 and its canvas. fill='none' arrives as Fill(Solid #00000000), and stroke-opacity 0.5
  // arrives as alpha 80, from 127.5 rounded to the even 128.
  Save();
  // Each element is a group: its paint is set, the path filled and then
  // stroked, and the group's end brings back the paint and the view.
  EXPECT_EQ(*FBitmaps->Calls, (Lines{
                                  "GetBitmapMaxSize",
                                  "CreateBitmap(48, 48) = #1",
                                  "SetScale(#1, 1)",
                                  "SetSize(#1, 48, 48)",
                                  "SetScale(#1, 2)",
                                  "CreateCanvasForBitmap(#1)",
                                  "#1: Fill(Solid #FF808080)",
                                  "#1: Stroke(Solid #FF808080, 1)",
                                  "#1: BeginPaint",
                                  "#1: Fill(Solid #FF000000)",
                                  "#1: Fill(Solid #FF000000)",
                                  "#1: Stroke(Solid #00000000, 1)",
                                  "#1: Stroke(Solid #00000000, 1)",
                                  "#1: Matrix(2, 0, 0, 2, 0, 0)",
                                  "#1: Stroke(Solid #00000000, 2)",
                                  "#1: Stroke(Solid #FF0000FF, 2)",
                                  "#1: Stroke(Solid #FF0000FF, 2)",
                                  "#1: Fill(Solid #FFFF0000)",
                                  "#1: Fill(Solid #FFFF0000)",
                                  "#1: FillPath(M1.00, 2.00 L5.00, 2.00 5.00, 5.00 1.00, 5.00 Z )",
                                  "#1: DrawPath(M1.00, 2.00 L5.00, 2.00 5.00, 5.00 1.00, 5.00 Z )",
                                  "#1: Fill(Solid #FF000000)",
                                  "#1: Stroke(Solid #00000000, 1)",
                                  "#1: Matrix(2, 0, 0, 2, 0, 0)",
                                  "#1: Stroke(Solid #8000FF00, 1)",
                                  "#1: Stroke(Solid #8000FF00, 1)",
                                  "#1: Fill(Solid #00000000)",
                                  "#1: Fill(Solid #00000000)",
                                  "#1: FillPath(M6.00, 6.00 L10.00, 10.00 )",
                                  "#1: DrawPath(M6.00, 6.00 L10.00, 10.00 )",
                                  "#1: Fill(Solid #FF000000)",
                                  "#1: Stroke(Solid #00000000, 1)",
                                  "#1: Matrix(2, 0, 0, 2, 0, 0)",
                                  "#1: EndPaint",
                                  "CreateFromBitmap(#1) = #2",
                                  "SetScale(#2, 2)",
                                  "#1: Free",
                                  "Free(#1)",
                              }));
}

}  // namespace
}  // namespace ovr
