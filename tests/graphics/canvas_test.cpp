// The abstract canvas through a recording canvas: what reaches the
// implementation at construction, the guards of the drawing operations, the
// rounded-rectangle outline, text preparation and measuring, paint nesting
// and saved states.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "graphics/canvas.h"
#include "tests/support/graphics/recording_canvas.h"

namespace ovr {
namespace {

using fakes::TRecordingCanvas;
using Lines = std::vector<std::string>;
using K = TovPathCommandKind;

// Take in the constructor drops the fill and stroke reported at construction, so each test sees
// only its own calls; FBitmap is 30 x 20 for drawing tests.
class TovCanvasTest : public ::testing::Test {
 protected:
  TovCanvasTest() { FCanvas->Take(); }

  Owned<TRecordingCanvas> FCanvas = Make<TRecordingCanvas>();
  Owned<TovBitmap> FBitmap = Make<TovBitmap>(30, 20);
};

// The default font is set up without a report, and a new canvas has the identity matrix and is not
// painting.
TEST(TovCanvasConstructionTest, ReportsTheFillThenTheStrokeButNotTheFont) {
  Owned<TRecordingCanvas> canvas = Make<TRecordingCanvas>();
  EXPECT_EQ(canvas->Take(), (Lines{"Fill(Solid #FF808080)", "Stroke(Solid #FF808080, 1)"}));
  EXPECT_EQ(canvas->Matrix(), TMatrix::Identity());
  EXPECT_FALSE(canvas->IsInPaintng());
}

// Each change reports the whole brush or font, so one font change shows both family and size.
TEST_F(TovCanvasTest, EveryChangeOfFillStrokeAndFontReachesTheImplementation) {
  FCanvas->Fill().SetKind(TovBrushKind::None);
  FCanvas->Stroke().SetThickness(2);
  FCanvas->Font().SetSize(20);
  FCanvas->Font().SetFamily("Arial");
  EXPECT_EQ(FCanvas->Take(), (Lines{"Fill(None)", "Stroke(Solid #FF808080, 2)",
                                    "Font(Roboto Medium, 20)", "Font(Arial, 20)"}));

  // Assignment copies into the canvas's own objects, one report each.
  Owned<TovStrokeBrush> stroke = Make<TovStrokeBrush>();
  stroke->SetColor(0xFF0000FF);
  stroke->SetThickness(3);
  // The stroke is copied into the canvas's own brush; copying an equal one again reports nothing.
  FCanvas->SetStroke(*stroke);
  EXPECT_NE(&FCanvas->Stroke(), stroke.get());
  EXPECT_EQ(FCanvas->Take(), Lines{"Stroke(Solid #FF0000FF, 3)"});
  FCanvas->SetStroke(*stroke);
  EXPECT_TRUE(FCanvas->Take().empty());

  // The matrix is reported also when it does not change.
  FCanvas->SetMatrix(TMatrix::Identity());
  EXPECT_EQ(FCanvas->Take(), Lines{"Matrix(1, 0, 0, 1, 0, 0)"});
}

// Each case is run with stroke and fill each on and off, and the Strokes flag picks which of the
// two guards it.
TEST_F(TovCanvasTest, OperationsReachTheImplementationOnlyWhenTheyWouldDraw) {
  const TovPoints two = {{0, 0}, {1, 1}};
  const struct {
    const char* Name;
    std::function<void(TovCanvas&)> Call;
    const char* Line;  ///< what reaches the implementation when it draws
    bool Strokes;      ///< guarded by the stroke, else by the fill
  } cases[] = {
      {"DrawPoint", [](TovCanvas& c) { c.DrawPoint(1, 2); }, "DrawPoint(1, 2)", true},
      {"DrawPoints", [&](TovCanvas& c) { c.DrawPoints(two); }, "DrawPoints(2)", true},
      {"DrawLine", [](TovCanvas& c) { c.DrawLine(1, 2, 3, 4); }, "DrawLine(1, 2, 3, 4)", true},
      {"DrawLines", [&](TovCanvas& c) { c.DrawLines(two); }, "DrawLines(2)", true},
      {"DrawRect", [](TovCanvas& c) { c.DrawRect(1, 2, 3, 4); }, "DrawRect(1, 2, 3, 4)", true},
      {"DrawEllipse",
       [](TovCanvas& c) {
         // Centre (5, 5) with radii 2 and 3 gives the rectangle 5 - 2, 5 - 3, 5 + 2, 5 + 3.
         c.DrawEllipse({5, 5}, 2, 3);
       },
       "DrawEllipse(3, 2, 7, 8)", true},
      {"DrawArc",
       [](TovCanvas& c) {
         // A negative x radius gives left 5 - (-2) = 7 and right 3, which is passed on as is.
         c.DrawArc({5, 5}, -2, 3, 10, 90);
       },
       "DrawArc(7, 2, 3, 8, 10, 90)", true},  // not normalised
      {"DrawCircle", [](TovCanvas& c) { c.DrawCircle(1, 2, 3); }, "DrawCircle(1, 2, 3)", true},
      {"DrawPath",
       [](TovCanvas& c) {
         Owned<TovPath> path = Make<TovPath>();
         path->MoveTo(1, 2);
         c.DrawPath(*path);
       },
       "DrawPath(M1.00, 2.00 )", true},
      {"DrawRoundRect", [](TovCanvas& c) { c.DrawRoundRect(0, 0, 2, 2, 0, 0, {}); },
       "DrawPath(M0.00, 0.00 L0.00, 2.00 2.00, 2.00 2.00, 0.00 Z )", true},
      {"FillPolygon", [](TovCanvas& c) { c.FillPolygon({}); }, "FillPolygon(0)", false},
      {"FillRect", [](TovCanvas& c) { c.FillRect(1, 2, 3, 4); }, "FillRect(1, 2, 3, 4)", false},
      {"FillRoundRect", [](TovCanvas& c) { c.FillRoundRect(1, 2, 3, 4, 5, 6); },
       "FillRoundRect(1, 2, 3, 4, 5, 6)", false},
      {"FillRoundRect with corners", [](TovCanvas& c) { c.FillRoundRect(0, 0, 2, 2, 5, 0, {}); },
       "FillPath(M0.00, 0.00 L0.00, 2.00 2.00, 2.00 2.00, 0.00 Z )", false},
      {"FillCircle", [](TovCanvas& c) { c.FillCircle(1, 2, 3); }, "FillCircle(1, 2, 3)", false},
      {"FillEllipse", [](TovCanvas& c) { c.FillEllipse(1, 2, 3, 4); }, "FillEllipse(1, 2, 3, 4)",
       false},
      {"FillPath", [](TovCanvas& c) { c.FillPath(*Make<TovPath>()); }, "FillPath()", false},
      {"FillText",
       [](TovCanvas& c) {
         c.FillText({0, 0, 9, 9}, "a", true, TovHorizontalAlignment::Left,
                    TovVerticalAlignment::Top);
       },
       "FillText(0, 0, 9, 9, \"a\", wrap)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const bool strokeNone : {false, true})
      for (const bool fillNone : {false, true}) {
        FCanvas->Stroke().SetKind(strokeNone ? TovBrushKind::None : TovBrushKind::Solid);
        // Gradient stands in for any kind other than None, so the guard tests only for None.
        FCanvas->Fill().SetKind(fillNone ? TovBrushKind::None : TovBrushKind::Gradient);
        FCanvas->Take();
        c.Call(*FCanvas);
        // A case draws when the brush that guards it is not None.
        const bool draws = c.Strokes ? !strokeNone : !fillNone;
        EXPECT_EQ(FCanvas->Take(), draws ? Lines{c.Line} : Lines{});
      }
  }

  // FillColor ignores the fill.
  FCanvas->Fill().SetKind(TovBrushKind::None);
  FCanvas->Take();
  FCanvas->FillColor(0xFF112233);
  EXPECT_EQ(FCanvas->Take(), Lines{"FillColor(#FF112233)"});
}

// Fewer than two points are dropped for points as well as for lines.
TEST_F(TovCanvasTest, PolylinesNeedTwoPoints) {
  for (const TovPoints& points : {TovPoints{}, TovPoints{{1, 1}}}) {
    FCanvas->DrawLines(points);
    FCanvas->DrawPoints(points);
  }
  EXPECT_TRUE(FCanvas->Take().empty());
}

TEST_F(TovCanvasTest, BitmapsAreDrawnUnlessARectangleIsEmpty) {
  // The source defaults to the whole bitmap, 0, 0, 30, 20, and a zero-width target draws nothing.
  FCanvas->DrawBitmap(*FBitmap, TRectF{5, 0, 5, 10});                     // zero width
  FCanvas->DrawBitmap(*FBitmap, TRect{0, 0, 10, 0}, TRectF{0, 0, 1, 1});  // empty source
  FCanvas->DrawBitmap(*FBitmap, TRectF{0, 0, 10, 10});
  FCanvas->DrawBitmap(*FBitmap, TRect{1, 2, 3, 4}, TRectF{0, 0, 1, 1});
  FBitmap->SetScale(2);
  // At scale 2 the 30 x 20 bitmap is 15 x 10 logical, so it lands on 1, 2, 16, 12.
  FCanvas->DrawBitmap(*FBitmap, 1, 2);
  Owned<TovBitmap> empty = Make<TovBitmap>();
  FCanvas->DrawBitmap(*empty, 1, 2);  // always forwards
  EXPECT_EQ(
      FCanvas->Take(),
      (Lines{"DrawBitmap(0, 0, 30, 20 -> 0, 0, 10, 10)", "DrawBitmap(1, 2, 3, 4 -> 0, 0, 1, 1)",
             "DrawBitmap(0, 0, 30, 20 -> 1, 2, 16, 12)", "DrawBitmap(0, 0, 0, 0 -> 1, 2, 1, 2)"}));

  // Destinations that only touch along an edge draw nothing.
  FCanvas->DrawBitmapWithMask(*FBitmap, {0, 0, 10, 10}, *empty, {10, 0, 20, 10});
  // This mask target only meets the bitmap target along the line y = 10.
  FCanvas->DrawBitmapWithMask(*FBitmap, {0, 0, 10, 10}, *FBitmap, {0, 10, 10, 20});
  FCanvas->DrawBitmapWithMask(*FBitmap, {0, 0, 10, 10}, *empty, {5, 5, 20, 20});  // empty mask
  // The targets overlap from 9 to 10, so this one is drawn, with the whole mask bitmap as its
  // source.
  FCanvas->DrawBitmapWithMask(*FBitmap, {0, 0, 10, 10}, *FBitmap, {9, 9, 20, 20});
  EXPECT_EQ(FCanvas->Take(), Lines{"DrawBitmapWithMask(0, 0, 30, 20 -> 0, 0, 10, 10, "
                                   "0, 0, 30, 20 -> 9, 9, 20, 20)"});
}

TEST(BuildRoundRectPathTest, RoundsOnlyTheNamedCornersWithRadii) {
  const TRectF rect{10, 20, 40, 60};  // 30 x 40
  Owned<TovPath> path = Make<TovPath>();
  // The stale MoveTo must not survive, as the exact string below shows.
  path->MoveTo(99, 99);  // cleared first

  // A zero radius rounds no corner: a plain rectangle down the left side first.
  BuildRoundRectPath(*path, rect, 5, 0, {TovCorner::TopLeft});
  EXPECT_EQ(path->ToString(), "M10.00, 20.00 L10.00, 60.00 40.00, 60.00 40.00, 20.00 Z ");

  // An x radius of 5 and a y radius of 4 give arcs in 10 x 8 boxes: the start is left + 5 = 15,
  // and the bottom-right box runs 30, 52 to 40, 60.
  BuildRoundRectPath(*path, rect, 5, 4, {TovCorner::TopLeft, TovCorner::BottomRight});
  std::vector<K> kinds;
  for (const TovPathCommand& command : *path) kinds.push_back(command.Kind);
  EXPECT_EQ(kinds,
            (std::vector<K>{K::MoveTo, K::Arc, K::LineTo, K::LineTo, K::Arc, K::LineTo, K::Close}));
  EXPECT_EQ(path->Commands(0).MovePoint(), (TPointF{15, 20}));
  EXPECT_EQ(path->Commands(1).ArcRect(), (TRectF{10, 20, 20, 28}));
  EXPECT_EQ(path->Commands(1).ArcStartAngle, 90.0f);
  EXPECT_EQ(path->Commands(1).ArcSweepAngle, 90.0f);
  EXPECT_EQ(path->Commands(2).LinePoint(), (TPointF{10, 60}));
  // The straight bottom edge ends at right - 5 = 35, where the bottom-right arc begins.
  EXPECT_EQ(path->Commands(3).LinePoint(), (TPointF{35, 60}));
  EXPECT_EQ(path->Commands(4).ArcRect(), (TRectF{30, 52, 40, 60}));
  EXPECT_EQ(path->Commands(4).ArcStartAngle, 270.0f);
  EXPECT_EQ(path->Commands(5).LinePoint(), (TPointF{40, 20}));
  // The path closes back at its start point, 15, 20.
  EXPECT_EQ(path->Commands(6).ClosePoint(), (TPointF{15, 20}));

  // Every corner, with radii beyond half the sides, which are not limited.
  BuildRoundRectPath(
      *path, {0, 0, 10, 10}, 8, 8,
      {TovCorner::TopLeft, TovCorner::TopRight, TovCorner::BottomLeft, TovCorner::BottomRight});
  ASSERT_EQ(path->Count(), 9);
  EXPECT_EQ(path->Commands(2).LinePoint(), (TPointF{0, 2}));
  // A radius of 8 on a 10-wide side makes a 16-wide box reaching outside, from 10 - 16 = -6.
  EXPECT_EQ(path->Commands(3).ArcRect(), (TRectF{0, -6, 16, 10}));
  EXPECT_EQ(path->Commands(3).ArcStartAngle, 180.0f);
  EXPECT_EQ(path->Commands(7).ArcRect(), (TRectF{-6, 0, 10, 16}));
  EXPECT_EQ(path->Commands(7).ArcStartAngle, 0.0f);
}

TEST(IsCornerRoundedTest, NeedsTheCornerAndTwoRadiiAboveTheTolerance) {
  const TovCorners top = {TovCorner::TopLeft};
  EXPECT_TRUE(IsCornerRounded(TovCorner::TopLeft, top, 1, 1));
  EXPECT_TRUE(IsCornerRounded(TovCorner::TopLeft, top, -1, 0.00011f));
  EXPECT_FALSE(IsCornerRounded(TovCorner::TopRight, top, 1, 1));
  EXPECT_FALSE(IsCornerRounded(TovCorner::TopLeft, top, 0.0001f, 1));
  EXPECT_FALSE(IsCornerRounded(TovCorner::TopLeft, top, 1, -0.0001f));
}

TEST_F(TovCanvasTest, TextIsPreparedAndMeasuredWithinTheMaximum) {
  // Without wrapping, only each \r\n pair becomes a space, so lone \n and \r stay and \r\r\n ends
  // as \r and a space; with wrapping the text is untouched.
  EXPECT_EQ(TovCanvas::PrepareText("a\r\nb", false), "a b");
  EXPECT_EQ(TovCanvas::PrepareText("a\nb\rc\r\r\n", false), "a\nb\rc\r ");
  EXPECT_EQ(TovCanvas::PrepareText("a\r\nb", true), "a\r\nb");

  FCanvas->FillText({0, 0, 5, 5}, "a\r\nb", false, TovHorizontalAlignment::Center,
                    TovVerticalAlignment::Center);
  EXPECT_EQ(FCanvas->Take(), Lines{"FillText(0, 0, 5, 5, \"a b\", no wrap)"});

  // Empty text measures 0 x 0 without reaching the implementation.
  EXPECT_EQ(FCanvas->MeasureText("", {100, 50}, false), (TSizeF{0, 0}));
  EXPECT_TRUE(FCanvas->Take().empty());
  FCanvas->Fill().SetKind(TovBrushKind::None);  // measuring needs no fill
  FCanvas->Take();
  FCanvas->MeasuredSize = {120, 30};
  // The measured 120 x 30 is cut to the 100 x 50 maximum, giving 100 x 30, and a None fill does
  // not stop measuring.
  EXPECT_EQ(FCanvas->MeasureText("a\r\nb", {100, 50}, false), (TSizeF{100, 30}));
  EXPECT_EQ(FCanvas->Take(), Lines{"MeasureText(\"a b\", 100, 50, no wrap)"});
}

// Paints nest by count: only the first BeginPaint and the matching last EndPaint reach the
// implementation, and the extra EndPaint is ignored.
TEST_F(TovCanvasTest, OnlyTheOutermostPaintReachesTheImplementation) {
  FCanvas->BeginPaint();
  FCanvas->BeginPaint();
  EXPECT_TRUE(FCanvas->IsInPaintng());
  FCanvas->EndPaint();
  EXPECT_TRUE(FCanvas->IsInPaintng());
  FCanvas->EndPaint();
  FCanvas->EndPaint();
  EXPECT_FALSE(FCanvas->IsInPaintng());
  EXPECT_EQ(FCanvas->Take(), (Lines{"BeginPaint", "EndPaint"}));
}

TEST_F(TovCanvasTest, ASavedStateBringsBackWhatChangedSince) {
  FCanvas->Fill().SetColor(0xFFFF0000);
  const TMatrix shifted = TMatrix::CreateTranslation(5, 6);
  FCanvas->SetMatrix(shifted);
  // The state holds the red fill and the shifted matrix.
  const std::shared_ptr<IOVRCanvasState> state = FCanvas->SaveState();
  FCanvas->Fill().SetColor(0xFF00FF00);
  FCanvas->Fill().SetKind(TovBrushKind::None);
  FCanvas->SetMatrix(TMatrix::Identity());
  FCanvas->Take();

  // Unchanged stroke and font report nothing; the matrix always does.
  FCanvas->RestoreState(state);
  EXPECT_EQ(FCanvas->Fill().Color(), 0xFFFF0000);
  EXPECT_EQ(FCanvas->Matrix(), shifted);
  EXPECT_EQ(FCanvas->Take(), (Lines{"Fill(Solid #FFFF0000)", "Matrix(1, 0, 0, 1, 5, 6)"}));

  // The state is independent of the canvas and can be restored again.
  FCanvas->Stroke().SetThickness(7);
  FCanvas->Take();
  FCanvas->RestoreState(state);
  EXPECT_EQ(FCanvas->Stroke().Thickness(), 1.0f);
  EXPECT_EQ(FCanvas->Take(), (Lines{"Stroke(Solid #FF808080, 1)", "Matrix(1, 0, 0, 1, 5, 6)"}));

  // A state from another canvas applies too.
  Owned<TRecordingCanvas> other = Make<TRecordingCanvas>();
  other->Font().SetSize(30);
  // The font size saved on the other canvas is applied here.
  FCanvas->RestoreState(other->SaveState());
  EXPECT_EQ(FCanvas->Font().Size(), 30.0f);
}

// Runs an action, once, as the fill reaches the implementation.
class TActingCanvas : public TRecordingCanvas {
  OVR_CLASS(TActingCanvas)

 public:
  // Left empty after its one run.
  std::function<void()> OnFill;

 protected:
  void DoFillChanged(TovBrush& fill) override {
    TRecordingCanvas::DoFillChanged(fill);
    // The action is moved into a local before it runs, so it may free the canvas that held it and
    // still finish.
    if (const std::function<void()> action = std::exchange(OnFill, nullptr)) action();
  }
};

// A saved state whose fill step runs implementation code that frees the
// canvas, or lets go of the state: the steps after it are not taken.
TEST(TovCanvasStateTest, ARestoreEndsQuietlyWhenItsFillStepFreesTheCanvasOrTheState) {
  // Either the canvas or the last pointer to the state goes away during the fill step of
  // RestoreState.
  for (const bool freesCanvas : {true, false}) {
    SCOPED_TRACE(freesCanvas ? "the canvas freed" : "the state let go of");
    Owned<TActingCanvas> canvas = Make<TActingCanvas>();
    std::shared_ptr<IOVRCanvasState> state = canvas->SaveState();
    canvas->Fill().SetColor(0xFF00FF00);
    canvas->Stroke().SetThickness(3);
    canvas->Take();
    canvas->OnFill = [&] {
      if (freesCanvas)
        canvas.reset();
      else
        state.reset();
    };
    canvas->RestoreState(state);
    if (freesCanvas) {
      EXPECT_EQ(canvas, nullptr);
    } else {
      EXPECT_EQ(state, nullptr);
      // The fill went back to its saved default, but the stroke step never ran, so the thickness
      // stays 3.
      EXPECT_EQ(canvas->Take(), (Lines{"Fill(Solid #FF808080)"}));
      EXPECT_EQ(canvas->Stroke().Thickness(), 3.0f);
    }
  }
}

TEST_F(TovCanvasTest, StatesThatNoCanvasSavedAreIgnored) {
  class TForeignState : public TInterfacedObject<IOVRCanvasState> {};
  // A state of another class and a null state both leave the canvas unchanged and unreported.
  FCanvas->RestoreState(std::make_shared<TForeignState>());
  FCanvas->RestoreState(nullptr);
  EXPECT_TRUE(FCanvas->Take().empty());
}

TEST_F(TovCanvasTest, PhysicalSizeRoundsHalvesToEven) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    TSizeF Size;
    float Scale;
    int32_t Width, Height;
  } cases[] = {
      {{2.5f, 3.5f}, 1, 2, 4},
      {{100, 50}, 1.5f, 150, 75},
      {{NAN, -inf}, 1, 0, INT32_MIN},
      {{1e30f, 10}, 1e10f, INT32_MAX, INT32_MAX},
  };
  for (const auto& c : cases) {
    // The recording canvas lets a test set its logical size and scale directly.
    FCanvas->LogicalSize = c.Size;
    FCanvas->Scale = c.Scale;
    EXPECT_EQ(FCanvas->PhysicalWidth(), c.Width);
    EXPECT_EQ(FCanvas->PhysicalHeight(), c.Height);
  }
}

}  // namespace
}  // namespace ovr
