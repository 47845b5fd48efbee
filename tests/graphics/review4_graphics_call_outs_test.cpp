// Brushes whose copy runs user code (the release event of the colour asset
// their link lets go of) that frees the brush being copied into.
#include <gtest/gtest.h>

#include "assets/assets_color.h"
#include "graphics/canvas_types.h"
#include "tests/assets/assets_fixture.h"

namespace ovr {
namespace {

// Frees the brush it is given from the manager's release event, once.
class TFreeBrushOnRelease {
 public:
  explicit TFreeBrushOnRelease(Owned<TovBrush>& brush) : FBrush(brush) {}
  void Decide(const TovAsset*, bool&) { FBrush.reset(); }
  TovAssetsManager::TovShouldReleaseFromMemoryEvent Event() {
    return TovAssetsManager::TovShouldReleaseFromMemoryEvent::Bind<&TFreeBrushOnRelease::Decide>(
        this);
  }

 private:
  Owned<TovBrush>& FBrush;
};

class Review4GraphicsTest : public test::AssetsTest {
 protected:
  void AddColor(const TovAssetName& name) {
    TovAssetsManager::GetCurrent()->Add(Make<TovAssetColor>(name));
  }
};

// Shape: `brush->Assign(source)` where the release event of the colour asset
// the brush's link lets go of (its name changes to the source's) frees the
// brush. The copy goes on writing into the freed brush (`AssignTo`'s batch),
// and ends the batch on it.
TEST_F(Review4GraphicsTest, DISABLED_ABrushFreedByAReleaseEventDuringACopyEndsItQuietly) {
  AddColor("A");
  AddColor("B");
  Owned<TovBrush> brush = Make<TovBrush>();
  brush->SetColorName("A");
  const Owned<TovBrush> source = Make<TovBrush>();
  source->SetColorName("B");
  TFreeBrushOnRelease freeing(brush);
  TovAssetsManager& manager = *TovAssetsManager::GetCurrent();
  manager.SetOnShouldReleaseFromMemoryEvent(freeing.Event());
  brush->Assign(source.get());
  manager.SetOnShouldReleaseFromMemoryEvent({});
  EXPECT_EQ(brush, nullptr);
}

}  // namespace
}  // namespace ovr
