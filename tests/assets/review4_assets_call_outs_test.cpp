// Links whose own handlers change what the link resolves: once the handler
// returns, what the link says is what it holds now.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "assets/assets.h"
#include "assets/assets_color.h"
#include "tests/assets/assets_fixture.h"

namespace ovr {
namespace {

class TColorHandlers {
 public:
  void OnChange(TObject*, TovAsset*) {
    const std::function<void()> action = std::exchange(Action, nullptr);
    if (action) action();
  }
  void OnColor(TObject*, TAlphaColor color) { Colors.push_back(color); }

  std::function<void()> Action;
  std::vector<TAlphaColor> Colors;
};

class Review4AssetsTest : public test::AssetsTest {
 protected:
  Owned<TovAssetsManager> FManager = Make<TovAssetsManager>();
  TColorHandlers FHandlers;
};

// Shape: a colour link's change handler removes the colour asset it was just
// handed (`manager->Remove("C")`). The link lets go of the asset, but its
// colour, and the last colour its handlers heard, stay the freed asset's.
TEST_F(Review4AssetsTest, DISABLED_AColourLinkWhoseHandlerRemovesItsAssetEndsOnTheDefault) {
  constexpr TAlphaColor kDefault = 0xFF0000FF, kRed = 0xFFFF0000;
  Owned<TovAssetColor> made = Make<TovAssetColor>("C");
  made->SetColor(kRed);
  FManager->Add(std::move(made));
  Owned<TovAssetColorLink> link = Make<TovAssetColorLink>(
      FManager.get(),
      TovAssetLink::TovAssetLinkChangedEvent::Bind<&TColorHandlers::OnChange>(&FHandlers));
  link->SetOnChangeColor(
      TovAssetColorLink::TovAssetColorChanged::Bind<&TColorHandlers::OnColor>(&FHandlers));
  link->SetDefaultColor(kDefault);
  FHandlers.Action = [&] { FManager->Remove(TovAssetName("C")); };
  link->SetName("C");
  EXPECT_FALSE(FManager->Contains(TovAssetName("C")));
  EXPECT_EQ(link->Asset(), nullptr);
  EXPECT_EQ(link->Color(), kDefault);
  ASSERT_FALSE(FHandlers.Colors.empty());
  EXPECT_EQ(FHandlers.Colors.back(), kDefault);
}

}  // namespace
}  // namespace ovr
