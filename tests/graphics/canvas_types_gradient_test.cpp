// Gradients: the stops in offset order, index failures, copies, and every
// edit reported to the brush that owns the gradient.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "graphics/canvas_types.h"
#include "tests/support/reports.h"

namespace ovr {
namespace {

using test::MessageOf;
using test::TReportCounter;
using TStop = std::pair<float, TAlphaColor>;

constexpr TAlphaColor kWhite = 0xFFFFFFFF, kBlack = 0xFF000000, kRed = 0xFFFF0000,
                      kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

// Takes a snapshot of every stop as (offset, colour) pairs in index order, so whole stop lists can
// be compared.
std::vector<TStop> Stops(const TovGradient& gradient) {
  std::vector<TStop> stops;
  for (int32_t i = 0; i < gradient.Count(); ++i)
    stops.emplace_back(gradient.Offsets(i), gradient.Colors(i));
  return stops;
}

TEST(TovGradient, StartsLinearFromWhiteToBlack) {
  Owned<TovGradient> gradient = Make<TovGradient>();
  EXPECT_EQ(gradient->Style(), TovGradientStyle::Linear);
  EXPECT_EQ(Stops(*gradient), (std::vector<TStop>{{0, kWhite}, {1, kBlack}}));
  EXPECT_EQ(gradient->StartColor(), kWhite);
  EXPECT_EQ(gradient->StopColor(), kBlack);
  EXPECT_EQ(gradient->StartPoint(), (TPointF{0, 0}));
  EXPECT_EQ(gradient->StopPoint(), (TPointF{1, 0}));
}

TEST(TovGradient, EditsKeepTheStopsInOffsetOrder) {
  struct TCase {
    const char* Name;
    void (*Edit)(TovGradient&);
    std::vector<TStop> Expected;
  };
  const TCase cases[] = {
      {"a stop in the middle",
       [](TovGradient& g) { g.AddPoint(0.5f, kRed); },
       {{0, kWhite}, {0.5f, kRed}, {1, kBlack}}},
      {"an offset moved past the end",
       [](TovGradient& g) { g.SetOffsets(0, 2); },
       {{1, kBlack}, {2, kWhite}}},
      {"a stop given a new place",
       [](TovGradient& g) {
         g.AddPoint(0.5f, kRed);
         // Index 0 is still white at offset 0 after the add; moved to 0.7 it is sorted in between
         // red and black.
         g.SetPoint(0, 0.7f, kGreen);
       },
       {{0.5f, kRed}, {0.7f, kGreen}, {1, kBlack}}},
      {"a removed stop", [](TovGradient& g) { g.RemovePoint(1); }, {{0, kWhite}}},
      {"the defaults again",
       [](TovGradient& g) {
         g.Clear();
         g.AddPoint(0.3f, kRed);
         // After Clear and a stop of its own, ResetToDefault brings back the two default stops.
         g.ResetToDefault();
       },
       {{0, kWhite}, {1, kBlack}}},
      // A transparent start stop has the new point's own colour and offset,
      // so none of its setters reported; it still goes to its place.
      {"a transparent stop at 0 added last",
       [](TovGradient& g) {
         g.Clear();
         g.AddPoint(1, kRed);
         // Appended after the stop at 1, this stop is still sorted in front of it.
         g.AddPoint(0, 0);
       },
       {{0, 0}, {1, kRed}}},
  };
  for (const TCase& c : cases) {
    Owned<TovGradient> gradient = Make<TovGradient>();
    c.Edit(*gradient);
    EXPECT_EQ(Stops(*gradient), c.Expected) << c.Name;
  }
  Owned<TovGradient> gradient = Make<TovGradient>();
  gradient->RemovePoint(0);
  // Only black remains after white is removed, and StopColor reads the last stop.
  EXPECT_EQ(gradient->StopColor(), kBlack);
}

TEST(TovGradient, StopsAtOneOffsetKeepTheirOrderThroughLaterEdits) {
  // A hard edge: two stops at 0.5, and one a tolerance away counts as equal.
  Owned<TovGradient> gradient = Make<TovGradient>();
  gradient->Clear();
  // 0.50001 counts as equal to 0.5, so the three middle stops keep the order in which they were
  // added.
  for (const TStop& stop :
       std::vector<TStop>{{0, kWhite}, {0.50001f, kRed}, {0.5f, kGreen}, {0.5f, kBlue}, {1, 0}})
    gradient->AddPoint(stop.first, stop.second);
  const std::vector<TStop> added = Stops(*gradient);
  EXPECT_EQ(added, (std::vector<TStop>{
                       {0, kWhite}, {0.50001f, kRed}, {0.5f, kGreen}, {0.5f, kBlue}, {1, 0}}));
  for (int32_t i = 0; i < gradient->Count(); ++i) {
    // Each stop takes two colour edits that end on its own colour; because the sort keeps equal
    // stops in order, the list comes out unchanged.
    gradient->SetColors(i, gradient->Colors(i) ^ 1);
    gradient->SetColors(i, gradient->Colors(i) ^ 1);
  }
  EXPECT_EQ(Stops(*gradient), added);

  // A NaN offset compares with nothing: it stays where it is, and the sort
  // is still defined for the stops around it.
  gradient->SetOffsets(2, std::numeric_limits<float>::quiet_NaN());
  EXPECT_TRUE(std::isnan(gradient->Offsets(2)));
  // The count stays at 5, and the red stop keeps index 1.
  gradient->SetOffsets(4, 0.25f);
  EXPECT_EQ(gradient->Count(), 5);
  EXPECT_EQ(gradient->Colors(1), kRed);
}

TEST(TovGradient, IndexesOutsideTheStopsFail) {
  Owned<TovGradient> gradient = Make<TovGradient>();
  // The message carries the index it was given.
  EXPECT_EQ(MessageOf<EListError>([&] { (void)gradient->Offsets(2); }),
            "List index out of bounds (2)");
  EXPECT_EQ(MessageOf<EListError>([&] { gradient->SetPoint(-1, 0, 0); }),
            "List index out of bounds (-1)");
  EXPECT_EQ(MessageOf<EListError>([&] { gradient->RemovePoint(5); }),
            "List index out of bounds (5)");
  gradient->Clear();
  // With no stops left, StartColor reads index 0 and StopColor reads Count minus 1, which is -1.
  EXPECT_EQ(MessageOf<EListError>([&] { (void)gradient->StartColor(); }),
            "List index out of bounds (0)");
  EXPECT_EQ(MessageOf<EListError>([&] { (void)gradient->StopColor(); }),
            "List index out of bounds (-1)");
}

TEST(TovGradient, CopiesStyleGeometryAndStops) {
  Owned<TovGradient> source = Make<TovGradient>();
  source->SetStyle(TovGradientStyle::Radial);
  source->SetStartPoint({0.5f, 0.5f});
  source->SetStopPoint({1, 1});
  source->AddPoint(0.25f, kRed);
  TReportCounter counter;
  Owned<TovGradient> copy = Make<TovGradient>(nullptr, counter.Event());
  // Style, both points and stops are copied in one batch, giving one report; a second copy changes
  // nothing.
  copy->Assign(source.get());
  EXPECT_EQ(counter.Take(), 1);
  EXPECT_EQ(copy->Style(), TovGradientStyle::Radial);
  EXPECT_EQ(copy->StartPoint(), (TPointF{0.5f, 0.5f}));
  EXPECT_EQ(copy->StopPoint(), (TPointF{1, 1}));
  EXPECT_EQ(Stops(*copy), Stops(*source));
  copy->Assign(source.get());
  EXPECT_EQ(counter.Take(), 0);

  Owned<TovBrush> brush = Make<TovBrush>();
  EXPECT_EQ(MessageOf<EConvertError>([&] { brush->Assign(source.get()); }),
            "Cannot assign a TovGradient to a TovBrush");
}

class TGradientReportsTest : public ::testing::Test {
 protected:
  TReportCounter FCounter;
  Owned<TovBrush> FBrush = Make<TovBrush>(nullptr, FCounter.Event());
  // This refers to the gradient the brush owns, so FBrush must be declared before it, since
  // members initialise in declaration order.
  TovGradient& FGradient = *FBrush->Gradient();
};

TEST_F(TGradientReportsTest, EveryEditOfTheGradientReachesItsBrushOnce) {
  struct TCase {
    const char* Name;
    void (*Edit)(TovGradient&);
    int Reports;
  };
  const TCase cases[] = {
      {"style", [](TovGradient& g) { g.SetStyle(TovGradientStyle::Radial); }, 1},
      {"the same style", [](TovGradient& g) { g.SetStyle(TovGradientStyle::Radial); }, 0},
      {"start point",
       [](TovGradient& g) {
         g.SetStartPoint({0.1f, 0});
       },
       1},
      {"stop point",
       [](TovGradient& g) {
         g.SetStopPoint({0, 1});
       },
       1},
      {"the same stop point",
       [](TovGradient& g) {
         g.SetStopPoint({0, 1});
       },
       0},
      {"a new stop", [](TovGradient& g) { g.AddPoint(0.5f, kRed); }, 1},
      {"a stop's offset", [](TovGradient& g) { g.SetOffsets(1, 0.9f); }, 1},
      {"a stop's colour", [](TovGradient& g) { g.SetColors(0, kGreen); }, 1},
      {"the same colour", [](TovGradient& g) { g.SetColors(0, kGreen); }, 0},
      {"a stop given colour and offset", [](TovGradient& g) { g.SetPoint(0, 0.2f, kBlue); }, 1},
      {"a removed stop", [](TovGradient& g) { g.RemovePoint(0); }, 1},
      {"cleared", [](TovGradient& g) { g.Clear(); }, 1},
      {"the defaults again", [](TovGradient& g) { g.ResetToDefault(); }, 1},
  };
  // The cases run in order on one gradient, so each repeat case finds the value the case before it
  // set.
  for (const TCase& c : cases) {
    c.Edit(FGradient);
    EXPECT_EQ(FCounter.Take(), c.Reports) << c.Name;
  }
  // A NaN is a change every time.
  for (int i = 0; i < 2; ++i) {
    // A NaN offset never equals the stored NaN, so it reports every time.
    FGradient.SetOffsets(0, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(FCounter.Take(), 1);
  }
}

TEST_F(TGradientReportsTest, ASecondGradientOnTheSameBrushIsReportedAndCurrent) {
  // As a drawing sets a gradient fill: kind and stops in one batch of the
  // brush, the stops in one batch of the points, in the document's order.
  std::vector<std::vector<TStop>> seen;
  auto paint = [&](const std::vector<TStop>& stops) {
    // The outer batch of the brush gathers the kind change and every edit of the stops into the
    // single report checked below.
    FBrush->BeginUpdate();
    FBrush->SetKind(TovBrushKind::Gradient);
    FGradient.Points()->BeginUpdate();
    FGradient.Clear();
    for (const TStop& stop : stops) FGradient.AddPoint(stop.first, stop.second);
    FGradient.Points()->EndUpdate();
    FBrush->EndUpdate();
    seen.push_back(Stops(FGradient));
  };
  paint({{0, kRed}, {1, kBlue}});
  EXPECT_EQ(FCounter.Take(), 1);
  // The two stops at 0.5 keep their given order, white before black, after the batch.
  paint({{0, kGreen}, {0.5f, kWhite}, {0.5f, kBlack}, {1, kGreen}});
  EXPECT_EQ(FCounter.Take(), 1);
  EXPECT_EQ(seen.back(),
            (std::vector<TStop>{{0, kGreen}, {0.5f, kWhite}, {0.5f, kBlack}, {1, kGreen}}));

  // Inside a batch of the points nothing is sorted: the stops keep the order given.
  FGradient.Points()->BeginUpdate();
  FGradient.AddPoint(0.1f, kRed);
  FGradient.Points()->EndUpdate();
  EXPECT_EQ(FGradient.Offsets(FGradient.Count() - 1), 0.1f);
  EXPECT_EQ(FCounter.Take(), 1);
}

}  // namespace
}  // namespace ovr
