// The manager, its links and the configuration writer against user code that
// frees, adds or removes while they call it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "assets/assets.h"
#include "assets/assets_color.h"
#include "assets/assets_factory.h"
#include "foundation/message_manager.h"
#include "tests/assets/assets_fixture.h"
#include "tests/assets/test_asset.h"

namespace ovr {
namespace {

using test::AddTestAsset;
using test::TLinkRecorder;
using test::TTestAsset;
using TSource = TovAssetLink::TovAssetSource;
using Names = std::vector<std::string>;

// A test asset that counts its destructions, so that a second free shows
// (and crashes without the sanitizer).
class TCountedAsset : public TTestAsset {
 public:
  TCountedAsset(TovAssetName name, int& destroyed)
      : TTestAsset(std::move(name)), FDestroyed(destroyed) {}
  ~TCountedAsset() override { ++FDestroyed; }

 private:
  int& FDestroyed;
};

// Runs an action from the manager's release event.
class TOnRelease : public TObject {
 public:
  // needRelease is left untouched, so the manager's own decision stands; the event serves only as
  // a hook that runs Action when an asset is let go.
  void Decide(const TovAsset* asset, bool& needRelease) {
    (void)needRelease;
    // Action is copied before the call, so an action that clears or replaces Action on this object
    // still runs to its end on the copy.
    const std::function<void(const TovAsset*)> action = Action;
    if (action) action(asset);
  }
  // Binds Decide to this object so the manager can call it through its release event.
  TovAssetsManager::TovShouldReleaseFromMemoryEvent Event() {
    return TovAssetsManager::TovShouldReleaseFromMemoryEvent::Bind<&TOnRelease::Decide>(this);
  }

  std::function<void(const TovAsset*)> Action;
};

class AssetsCallOutTest : public test::AssetsTest {
 protected:
  // Owned by the fixture. Tests that must free a manager inside a call make their own with
  // release() instead.
  Owned<TovAssetsManager> FManager = Make<TovAssetsManager>();
  TOnRelease FOnRelease;
};

// Assets A, B and C are each counted. The link on A hears A go (told with no asset) and frees B
// before the walk reaches it. Every counter must end at exactly one, so the walk must not free B a
// second time.
TEST_F(AssetsCallOutTest, AnAssetThatAHandlerFreesWhileTheManagerClearsIsFreedOnce) {
  // The manager's destruction takes the same road as Clear.
  for (const bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroy" : "clear");
    // Released from Owned so Free can end it at a chosen point, either as the tested action or
    // after the checks.
    TovAssetsManager* manager = Make<TovAssetsManager>().release();
    int destroyed[3] = {0, 0, 0};
    TovAsset* assets[3];
    for (int i = 0; i < 3; ++i)
      assets[i] = manager->Add(Make<TCountedAsset>(std::string(1, char('A' + i)), destroyed[i]));
    TLinkRecorder recorder;
    // The destroyed[1] guard keeps a later call for no asset from freeing B again.
    recorder.Action = [&](TovAsset* asset) {
      // A goes first: its link frees B, which the clearing has not reached.
      if (!asset && destroyed[1] == 0) Free(assets[1]);
    };
    Owned<TovAssetLink> link = Make<TovAssetLink>(manager, recorder.Event());
    link->SetName("A");
    if (destroy) {
      Free(manager);
    } else {
      manager->Clear();
      EXPECT_TRUE(manager->GetAllAssets().empty());
    }
    EXPECT_EQ(destroyed[0], 1);
    EXPECT_EQ(destroyed[1], 1);
    EXPECT_EQ(destroyed[2], 1);
    link.reset();
    if (!destroy) Free(manager);
  }
}

// A handler adds Fallback while Clear runs, and the new asset must still be there afterwards. The
// Contains guard stops a second addition if the link is told of no asset again.
TEST_F(AssetsCallOutTest, AnAssetThatAHandlerAddsWhileTheManagerClearsStays) {
  AddTestAsset(*FManager, "A");
  TLinkRecorder recorder;
  recorder.Action = [&](TovAsset* asset) {
    if (!asset && !FManager->Contains("Fallback")) AddTestAsset(*FManager, "Fallback");
  };
  Owned<TovAssetLink> link = Make<TovAssetLink>(FManager.get(), recorder.Event());
  link->SetName("A");
  FManager->Clear();
  EXPECT_EQ(FManager->GetAssetsNames(), (Names{"Fallback"}));
}

// Renaming through SetColorWithoutChange lets go of A, which runs the release event, which frees
// the link. The call must return without using the freed link, and A must be left with no client.
TEST_F(AssetsCallOutTest, SetColorWithoutChangeSurvivesAReleaseEventThatFreesTheLink) {
  auto* color = static_cast<TovAssetColor*>(FManager->Add(Make<TovAssetColor>("A")));
  color->SetColor(0xFF0000FF);
  auto* link =
      Make<TovAssetColorLink>(FManager.get(), TovAssetLink::TovAssetLinkChangedEvent()).release();
  link->SetColorWithoutChange(0xFF00FF00, "A");
  // The default colour was stored, but Color reports A's own colour while the link holds A.
  ASSERT_EQ(link->Color(), 0xFF0000FFu);
  FOnRelease.Action = [&](const TovAsset*) { Free(link); };
  FManager->SetOnShouldReleaseFromMemoryEvent(FOnRelease.Event());
  // Letting go of A frees the link before its colour would be stored.
  link->SetColorWithoutChange(0xFF00FF00, "B");
  EXPECT_EQ(color->ClientsCount(), 0);
}

// Each action makes the manager broadcast a removal or a clearing. With firstFrees, the first
// listener frees the manager once, and the second must then not be handed it as sender. Without a
// free, heard adds the asset count plus one per message, so it is positive as soon as any message
// reaches the second listener.
TEST_F(AssetsCallOutTest, ListenersAfterOneThatFreesTheManagerAreHandedNoFreedSender) {
  // Two listeners of what a manager broadcasts: the first frees the manager,
  // the second reads its sender.
  struct TCase {
    const char* Name;
    std::function<void(TovAssetsManager&)> Act;
  };
  const TCase cases[] = {
      {"a variant removed",
       [](TovAssetsManager& m) {
         m.Remove("A", TovPlatform::Universal, TovDeviceClass::Universal);
       }},
      {"a name removed", [](TovAssetsManager& m) { m.Remove(TovAssetName("A")); }},
      {"cleared", [](TovAssetsManager& m) { m.Clear(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const bool firstFrees : {true, false}) {
      SCOPED_TRACE(firstFrees ? "the first frees it" : "nobody frees it");
      TovAssetsManager* manager = Make<TovAssetsManager>().release();
      AddTestAsset(*manager, "A");
      // The manager tells of its own clearing as it goes, while it is whole:
      // only what the second hears once the free has returned is stale.
      bool freeing = false, freed = false;
      int heard = 0, stale = 0;
      TMessageManager& messages = TMessageManager::DefaultManager();
      const auto freeIt = [&](TObject* sender) {
        // std::exchange sets freeing on the first call and returns the old false, so only one call
        // frees. The sender check ignores messages from any other manager.
        if (!firstFrees || std::exchange(freeing, true) || sender != manager) return;
        Free(manager);
        freed = true;
      };
      const auto read = [&](TObject* sender) {
        if (freed) {
          ++stale;
        } else if (sender == manager) {
          // This reads the manager through the sender, which is why it is done only while freed is
          // still false.
          heard +=
              static_cast<int>(dynamic_cast<TovAssetsManager&>(*sender).GetAllAssets().size()) + 1;
        }
      };
      std::vector<TMessageSubscription> tokens;
      tokens.push_back(messages.Subscribe<TovAssetManagerAssetRemovedMessage>(
          [&](TObject* sender, const TovAssetManagerAssetRemovedMessage&) { freeIt(sender); }));
      tokens.push_back(messages.Subscribe<TovAssetManagerClearedMessage>(
          [&](TObject* sender, const TovAssetManagerClearedMessage&) { freeIt(sender); }));
      tokens.push_back(messages.Subscribe<TovAssetManagerAssetRemovedMessage>(
          [&](TObject* sender, const TovAssetManagerAssetRemovedMessage&) { read(sender); }));
      tokens.push_back(messages.Subscribe<TovAssetManagerClearedMessage>(
          [&](TObject* sender, const TovAssetManagerClearedMessage&) { read(sender); }));
      c.Act(*manager);
      tokens.clear();
      EXPECT_EQ(stale, 0);
      EXPECT_EQ(freed, firstFrees);
      if (!firstFrees) {
        EXPECT_GT(heard, 0);
        Free(manager);
      }
    }
  }
}

// The link holds A; `rename` moves it to B, which is missing, so it resolves
// its fallback; letting go of A runs the release event.
struct TRenameCase {
  const char* Name;
  std::function<void(TovAssetLink&)> Rename;
};

// Both renames run the same scenarios, so SetName and SetNameWithoutChange must handle a release
// event that changes the manager in the same way.
const TRenameCase kRenames[] = {
    {"SetName", [](TovAssetLink& link) { link.SetName("B"); }},
    {"SetNameWithoutChange", [](TovAssetLink& link) { link.SetNameWithoutChange("B"); }},
};

// While the link holds nothing, letting go of A removes the Android variant of the fallback's
// name. The link must still end on the universal fallback with exactly one client, and dropping
// the link must release the fallback from memory exactly once.
TEST_F(AssetsCallOutTest, AReleaseEventThatRemovesAVariantOfTheFallbackLeavesOneClient) {
  for (const TRenameCase& rename : kRenames) {
    SCOPED_TRACE(rename.Name);
    FManager->Clear();
    // Autorelease is on so that the last client leaving the fallback releases it, as
    // ReleasedFromMemory counts.
    FManager->AutoreleaseOptions().SetEnabled(true);
    AddTestAsset(*FManager, "A");
    TTestAsset* fallback = AddTestAsset(*FManager, "Theme\\F");
    AddTestAsset(*FManager, "Theme\\F", TovPlatform::Android);
    TLinkRecorder recorder;
    Owned<TovAssetLink> link = Make<TovAssetLink>(FManager.get(), recorder.Event());
    link->SetName("A");
    link->SetDefaultName("Theme\\F");
    // Removing a variant of the fallback's name tells the link while it holds nothing.
    FOnRelease.Action = [&](const TovAsset* asset) {
      if (asset->Name() == "A")
        FManager->Remove("Theme\\F", TovPlatform::Android, TovDeviceClass::Universal);
    };
    FManager->SetOnShouldReleaseFromMemoryEvent(FOnRelease.Event());
    rename.Rename(*link);
    EXPECT_EQ(link->Asset(), fallback);
    EXPECT_EQ(link->Source(), TSource::DefaultName);
    EXPECT_EQ(fallback->ClientsCount(), 1);
    // Cleared so that dropping the link below runs no action from this case.
    FOnRelease.Action = nullptr;
    link.reset();
    EXPECT_EQ(fallback->ClientsCount(), 0);
    EXPECT_EQ(fallback->ReleasedFromMemory, 1);
  }
}

// The release event adds B, the very name the link is moving to. The link must take B from the
// manager rather than the fallback, and the fallback must be left with no client.
TEST_F(AssetsCallOutTest, AReleaseEventThatAddsTheNewNameMovesTheLinkToIt) {
  for (const TRenameCase& rename : kRenames) {
    SCOPED_TRACE(rename.Name);
    FManager->Clear();
    AddTestAsset(*FManager, "A");
    TTestAsset* fallback = AddTestAsset(*FManager, "Theme\\F");
    TLinkRecorder recorder;
    Owned<TovAssetLink> link = Make<TovAssetLink>(FManager.get(), recorder.Event());
    link->SetDefaultName("Theme\\F");
    link->SetName("A");
    TovAsset* added = nullptr;
    FOnRelease.Action = [&](const TovAsset* asset) {
      // The added guard keeps B from being added twice if the event runs for A again.
      if (asset->Name() == "A" && !added) added = AddTestAsset(*FManager, "B");
    };
    FManager->SetOnShouldReleaseFromMemoryEvent(FOnRelease.Event());
    rename.Rename(*link);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(link->Asset(), added);
    EXPECT_EQ(link->Source(), TSource::Name);
    EXPECT_EQ(added->ClientsCount(), 1);
    EXPECT_EQ(fallback->ClientsCount(), 0);
    FOnRelease.Action = nullptr;
  }
}

// The handler removes the asset as soon as the link is given it during Add. Add must then return
// null rather than a pointer to the freed asset.
TEST_F(AssetsCallOutTest, AddGivesNoAssetThatAHandlerFreed) {
  TLinkRecorder recorder;
  recorder.Action = [&](TovAsset* asset) {
    if (asset) FManager->Remove(asset);
  };
  Owned<TovAssetLink> link = Make<TovAssetLink>(FManager.get(), recorder.Event());
  link->SetName("A");
  EXPECT_EQ(FManager->Add(Make<TTestAsset>("A")), nullptr);
  EXPECT_FALSE(FManager->Contains("A"));
}

// Every test starts with A, B and C, so a walk can be changed under it, for example by removing B
// and adding many assets while it is on A.
class AssetsWalkTest : public AssetsCallOutTest {
 protected:
  AssetsWalkTest() {
    for (const char* name : {"A", "B", "C"}) AddTestAsset(*FManager, name);
  }
  /// The names of the walk's items, in order.
  static Names NamesOf(const std::vector<TovAsset*>& assets) {
    Names names;
    for (const TovAsset* asset : assets) names.push_back(asset->Name());
    return names;
  }
  /// Adds enough assets that the manager's lists move.
  void AddMany() {
    for (int i = 0; i < 100; ++i) AddTestAsset(*FManager, "New" + std::to_string(i));
  }

  Names FAsked;
};

// While on A, the predicate removes B and adds a hundred assets. It is then asked only about C:
// not about the removed B, nor about assets added after the walk began.
TEST_F(AssetsWalkTest, AssetPredicatesAreAskedOnlyAboutAssetsThatAreStillThere) {
  std::vector<TovAsset*> taken = FManager->GetAssets([&](const TovAsset* asset) {
    FAsked.push_back(asset->Name());
    if (asset->Name() == "A") {
      FManager->Remove(TovAssetName("B"));
      AddMany();
    }
    return asset->Name() != "C";
  });
  EXPECT_EQ(FAsked, (Names{"A", "C"}));
  EXPECT_EQ(NamesOf(taken), (Names{"A"}));

  // A predicate that frees the asset it is asked about does not get it taken.
  FAsked.clear();
  // This walk starts after the additions and sees them all: A, C and New0 to New99 make 102
  // questions. C is removed by its own predicate, so it is not taken even though the predicate
  // returns true for it.
  taken = FManager->GetAssets([&](const TovAssetName& name) {
    FAsked.push_back(name);
    if (name == "C") FManager->Remove(name);
    return name == "A" || name == "C";
  });
  EXPECT_EQ(FAsked.size(), 102u);
  EXPECT_EQ(NamesOf(taken), (Names{"A"}));
}

TEST_F(AssetsWalkTest, NamePredicatesAreAskedOnlyAboutNamesThatAreStillThere) {
  // The name walk keeps the same rule: B, removed during A's question, is skipped, and names added
  // after the walk began are not asked about.
  const Names names = FManager->GetAssetsNames([&](const TovAssetName& name) {
    FAsked.push_back(name);
    if (name == "A") {
      FManager->Remove(TovAssetName("B"));
      AddMany();
    }
    return true;
  });
  EXPECT_EQ(FAsked, (Names{"A", "C"}));
  EXPECT_EQ(names, (Names{"A", "C"}));

  FAsked.clear();
  // Removing C while on A leaves 101 names to ask about. The predicate removes A and New0, so 99
  // of the 102 stay.
  FManager->Remove([&](const TovAssetName& name) {
    FAsked.push_back(name);
    if (name == "A") FManager->Remove(TovAssetName("C"));
    return name == "A" || name == "New0";
  });
  EXPECT_EQ(FAsked.size(), 101u);
  EXPECT_EQ(FManager->GetAssetsNames().size(), 99u);
  EXPECT_FALSE(FManager->Contains("A"));
  EXPECT_FALSE(FManager->Contains("New0"));
}

// The filter runs during writing. On A it removes B and Colour and adds Late, so it is asked only
// about A and C. Colour is gone and Late came after the walk began, so no asset passes and the
// list is empty.
TEST_F(AssetsWalkTest, TheSaveFilterIsAskedOnlyAboutAssetsThatAreStillThere) {
  // No writer is registered for the test kind: the filter takes no test asset.
  FManager->Add(Make<TovAssetColor>("Colour"));
  const std::string text =
      TovAssetsFactory::ConfigText(*FManager,
                                   [&](const TovAsset* asset) {
                                     FAsked.push_back(asset->Name());
                                     if (asset->Name() == "A") {
                                       FManager->Remove(TovAssetName("B"));
                                       FManager->Remove(TovAssetName("Colour"));
                                       FManager->Add(Make<TovAssetColor>("Late"));
                                     }
                                     return dynamic_cast<const TovAssetColor*>(asset) != nullptr;
                                   },
                                   {});
  EXPECT_EQ(FAsked, (Names{"A", "C"}));
  EXPECT_EQ(text, "{\"version\":\"1.0\",\"assets\":[]}\n");

  // A filter that frees the manager ends the walk with what was written.
  TovAssetsManager* manager = Make<TovAssetsManager>().release();
  for (const char* name : {"X", "Y"}) manager->Add(Make<TovAssetColor>(name));
  FAsked.clear();
  const std::string freed = TovAssetsFactory::ConfigText(*manager,
                                                         [&](const TovAsset* asset) {
                                                           FAsked.push_back(asset->Name());
                                                           Free(manager);
                                                           return true;
                                                         },
                                                         {});
  EXPECT_EQ(FAsked, (Names{"X"}));
  EXPECT_EQ(freed, "{\"version\":\"1.0\",\"assets\":[]}\n");
}

}  // namespace
}  // namespace ovr
