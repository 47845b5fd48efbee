// The path model: commands and their geometry, building, closing, frames,
// fits, copies, change reports and the text form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/canvas_types.h"
#include "tests/graphics/path_print.h"

namespace ovr {
namespace {

using K = TovPathCommandKind;
using C = TovPathCommand;

// Each call of Change adds one report; its TObject* parameter lets it be bound as a notify event
// through TNotifyEvent::Bind.
struct TReportCounter {
  int Reports = 0;
  void Change(TObject*) { ++Reports; }
};

// Every test gets a fresh path whose change handler is this fixture's counter, so Reports starts
// at zero in each test.
class TovPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FPath->SetOnChange(TNotifyEvent::Bind<&TReportCounter::Change>(&FCounter));
  }

  std::vector<C> Commands() const { return {FPath->begin(), FPath->end()}; }

  // FCounter is declared before FPath, so the path is destroyed first and never reports to a
  // counter that is already gone.
  TReportCounter FCounter;
  Owned<TovPath> FPath = Make<TovPath>();
};

TEST_F(TovPathTest, OpenSegmentOnAnEmptyPathStartsWithAMoveToTheOrigin) {
  FPath->LineTo(5, 5);
  EXPECT_EQ(Commands(), (std::vector<C>{C::CreateMoveTo({0, 0}), C::CreateLineTo({5, 5})}));
  // LineTo on an empty path appends a move to (0, 0) and then the line, and each appended command
  // reports once.
  EXPECT_EQ(FCounter.Reports, 2);  // the inserted move reports too

  // The unary plus turns each captureless lambda into a plain function pointer, so both lambdas
  // share one type in the initializer list.
  for (auto add : {+[](TovPath& p) {
                     p.AddCurve({1, 1}, {2, 2}, {3, 3});
                   },
                   +[](TovPath& p) {
                     p.AddQuadraticCurve({1, 1}, {2, 2});
                   }}) {
    Owned<TovPath> path = Make<TovPath>();
    add(*path);
    ASSERT_EQ(path->Count(), 2);
    EXPECT_EQ(path->Commands(0), C::CreateMoveTo({0, 0}));
  }
  // An arc or a close gets no move.
  Owned<TovPath> arc = Make<TovPath>();
  // An arc on an empty path is the path's only command.
  arc->AddArc({0, 0, 10, 10}, 0, 90);
  EXPECT_EQ(arc->Count(), 1);
  EXPECT_EQ(arc->Commands(0).Kind, K::Arc);
}

TEST_F(TovPathTest, RelativeFormsStartFromTheCurrentPoint) {
  FPath->MoveToRel(3, 4);  // on an empty path: from the origin
  // Traced from (3, 4): the relative line goes to (4, 5), +2 in X to (6, 5), -1 in Y to (6, 4);
  // HLineTo(0) keeps Y at 4 and VLineTo(9) keeps X at 0.
  FPath->LineToRel(1, 1).HLineToRel(2).VLineToRel(-1).HLineTo(0).VLineTo(9);
  // Each point is offset from (0, 9), which gives (1, 9), (1, 10) and (0, 10); the quadratic below
  // then starts from (0, 10).
  FPath->AddCurveRel({1, 0}, {1, 1}, {0, 1});
  FPath->AddQuadraticCurveRel({2, 0}, {2, 2});
  EXPECT_EQ(Commands(), (std::vector<C>{
                            C::CreateMoveTo({3, 4}),
                            C::CreateLineTo({4, 5}),
                            C::CreateLineTo({6, 5}),
                            C::CreateLineTo({6, 4}),
                            C::CreateLineTo({0, 4}),
                            C::CreateLineTo({0, 9}),
                            C::CreateCurveTo({1, 9}, {1, 10}, {0, 10}),
                            C::CreateQuadraticCurve({2, 10}, {2, 12}),
                        }));
  EXPECT_EQ(FPath->LastPoint(), (TPointF{2, 12}));
  EXPECT_EQ(FPath->FirstPoint(), (TPointF{3, 4}));
}

TEST_F(TovPathTest, SmoothCurvesMirrorThePreviousControlPoint) {
  FPath->MoveTo(0, 0).AddCurve({1, 2}, {3, 4}, {5, 5});
  // The mirrored control is twice the end minus the previous second control: 2·(5, 5) − (3, 4) =
  // (7, 6).
  FPath->AddSmoothCurve({8, 9}, {10, 10});
  // After a curve: a zero-length line at its end, then the mirrored control.
  EXPECT_EQ(Commands()[2], C::CreateLineTo({5, 5}));
  EXPECT_EQ(Commands()[3], C::CreateCurveTo({7, 6}, {8, 9}, {10, 10}));
  // After a line there is nothing to mirror, so the first control is the current point (20, 20);
  // the relative points are offset from it.
  FPath->LineTo(20, 20).AddSmoothCurveRel({1, 1}, {2, 0});
  // Six commands: move, curve, zero-length line, smooth curve, line, curve.
  EXPECT_EQ(FPath->Count(), 6);  // after a line: no extra line
  EXPECT_EQ(Commands()[5], C::CreateCurveTo({20, 20}, {21, 21}, {22, 20}));

  FPath->Clear();
  // The control (2, 4) is mirrored about (4, 4), which gives (6, 4).
  FPath->MoveTo(0, 0).AddQuadraticCurve({2, 4}, {4, 4}).AddSmoothQuadraticCurve({8, 4});
  // (6, 4) mirrored about (8, 4) gives (10, 4), and the relative end (2, 0) from (8, 4) is also
  // (10, 4).
  FPath->AddSmoothQuadraticCurveRel({2, 0});
  EXPECT_EQ(Commands(),
            (std::vector<C>{C::CreateMoveTo({0, 0}), C::CreateQuadraticCurve({2, 4}, {4, 4}),
                            C::CreateQuadraticCurve({6, 4}, {8, 4}),
                            C::CreateQuadraticCurve({10, 4}, {10, 4})}));
  // After a line the control is the current point (0, 0).
  FPath->LineTo(0, 0).AddSmoothQuadraticCurve({1, 1});
  EXPECT_EQ(FPath->LastCommand(), C::CreateQuadraticCurve({0, 0}, {1, 1}));
}

TEST_F(TovPathTest, CloseReturnsToTheStartOfTheFigure) {
  // Closing an empty path appends nothing and reports nothing.
  FPath->ClosePath();
  EXPECT_TRUE(FPath->IsEmpty());
  EXPECT_EQ(FCounter.Reports, 0);
  FPath->MoveTo(1, 2).LineTo(5, 5).ClosePath();
  EXPECT_EQ(FPath->LastCommand(), C::CreateClosePath({1, 2}));
  EXPECT_EQ(FPath->LastPoint(), (TPointF{1, 2}));
  // A second close returns where the first did: that is the current point.
  FPath->ClosePath();
  EXPECT_EQ(FPath->LastCommand(), C::CreateClosePath({1, 2}));
  // So does a close after lines drawn on from a close.
  FPath->LineTo(9, 9).ClosePath();
  EXPECT_EQ(FPath->LastCommand(), C::CreateClosePath({1, 2}));
  // Without any move (a path of arcs) the figure starts at the origin.
  Owned<TovPath> arcs = Make<TovPath>();
  arcs->AddArc({0, 0, 10, 10}, 0, 90).ClosePath();
  EXPECT_EQ(arcs->LastCommand(), C::CreateClosePath({0, 0}));
}

TEST(TovPathCommand, ArcGeometryIsOnItsEllipseInWholeNumbers) {
  // The ellipse has centre (5, 5) and radius 5. Angle 0 lies at (10, 5) and angle 90 at (5, 0);
  // FirstPoint ignores the point it is given.
  const C arc = C::CreateArc({0, 0, 10, 10}, 0, 90);
  EXPECT_EQ(arc.FirstPoint({7, 7}), (TPointF{10, 5}));
  EXPECT_EQ(arc.LastPoint(), (TPointF{5, 0}));  // positive angles turn towards -Y
  EXPECT_EQ(arc.BoundsRect({}), (TRectF{5, 0, 10, 5}));
  // The centre's 2.5 rounds half to even.
  EXPECT_EQ(C::CreateArc({0, 0, 5, 5}, 0, 0).LastPoint(), (TPointF{5, 2}));
  EXPECT_EQ(C::CreateArc({1, 1, 6, 6}, 0, 0).LastPoint(), (TPointF{6, 4}));
}

TEST(TovPathCommand, BoundsHoldTheStartAndEveryPointOfTheKind) {
  // A move draws nothing, so its bounds are empty whatever the start.
  EXPECT_EQ(C::CreateMoveTo({10, 10}).BoundsRect({3, 3}), (TRectF{}));
  EXPECT_EQ(C::CreateLineTo({1, 8}).BoundsRect({4, 2}), (TRectF{1, 2, 4, 8}));
  EXPECT_EQ(C::CreateClosePath({1, 8}).BoundsRect({4, 2}), (TRectF{1, 2, 4, 8}));
  // The bounds hold the control points as well as the start and end, which is why they reach -1
  // and -2.
  EXPECT_EQ(C::CreateCurveTo({-1, 5}, {9, -2}, {3, 3}).BoundsRect({0, 0}), (TRectF{-1, -2, 9, 5}));
  EXPECT_EQ(C::CreateQuadraticCurve({-1, 5}, {3, 3}).BoundsRect({0, 0}), (TRectF{-1, 0, 3, 5}));
}

TEST(TovPathCommand, MovesAndScalesOnlyItsOwnPoints) {
  C line = C::CreateLineTo({1, 2});
  line.Translate({10, 20});
  EXPECT_EQ(line, C::CreateLineTo({11, 22}));
  C curve = C::CreateCurveTo({1, 1}, {2, 2}, {3, 3});
  curve.Scale({2, -1});
  EXPECT_EQ(curve, C::CreateCurveTo({2, -1}, {4, -2}, {6, -3}));
  C arc = C::CreateArc({0, 0, 10, 10}, 30, 60);
  // The rectangle (0, 0, 10, 10) is moved to (1, 2, 11, 12) and then scaled to (2, 4, 22, 24); the
  // angles stay the same.
  arc.Translate({1, 2});
  arc.Scale({2, 2});
  EXPECT_EQ(arc, C::CreateArc({2, 4, 22, 24}, 30, 60));
}

TEST_F(TovPathTest, FrameHoldsEveryCommandsBoundsAndTheOriginOfAMove) {
  EXPECT_EQ(FPath->CalculateFrame(), (TRectF{}));
  FPath->MoveTo(10, 10).LineTo(20, 20);
  // The line's bounds (10, 10, 20, 20) are united with the move's empty rectangle at the origin,
  // which gives (0, 0, 20, 20).
  EXPECT_EQ(FPath->CalculateFrame(), (TRectF{0, 0, 20, 20}));
  Owned<TovPath> arc = Make<TovPath>();
  arc->AddArc({0, 0, 10, 10}, 0, 90);
  EXPECT_EQ(arc->CalculateFrame(), (TRectF{5, 0, 10, 5}));
}

TEST_F(TovPathTest, FitMapsTheFrameOntoTheBoundsWithoutReporting) {
  FPath->MoveTo(0, 0).LineTo(10, 10);
  FCounter.Reports = 0;
  // The frame (0, 0, 10, 10) is scaled by 10 onto the bounds.
  FPath->FitInto({0, 0, 100, 100});
  EXPECT_EQ(Commands(), (std::vector<C>{C::CreateMoveTo({0, 0}), C::CreateLineTo({100, 100})}));
  FPath->Clear();
  FPath->MoveTo(0, 0).LineTo(10, 10);
  FCounter.Reports = 0;
  // The frame is scaled by 10 and then shifted by 50.
  FPath->FitInto({50, 50, 150, 150});
  EXPECT_EQ(Commands(), (std::vector<C>{C::CreateMoveTo({50, 50}), C::CreateLineTo({150, 150})}));
  FPath->Translate({-50, 1});
  EXPECT_EQ(Commands(), (std::vector<C>{C::CreateMoveTo({0, 51}), C::CreateLineTo({100, 151})}));
  // Neither FitInto nor Translate reported, since the counter was reset before them.
  EXPECT_EQ(FCounter.Reports, 0);
}

TEST_F(TovPathTest, FitOfAFrameWithoutHeightStretchesOnlyTheWidth) {
  FPath->LineTo(10, 0);  // frame (0, 0, 10, 0)
  // X is stretched 0→0 and 10→100; the zero height is not stretched, and Y moves to the top of the
  // bounds, 20.
  FPath->FitInto({0, 20, 100, 40});
  EXPECT_EQ(Commands(), (std::vector<C>{C::CreateMoveTo({0, 20}), C::CreateLineTo({100, 20})}));
  Owned<TovPath> dot = Make<TovPath>();
  dot->MoveTo(0, 0);  // no extent at all
  // A path with no extent is placed at the top-left corner of the bounds, (5, 6).
  dot->FitInto({5, 6, 7, 8});
  EXPECT_EQ(dot->Commands(0), C::CreateMoveTo({5, 6}));
}

TEST_F(TovPathTest, EveryAppendedCommandReportsAndBatchesReportOnce) {
  FPath->MoveTo(0, 0).LineTo(1, 1).AddArc({0, 0, 1, 1}, 0, 45);
  EXPECT_EQ(FCounter.Reports, 3);
  Owned<TovPath> other = Make<TovPath>();
  other->MoveTo(5, 5).LineTo(6, 6);
  // Both commands of the other path are appended with one report in total.
  FPath->AddPath(*other);
  EXPECT_EQ(FCounter.Reports, 4);
  EXPECT_EQ(FPath->Count(), 5);
  // Adding the path to itself doubles it once, from 5 to 10 commands, with one report.
  FPath->AddPath(*FPath);  // itself: doubled once
  EXPECT_EQ(FPath->Count(), 10);
  EXPECT_EQ(FCounter.Reports, 5);
  FPath->Clear();
  EXPECT_EQ(FCounter.Reports, 6);
}

TEST_F(TovPathTest, CopyReplacesTheCommandsWithOneReport) {
  FPath->MoveTo(9, 9);
  Owned<TovPath> source = Make<TovPath>();
  source->AddArc({0, 0, 2, 2}, 0, 10).LineTo(1, 1);  // copied as they are: no move added
  FCounter.Reports = 0;
  // Assign replaces the commands as they are, with one report.
  FPath->Assign(source.get());
  EXPECT_EQ(Commands(), std::vector<C>(source->begin(), source->end()));
  EXPECT_EQ(FCounter.Reports, 1);
  FPath->Assign(FPath.get());
  EXPECT_EQ(FPath->Count(), 2);
  Owned<TovSingleSize> size = Make<TovSingleSize>();
  // Assign between a path and a size raises EConvertError in either direction.
  EXPECT_THROW(size->Assign(FPath.get()), EConvertError);
  EXPECT_THROW(FPath->Assign(size.get()), EConvertError);
}

TEST_F(TovPathTest, EmptyPathAnswersWithAMoveToTheOrigin) {
  EXPECT_EQ(FPath->FirstCommand(), C::CreateMoveTo({0, 0}));
  EXPECT_EQ(FPath->LastCommand(), C::CreateMoveTo({0, 0}));
  EXPECT_EQ(FPath->LastPoint(), (TPointF{0, 0}));
  try {
    FPath->MoveTo(1, 1);
    // Count() is one past the last index, so the error names index 1.
    FPath->Commands(FPath->Count());
    FAIL() << "nothing raised";
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (1)");
  }
}

TEST_F(TovPathTest, TextNamesAKindOnlyWhenItChanges) {
  FPath->MoveTo(0, 0).LineTo(10, 0).LineTo(10, 10).ClosePath();
  // Each point is written with two decimals as "X, Y"; L is written once for the two lines, since
  // a letter appears only when the kind changes.
  EXPECT_EQ(FPath->ToString(), "M0.00, 0.00 L10.00, 0.00 10.00, 10.00 Z ");
  FPath->Clear();
  FPath->MoveTo(1, 2).AddCurve({1, 1}, {2, 2}, {3, 3}).AddCurve({4, 4}, {5, 5}, {6.125f, -6});
  // Neither arc writes any numbers: the first writes only "A" and the second, being the same kind,
  // writes nothing; 6.125 comes out as 6.13 and 0.375 as 0.38.
  FPath->AddQuadraticCurve({7, 7}, {8, 8}).AddArc({0, 0, 1, 1}, 0, 1).AddArc({0, 0, 1, 1}, 1, 1);
  FPath->LineTo(0.375f, 0);
  EXPECT_EQ(FPath->ToString(),
            "M1.00, 2.00 C1.00, 1.00 2.00, 2.00 3.00, 3.00 4.00, 4.00 5.00, 5.00 6.13, -6.00 "
            "Q7.00, 7.00 8.00, 8.00 AL0.38, 0.00 ");
}

// The owner frees the path on the first report of a move that a line brought.
struct TFreeingOwner {
  // Path is the only owner, so the reset in Changed frees the path while it is still inside its
  // own report.
  Owned<TovPath> Path;
  int Reports = 0;
  void Changed(TObject*) {
    ++Reports;
    Path.reset();
  }
};

TEST(TovPath, HandlerMayFreeThePathWhileItAppends) {
  TFreeingOwner owner;
  owner.Path = Make<TovPath>(nullptr, TNotifyEvent::Bind<&TFreeingOwner::Changed>(&owner));
  // The report of the inserted move frees the path, and the line that follows gives no second
  // report.
  owner.Path->LineTo(1, 1);
  EXPECT_EQ(owner.Reports, 1);
  owner.Path = Make<TovPath>(nullptr, TNotifyEvent::Bind<&TFreeingOwner::Changed>(&owner));
  owner.Reports = 0;
  // The report of the arc's first curve frees the path, and the second curve gives no report.
  owner.Path->AddEllipticalArc({10, 10}, 0, false, true, {20, 0});  // the first of two curves
  EXPECT_EQ(owner.Reports, 1);
}

}  // namespace
}  // namespace ovr
