// Colour links: the colour of the asset a link holds, else its default
// colour, and the colour event only when the colour moves.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "assets/assets_color.h"
#include "tests/assets/assets_fixture.h"
#include "tests/assets/test_asset.h"

namespace ovr {
namespace {

class TColorRecorder {
 public:
  void OnChange(TObject*, TovAsset* asset) {
    ++Changes;
    Heard = asset;
    if (const std::function<void()> action = std::exchange(Action, nullptr)) action();
  }
  void OnColor(TObject*, TAlphaColor color) { Colors.push_back(color); }

  int Changes = 0;
  TovAsset* Heard = nullptr;  ///< the asset the last change was told with
  std::vector<TAlphaColor> Colors;
  /// Run once, by the next change.
  std::function<void()> Action;
};

class AssetColorLinkTest : public test::AssetsTest {
 protected:
  AssetColorLinkTest() {
    FLink->SetOnChange(
        TovAssetLink::TovAssetLinkChangedEvent::Bind<&TColorRecorder::OnChange>(&FRecorder));
    FLink->SetOnChangeColor(
        TovAssetColorLink::TovAssetColorChanged::Bind<&TColorRecorder::OnColor>(&FRecorder));
  }

  TovAssetColor* AddColor(const TovAssetName& name, TAlphaColor color) {
    Owned<TovAssetColor> asset = Make<TovAssetColor>(name);
    asset->SetColor(color);
    return static_cast<TovAssetColor*>(FManager.Add(std::move(asset)));
  }

  TovAssetsManager& FManager = *TovAssetsManager::GetCurrent();
  TColorRecorder FRecorder;
  Owned<TovAssetColorLink> FLink = Make<TovAssetColorLink>();
};

TEST_F(AssetColorLinkTest, WithoutAColourAssetTheDefaultColourCounts) {
  EXPECT_EQ(FLink->Color(), 0u);
  FLink->SetDefaultColor(0xFF112233);
  EXPECT_EQ(FLink->Color(), 0xFF112233u);
  EXPECT_EQ(FRecorder.Changes, 1);
  EXPECT_EQ(FRecorder.Colors, (std::vector<TAlphaColor>{0xFF112233}));
  FLink->SetDefaultColor(0xFF112233);
  EXPECT_EQ(FRecorder.Changes, 1);

  // An asset of another kind is no colour.
  test::AddTestAsset(FManager, "Other");
  FLink->SetName("Other");
  EXPECT_TRUE(FLink->HasAsset());
  EXPECT_EQ(FLink->Color(), 0xFF112233u);
  EXPECT_EQ(FRecorder.Colors.size(), 1u);
}

TEST_F(AssetColorLinkTest, FollowsItsColourAssetAndFallsBackWhenItGoes) {
  FLink->SetDefaultColor(0xFF000001);
  FRecorder = {};
  FLink->SetName("Accent");
  TovAssetColor* accent = AddColor("Accent", 0xFFFF0000);
  EXPECT_EQ(FLink->Color(), 0xFFFF0000u);
  accent->SetColor(0xFF00FF00);
  // The same colour again moves nothing: a change, but no colour event.
  FLink->Change();
  FManager.Remove(TovAssetName("Accent"));
  EXPECT_EQ(FLink->Color(), 0xFF000001u);
  EXPECT_EQ(FRecorder.Colors, (std::vector<TAlphaColor>{0xFFFF0000, 0xFF00FF00, 0xFF000001}));
  EXPECT_GE(FRecorder.Changes, 5);

  // An asset whose colour is the default colour goes without a colour event.
  AddColor("Accent", 0xFF000001);
  FRecorder = {};
  FManager.Remove(TovAssetName("Accent"));
  EXPECT_GT(FRecorder.Changes, 0);
  EXPECT_TRUE(FRecorder.Colors.empty());
}

TEST_F(AssetColorLinkTest, SetColorWithoutChangeResolvesSilently) {
  AddColor("Accent", 0xFFFF0000);
  FLink->SetColorWithoutChange(0xFF0000FF, "Accent");
  EXPECT_EQ(FLink->Color(), 0xFFFF0000u);
  EXPECT_EQ(FLink->DefaultColor(), 0xFF0000FFu);
  FLink->SetColorWithoutChange(0xFF0000FF, "Missing");
  EXPECT_EQ(FLink->Color(), 0xFF0000FFu);
  EXPECT_EQ(FRecorder.Changes, 0);
  EXPECT_TRUE(FRecorder.Colors.empty());
}

// A change handler that removes the asset the link was just given, changes
// its colour or renames the link: once the handler returns, the link's colour
// and the last colour and asset its handlers heard are what it holds now.
TEST_F(AssetColorLinkTest, AChangeHandlerThatChangesWhatTheLinkHoldsIsHeardOut) {
  constexpr TAlphaColor kDefault = 0xFF0000FF, kRed = 0xFFFF0000, kGreen = 0xFF00FF00;
  struct TCase {
    const char* What;
    std::function<void(TovAssetsManager&, TovAssetColorLink&)> Action;
    TAlphaColor Color;
    const char* Holds;  ///< the name of the asset held, or null for none
  };
  const TCase cases[] = {
      {"removes the asset",
       [](TovAssetsManager& m, TovAssetColorLink&) { m.Remove(TovAssetName("C")); }, kDefault,
       nullptr},
      {"changes the asset's colour",
       [](TovAssetsManager& m, TovAssetColorLink&) {
         TovAsset* asset = nullptr;
         ASSERT_TRUE(m.Find("C", asset));
         static_cast<TovAssetColor*>(asset)->SetColor(kGreen);
       },
       kGreen, "C"},
      {"renames the link", [](TovAssetsManager&, TovAssetColorLink& l) { l.SetName("G"); }, kGreen,
       "G"},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.What);
    AddColor("C", kRed);
    AddColor("G", kGreen);
    FLink->SetName("");
    FLink->SetDefaultColor(kDefault);
    FRecorder = {};
    FRecorder.Colors = {FLink->Color()};  // heard before
    FRecorder.Action = [&] { k.Action(FManager, *FLink); };
    FLink->SetName("C");
    TovAsset* held = nullptr;
    if (k.Holds) {
      ASSERT_TRUE(FManager.Find(k.Holds, held));
    }
    EXPECT_EQ(FLink->Asset(), held);
    EXPECT_EQ(FRecorder.Heard, held);
    EXPECT_EQ(FLink->Color(), k.Color);
    EXPECT_EQ(FRecorder.Colors.back(), k.Color);
    FManager.Remove(TovAssetName("C"));
    FManager.Remove(TovAssetName("G"));
  }
}

TEST_F(AssetColorLinkTest, AColourHandlerMayFreeTheLink) {
  // The colour event is the last thing a change does.
  struct TFreeing {
    Owned<TovAssetColorLink>* Link;
    void OnColor(TObject*, TAlphaColor) { Link->reset(); }
  } freeing{&FLink};
  FLink->SetOnChangeColor(
      TovAssetColorLink::TovAssetColorChanged::Bind<&TFreeing::OnColor>(&freeing));
  FLink->SetDefaultColor(1);
  EXPECT_EQ(FLink, nullptr);
}

}  // namespace
}  // namespace ovr
