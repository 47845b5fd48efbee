// Colour links whose colour handler changes the colour asset the link holds.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "assets/assets_color.h"
#include "tests/assets/assets_fixture.h"

namespace ovr {
namespace {

// Two listeners of one link: one paints with the colour the link has when it
// hears of a change, the other adjusts the colour asset once.
struct TListeners {
  TovAssetColorLink* Link = nullptr;
  std::vector<TAlphaColor> Painted;
  std::function<void()> Adjust;
  void OnChange(TObject*, TovAsset*) { Painted.push_back(Link->Color()); }
  void OnColor(TObject*, TAlphaColor) {
    if (const std::function<void()> adjust = std::exchange(Adjust, nullptr)) adjust();
  }
};

class FinalReviewColorLinkTest : public test::AssetsTest {};

// Shape: the colour handler sets a new colour on the asset the link holds.
// What happens: that change reaches the link while it is still reporting and
// is dropped; the change handler painted the old colour last and never hears
// of the new one, which the link holds.
TEST_F(FinalReviewColorLinkTest, DISABLED_AColourTheColourHandlerSetsReachesTheChangeHandler) {
  constexpr TAlphaColor kRed = 0xFFFF0000, kGreen = 0xFF00FF00;
  TovAssetsManager& manager = *TovAssetsManager::GetCurrent();
  Owned<TovAssetColor> made = Make<TovAssetColor>(TovAssetName("C"));
  made->SetColor(kRed);
  auto* const asset = static_cast<TovAssetColor*>(manager.Add(std::move(made)));
  ASSERT_NE(asset, nullptr);
  const Owned<TovAssetColorLink> link = Make<TovAssetColorLink>();
  TListeners listeners;
  listeners.Link = link.get();
  link->SetOnChange(
      TovAssetLink::TovAssetLinkChangedEvent::Bind<&TListeners::OnChange>(&listeners));
  link->SetOnChangeColor(
      TovAssetColorLink::TovAssetColorChanged::Bind<&TListeners::OnColor>(&listeners));
  listeners.Adjust = [&] { asset->SetColor(kGreen); };
  link->SetName("C");
  EXPECT_EQ(link->Color(), kGreen);
  ASSERT_FALSE(listeners.Painted.empty());
  EXPECT_EQ(listeners.Painted.back(), kGreen);
}

}  // namespace
}  // namespace ovr
