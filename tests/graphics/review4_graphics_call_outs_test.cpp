// Brushes and bitmap sets whose changes run user code (a release event, a
// link's change handler) that frees what the change is made to.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "assets/assets_color.h"
#include "graphics/assets_bitmap_set.h"
#include "graphics/canvas_types.h"
#include "tests/assets/assets_fixture.h"
#include "tests/graphics/graphics_assets_fixture.h"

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

using TEntry = TovAssetBitmapSet::TovBitmapInfo;

class Review4BitmapSetTest : public test::GraphicsAssetsTest {};

// Shape: a link of the set's name whose change handler removes the set
// (`manager->Remove("logo")`) or the entry just added (`set->Remove(2)`).
// `Add` and `AddBitmap` hand back the entry all the same, freed.
TEST_F(Review4BitmapSetTest, DISABLED_AddGivesNoEntryThatALinkHandlerFreed) {
  struct TCase {
    const char* What;
    std::function<TEntry*(TovAssetBitmapSet&)> Add;
    std::function<void(TovAssetsManager&, TovAssetBitmapSet&)> Handler;
  };
  const auto freeSet = [](TovAssetsManager& manager, TovAssetBitmapSet&) {
    manager.Remove(TovAssetName("logo"));
  };
  const auto removeEntry = [](TovAssetsManager&, TovAssetBitmapSet& set) { set.Remove(2); };
  const auto add = [](TovAssetBitmapSet& set) { return set.Add(Make<TEntry>(std::string(), 2)); };
  const auto addBitmap = [](TovAssetBitmapSet& set) {
    Owned<TovBitmap> bitmap = Make<TovBitmap>();
    bitmap->SetSize({4, 4});
    return set.AddBitmap(std::move(bitmap), 2);
  };
  const TCase cases[] = {
      {"Add, the set freed", add, freeSet},
      {"Add, the entry removed", add, removeEntry},
      {"AddBitmap, the set freed", addBitmap, freeSet},
      {"AddBitmap, the entry removed", addBitmap, removeEntry},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.What);
    auto* set = static_cast<TovAssetBitmapSet*>(FManager->Add(Make<TovAssetBitmapSet>("logo")));
    test::TLinkRecorder recorder;
    const Owned<TovAssetLink> link = Make<TovAssetLink>(FManager.get(), recorder.Event());
    link->SetName("logo");
    bool acted = false;
    recorder.Action = [&](TovAsset*) {
      if (!std::exchange(acted, true)) k.Handler(*FManager, *set);
    };
    EXPECT_EQ(k.Add(*set), nullptr);
    FManager->Remove(TovAssetName("logo"));
  }
}

}  // namespace
}  // namespace ovr
