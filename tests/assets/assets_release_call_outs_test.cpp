// Colour links whose colour handler changes the colour asset the link holds,
// and assets whose release event gives them a client again.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "assets/assets_color.h"
#include "tests/assets/assets_fixture.h"
#include "tests/assets/test_asset.h"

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

class AssetCallOutsTest : public test::AssetsTest {};

// The colour handler sets a new colour on the asset the link holds, which
// reaches the link while it is still reporting: the change handler hears of
// that newest colour too.
TEST_F(AssetCallOutsTest, AColourTheColourHandlerSetsReachesTheChangeHandler) {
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

// Runs an action from the manager's release event, leaving its answer alone.
struct TReleaseHook {
  std::function<void()> Action;
  void Decide(const TovAsset*, bool&) {
    if (const std::function<void()> action = std::exchange(Action, nullptr)) action();
  }
};

// A link lets go of the asset's last client; the release event makes another
// link take the asset: the asset keeps its data for that client.
TEST_F(AssetCallOutsTest, AnAssetTakenAgainByItsReleaseEventStaysInMemory) {
  const Owned<TovAssetsManager> manager = Make<TovAssetsManager>();
  manager->AutoreleaseOptions().SetEnabled(true);
  test::TTestAsset* const asset = test::AddTestAsset(*manager, "A");
  test::TLinkRecorder firstHeard, secondHeard;
  const Owned<TovAssetLink> first = Make<TovAssetLink>(manager.get(), firstHeard.Event());
  const Owned<TovAssetLink> second = Make<TovAssetLink>(manager.get(), secondHeard.Event());
  first->SetName("A");
  ASSERT_EQ(asset->ClientsCount(), 1);
  TReleaseHook hook;
  hook.Action = [&] { second->SetName("A"); };
  manager->SetOnShouldReleaseFromMemoryEvent(
      TovAssetsManager::TovShouldReleaseFromMemoryEvent::Bind<&TReleaseHook::Decide>(&hook));
  first->SetName("");
  ASSERT_EQ(second->Asset(), asset);
  EXPECT_EQ(asset->ClientsCount(), 1);
  EXPECT_EQ(asset->ReleasedFromMemory, 0);
}

}  // namespace
}  // namespace ovr
