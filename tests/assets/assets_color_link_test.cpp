// Colour links: the colour of the asset a link holds, else its default
// colour, and the colour event only when the colour moves.
#include <gtest/gtest.h>

#include <vector>

#include "assets/assets_color.h"
#include "tests/assets/assets_fixture.h"
#include "tests/assets/test_asset.h"

namespace ovr {
namespace {

class TColorRecorder {
 public:
  void OnChange(TObject*, TovAsset*) { ++Changes; }
  void OnColor(TObject*, TAlphaColor color) { Colors.push_back(color); }

  int Changes = 0;
  std::vector<TAlphaColor> Colors;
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
