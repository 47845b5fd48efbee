// Brushes and stroke brushes: defaults, report counts, dash presets, stored
// rules, copies (a stroke into a plain fill included) and the colour that
// follows a named colour asset through theme and name changes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "assets/assets_color.h"
#include "graphics/canvas_types.h"
#include "tests/assets/assets_fixture.h"
#include "tests/support/reports.h"

namespace ovr {
namespace {

using test::MessageOf;
using test::TReportCounter;

constexpr TAlphaColor kGrey = 0xFF808080, kGreen = 0xFF00FF00, kRed = 0xFFFF0000,
                      kBlue = 0xFF0000FF;

class TovBrushTest : public test::AssetsTest {
 protected:
  // Hands the new asset to the current manager and casts the pointer it returns back to the colour
  // type; the manager owns the asset from here on.
  TovAssetColor* AddColor(const TovAssetName& name, TAlphaColor color) {
    Owned<TovAssetColor> asset = Make<TovAssetColor>(name);
    asset->SetColor(color);
    return static_cast<TovAssetColor*>(TovAssetsManager::GetCurrent()->Add(std::move(asset)));
  }

  TReportCounter FCounter;
  // FBrush and FStroke send their reports to the same FCounter, so a Take counts the reports of
  // both brushes together.
  Owned<TovBrush> FBrush = Make<TovBrush>(nullptr, FCounter.Event());
  Owned<TovStrokeBrush> FStroke = Make<TovStrokeBrush>(nullptr, FCounter.Event());
};

// A brush built without a colour has grey as its colour but 0 as its default colour, so its colour
// is stored; the green brush's colour equals its default, so nothing of it is stored.
TEST_F(TovBrushTest, DefaultsDecideWhatIsWrittenOut) {
  EXPECT_EQ(FBrush->Kind(), TovBrushKind::Solid);
  EXPECT_EQ(FBrush->Color(), kGrey);
  EXPECT_EQ(FBrush->DefaultColor(), 0u);
  EXPECT_EQ(FBrush->ColorLink()->Color(), kGrey);
  EXPECT_FALSE(FBrush->AreDefaultValues());
  EXPECT_TRUE(FBrush->IsColorStored());

  Owned<TovBrush> green = Make<TovBrush>(nullptr, kGreen, TNotifyEvent());
  EXPECT_EQ(green->Color(), kGreen);
  EXPECT_EQ(green->DefaultColor(), kGreen);
  EXPECT_TRUE(green->AreDefaultValues());
  EXPECT_FALSE(green->IsColorStored());
  EXPECT_FALSE(green->IsKindStored());
  EXPECT_FALSE(green->IsGradientStored());
  green->SetKind(TovBrushKind::Gradient);
  green->SetColor(kRed);
  EXPECT_TRUE(green->IsKindStored());
  EXPECT_TRUE(green->IsGradientStored());
  EXPECT_FALSE(green->IsColorStored());  // a gradient brush's colour is not written

  EXPECT_EQ(FStroke->Thickness(), 1.0f);
  EXPECT_EQ(FStroke->Join(), TovStrokeJoin::Miter);
  EXPECT_EQ(FStroke->Cap(), TovStrokeCap::Flat);
  EXPECT_EQ(FStroke->Dash(), TovStrokeDash::Solid);
  EXPECT_TRUE(FStroke->DashArray().empty());
  // Setting the colour to the default colour of 0 leaves every value at its default, which the
  // loop below relies on as its starting point.
  FStroke->SetColor(0);
  EXPECT_TRUE(FStroke->AreDefaultValues());
  // The unary plus turns each captureless lambda into a plain function pointer, so the initializer
  // list has a single element type.
  for (auto change : {+[](TovStrokeBrush& s) { s.SetThickness(2); },
                      +[](TovStrokeBrush& s) { s.SetCap(TovStrokeCap::Round); },
                      +[](TovStrokeBrush& s) { s.SetJoin(TovStrokeJoin::Bevel); },
                      +[](TovStrokeBrush& s) { s.SetDash(TovStrokeDash::Dot); },
                      +[](TovStrokeBrush& s) { s.SetColorName("Accent"); }}) {
    // Each round starts from a new stroke whose colour is already its default, so only the one
    // change under test can make AreDefaultValues false.
    Owned<TovStrokeBrush> stroke = Make<TovStrokeBrush>(nullptr, 0, TNotifyEvent());
    change(*stroke);
    EXPECT_FALSE(stroke->AreDefaultValues());
  }
}

// Every case edits the same FStroke in order, so each one starts where the previous one left off;
// for example, "the same kind" gives 0 only because "kind" has just set Gradient.
TEST_F(TovBrushTest, SettersReportRealChangesOnly) {
  struct TCase {
    const char* Name;
    void (*Edit)(TovStrokeBrush&);
    int Reports;
  };
  // A colour reports through the colour link and for the brush itself.
  const TCase cases[] = {
      {"the same colour", [](TovStrokeBrush& s) { s.SetColor(kGrey); }, 0},
      {"another colour", [](TovStrokeBrush& s) { s.SetColor(kRed); }, 2},
      {"another colour in a batch",
       [](TovStrokeBrush& s) {
         // Outside a batch a new colour reports twice, but here the colour and kind changes
         // together give a single report at EndUpdate.
         s.BeginUpdate();
         s.SetColor(kBlue);
         s.SetKind(TovBrushKind::None);
         s.EndUpdate();
       },
       1},
      {"kind", [](TovStrokeBrush& s) { s.SetKind(TovBrushKind::Gradient); }, 1},
      {"the same kind", [](TovStrokeBrush& s) { s.SetKind(TovBrushKind::Gradient); }, 0},
      {"a colour name", [](TovStrokeBrush& s) { s.SetColorName("Accent"); }, 1},
      {"the same colour name", [](TovStrokeBrush& s) { s.SetColorName("Accent"); }, 0},
      {"the same thickness", [](TovStrokeBrush& s) { s.SetThickness(1); }, 0},
      {"a negative thickness", [](TovStrokeBrush& s) { s.SetThickness(-2); }, 1},
      {"another negative thickness", [](TovStrokeBrush& s) { s.SetThickness(-5); }, 0},
      {"join", [](TovStrokeBrush& s) { s.SetJoin(TovStrokeJoin::Round); }, 1},
      {"cap", [](TovStrokeBrush& s) { s.SetCap(TovStrokeCap::Butt); }, 1},
      {"dash", [](TovStrokeBrush& s) { s.SetDash(TovStrokeDash::DashDot); }, 1},
      {"the same dash", [](TovStrokeBrush& s) { s.SetDash(TovStrokeDash::DashDot); }, 0},
  };
  // Take yields the reports counted since the previous Take, so each case sees only its own edit.
  for (const TCase& c : cases) {
    c.Edit(*FStroke);
    EXPECT_EQ(FCounter.Take(), c.Reports) << c.Name;
  }
  // -2 changed the thickness from 1 to 0 and reported once; -5 was clamped to the 0 already there,
  // so it did not report.
  EXPECT_EQ(FStroke->Thickness(), 0.0f);

  // A NaN thickness is stored as it is, is written out, and is a change every time.
  for (int i = 0; i < 2; ++i) {
    // A NaN never equals the stored NaN, so the check for an unchanged value never skips it.
    FStroke->SetThickness(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(FCounter.Take(), 1);
  }
  EXPECT_TRUE(std::isnan(FStroke->Thickness()));
  EXPECT_TRUE(FStroke->IsThicknessStored());
}

TEST_F(TovBrushTest, EachDashStyleTakesItsPresetPattern) {
  const std::pair<TovStrokeDash, std::vector<float>> presets[] = {
      {TovStrokeDash::Dash, {3, 1}},
      {TovStrokeDash::Dot, {1, 1}},
      {TovStrokeDash::DashDot, {3, 1, 1, 1}},
      {TovStrokeDash::DashDotDot, {3, 1, 1, 1, 1, 1}},
      {TovStrokeDash::Solid, {}},
  };
  // Solid is set last, which brings the dash back to its default before the stored checks.
  for (const auto& [dash, pattern] : presets) {
    FStroke->SetDash(dash);
    EXPECT_EQ(FStroke->DashArray(), pattern) << static_cast<int>(dash);
    EXPECT_EQ(FStroke->DashOffset(), 0.0f);
  }
  EXPECT_FALSE(FStroke->IsDashStored());
  // The dash stays Solid, but once the default is Dot the two differ, and only that makes the dash
  // stored.
  FStroke->SetDefaultDash(TovStrokeDash::Dot);
  EXPECT_TRUE(FStroke->IsDashStored());
}

TEST_F(TovBrushTest, AStrokeCopiesIntoAStrokeAsOneReport) {
  Owned<TovStrokeBrush> source = Make<TovStrokeBrush>();
  source->SetColor(kRed);
  source->SetThickness(3);
  source->SetJoin(TovStrokeJoin::Round);
  source->SetCap(TovStrokeCap::Butt);
  source->SetDash(TovStrokeDash::Dash);
  source->SetDefaultDash(TovStrokeDash::Dot);
  source->SetKind(TovBrushKind::Gradient);
  // The two stops a new gradient starts with plus this one give the count of 3 checked after the
  // copy.
  source->Gradient()->AddPoint(0.5f, kBlue);
  source->SetColorName("Accent");

  // Every value is copied within one batch, so the whole copy gives a single report; copying again
  // changes nothing and gives none.
  FStroke->Assign(source.get());
  EXPECT_EQ(FCounter.Take(), 1);
  EXPECT_EQ(FStroke->Color(), kRed);
  EXPECT_EQ(FStroke->ColorName(), "Accent");
  EXPECT_EQ(FStroke->Thickness(), 3.0f);
  EXPECT_EQ(FStroke->Join(), TovStrokeJoin::Round);
  EXPECT_EQ(FStroke->Cap(), TovStrokeCap::Butt);
  // The array is the Dash preset, while DefaultDash is copied on its own as Dot.
  EXPECT_EQ(FStroke->DashArray(), (std::vector<float>{3, 1}));
  EXPECT_EQ(FStroke->DefaultDash(), TovStrokeDash::Dot);
  EXPECT_EQ(FStroke->Kind(), TovBrushKind::Gradient);
  EXPECT_EQ(FStroke->Gradient()->Count(), 3);
  FStroke->Assign(source.get());
  EXPECT_EQ(FCounter.Take(), 0);
}

TEST_F(TovBrushTest, AStrokeCopiedIntoAPlainBrushGivesItsPaint) {
  FStroke->SetColor(kRed);
  FStroke->SetThickness(4);
  // Only the paint goes into the plain brush; the thickness of 4 has nowhere to go.
  FBrush->Assign(FStroke.get());
  EXPECT_EQ(FBrush->Color(), kRed);
  EXPECT_EQ(FBrush->Kind(), TovBrushKind::Solid);

  FStroke->SetKind(TovBrushKind::Gradient);
  // This recolours stop 0, which is the stop StartColor reads.
  FStroke->Gradient()->SetPoint(0, 0, kGreen);
  // The stroke edits above reported to the shared counter; discarding them leaves the next count
  // to the Assign alone.
  FCounter.Take();
  FBrush->Assign(FStroke.get());
  EXPECT_EQ(FCounter.Take(), 1);
  EXPECT_EQ(FBrush->Kind(), TovBrushKind::Gradient);
  EXPECT_EQ(FBrush->Gradient()->StartColor(), kGreen);

  // A plain brush into a stroke brush gives the paint and leaves the outline.
  FBrush->SetColor(kBlue);
  FStroke->Assign(FBrush.get());
  EXPECT_EQ(FStroke->Color(), kBlue);
  EXPECT_EQ(FStroke->Thickness(), 4.0f);

  Owned<TovGradient> gradient = Make<TovGradient>();
  // A gradient cannot be assigned from a brush, and the error message names both classes.
  EXPECT_EQ(MessageOf<EConvertError>([&] { gradient->Assign(FStroke.get()); }),
            "Cannot assign a TovStrokeBrush to a TovGradient");
}

// Runs an action, once, from the manager's release event.
class TOnRelease {
 public:
  // Ignores the asset and leaves the decision as it is; exchange clears Action before running it,
  // so the action runs at most once even if the event fires again while it runs.
  void Decide(const TovAsset*, bool&) {
    if (const std::function<void()> action = std::exchange(Action, nullptr)) action();
  }
  TovAssetsManager::TovShouldReleaseFromMemoryEvent Event() {
    return TovAssetsManager::TovShouldReleaseFromMemoryEvent::Bind<&TOnRelease::Decide>(this);
  }

  std::function<void()> Action;
};

// A copy whose brush lets go of colour "A" for the source's "B": the release
// event frees the brush copied into, or the one copied from. The copy ends
// there quietly; what it copied before stays.
TEST_F(TovBrushTest, ACopyEndsQuietlyWhenAReleaseEventFreesEitherBrush) {
  struct TCase {
    const char* What;
    bool Stroke;       ///< a stroke into a stroke, else a plain brush into a plain one
    bool FreesTarget;  ///< else the source goes
  };
  const TCase cases[] = {
      {"a plain brush, freed", false, true},
      {"a plain brush, its source freed", false, false},
      {"a stroke brush, freed", true, true},
      {"a stroke brush, its source freed", true, false},
  };
  // Two real assets make the copy switch the target's link from "A" to "B", which asks the manager
  // to release "A" and so fires the event.
  AddColor("A", kRed);
  AddColor("B", kGreen);
  TovAssetsManager& manager = *TovAssetsManager::GetCurrent();
  TOnRelease release;
  manager.SetOnShouldReleaseFromMemoryEvent(release.Event());
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.What);
    // The stroke variant is converted to Owned<TovBrush> so that both branches of the conditional
    // have one type.
    Owned<TovBrush> target = k.Stroke ? Owned<TovBrush>(Make<TovStrokeBrush>()) : Make<TovBrush>();
    Owned<TovBrush> source = k.Stroke ? Owned<TovBrush>(Make<TovStrokeBrush>()) : Make<TovBrush>();
    target->SetColorName("A");
    source->SetColorName("B");
    source->SetKind(TovBrushKind::Gradient);
    // The lambda captures the two Owned variables by reference, so the reset frees the brush in
    // the middle of Assign.
    release.Action = [&] { (k.FreesTarget ? target : source).reset(); };
    target->Assign(source.get());
    EXPECT_EQ(k.FreesTarget ? target : source, nullptr);
    // The target is left only when the source was freed; the colour name was copied before the
    // release fired, and the kind, which comes after it, was not.
    if (target) {
      EXPECT_EQ(target->ColorName(), "B");
      EXPECT_EQ(target->Kind(), TovBrushKind::Solid) << "a step after the free was taken";
    }
  }
  manager.SetOnShouldReleaseFromMemoryEvent({});
}

TEST_F(TovBrushTest, TheColourFollowsItsAssetAcrossNameAndThemeChanges) {
  // No asset has this name yet, so the link falls back to the brush's own grey.
  FBrush->SetColorName("Theme\\Accent");
  EXPECT_EQ(FCounter.Take(), 1);
  EXPECT_EQ(FBrush->ColorLink()->Color(), kGrey);  // nothing named so: the own colour

  // The asset that now appears under the linked name reports once and takes over the colour in
  // effect, while Color() still gives the own colour.
  TovAssetColor* light = AddColor("Theme\\Accent", kGreen);
  EXPECT_EQ(FCounter.Take(), 1);
  EXPECT_EQ(FBrush->ColorLink()->Color(), kGreen);
  EXPECT_EQ(FBrush->Color(), kGrey);

  light->SetColor(kBlue);
  EXPECT_EQ(FCounter.Take(), 1);
  EXPECT_EQ(FBrush->ColorLink()->Color(), kBlue);

  // The own colour changes, the colour in effect stays the asset's.
  FBrush->SetColor(kRed);
  EXPECT_EQ(FBrush->ColorLink()->Color(), kBlue);

  AddColor("Dark\\Accent", 0xFF111111);
  // Discards whatever adding the unlinked asset reported, so the count below belongs to the prefix
  // change alone.
  FCounter.Take();
  // The prefix is swapped in the linked name, "Theme\Accent" becoming "Dark\Accent", and this
  // gives one report.
  FBrush->ColorLink()->SetDefaultPrefixName("Dark");
  EXPECT_EQ(FBrush->ColorName(), "Dark\\Accent");
  EXPECT_EQ(FBrush->ColorLink()->Color(), 0xFF111111u);
  EXPECT_EQ(FCounter.Take(), 1);

  // The manager tells the link as the asset goes and again once it is gone.
  TovAssetsManager::GetCurrent()->Remove(TovAssetName("Dark\\Accent"));
  EXPECT_GT(FCounter.Take(), 0);
  // With the asset gone, the link falls back to the own colour set to red before.
  EXPECT_EQ(FBrush->ColorLink()->Color(), kRed);
}

TEST_F(TovBrushTest, PublishesItsPropertiesWithTheirStoredRules) {
  const TClassInfo& info = *FStroke->ClassInfo();
  struct TCase {
    const char* Name;
    TPropertyKind Kind;
  };
  for (const TCase& c :
       {TCase{"Kind", TPropertyKind::Enumeration}, TCase{"Gradient", TPropertyKind::Object},
        TCase{"Color", TPropertyKind::Integer}, TCase{"ColorName", TPropertyKind::String},
        TCase{"Join", TPropertyKind::Enumeration}, TCase{"Thickness", TPropertyKind::Single},
        TCase{"Cap", TPropertyKind::Enumeration}, TCase{"Dash", TPropertyKind::Enumeration}}) {
    const TPropInfo* property = FindProperty(info, c.Name);
    ASSERT_NE(property, nullptr) << c.Name;
    EXPECT_EQ(property->Kind, c.Kind) << c.Name;
  }
  EXPECT_EQ(info.QualifiedName(), "OVR.Canvas.Types.TovStrokeBrush");
  // NameOf takes the position of a value in the enumeration, and index 3 is DashDot.
  EXPECT_STREQ(FindProperty(info, "Dash")->EnumInfo->NameOf(3), "DashDot");
  EXPECT_EQ(FindProperty(info, "Gradient")->PropertyClass, &TovGradient::StaticClassInfo);

  // Colours above $7FFFFFFF travel as negative integers and come back whole.
  SetPropertyValue(*FStroke, *FindProperty(info, "Color"), int32_t{-8355712});
  // -8355712 is 0xFF808080 minus 2^32, so the signed value goes back to grey when it is stored.
  EXPECT_EQ(FStroke->Color(), kGrey);
  FStroke->SetThickness(2);
  EXPECT_TRUE(IsStoredProperty(*FStroke, *FindProperty(info, "Thickness")));
  // The thickness of 2 differs from its default and is stored; the dash is still Solid, its
  // default, and is not.
  EXPECT_FALSE(IsStoredProperty(*FStroke, *FindProperty(info, "Dash")));
}

}  // namespace
}  // namespace ovr
