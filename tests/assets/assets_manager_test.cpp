/*
 * Tests of TovAssetsManager: lookup with fallback to universal variants, adding keyed by a
 * name-platform-device id, name checks, removal and clear announcements, ordered queries, renames,
 * and how links hear of each change or of the manager's own destruction. The fixture subscribes to
 * the default message manager and records every removed id in FRemoved and every clearing in
 * FCleared, so tests can compare announcements in order. MakeLink builds a link through a
 * TLinkRecorder and wipes what it heard while resolving, so each test sees only the reports its
 * own actions cause.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/assets.h"
#include "foundation/message_manager.h"
#include "tests/assets/assets_fixture.h"
#include "tests/assets/test_asset.h"

namespace ovr {
namespace {

using test::AddTestAsset;
using test::TLinkRecorder;
using test::TTestAsset;
using P = TovPlatform;
using D = TovDeviceClass;
using Names = std::vector<std::string>;

// Maps assets to their UniqueId strings, which the expected values show as name, platform and
// device class joined by dashes, e.g. "A-android-phone".
std::vector<std::string> Ids(const std::vector<TovAsset*>& assets) {
  std::vector<std::string> ids;
  for (const TovAsset* asset : assets) ids.push_back(asset->UniqueId());
  return ids;
}

class AssetsManagerTest : public test::AssetsTest {
 protected:
  AssetsManagerTest() {
    // Each removal message must come from the fixture's own manager; one from any other sender
    // fails the test here.
    FRemovedToken = TMessageManager::DefaultManager().Subscribe<TovAssetManagerAssetRemovedMessage>(
        [this](TObject* sender, const TovAssetManagerAssetRemovedMessage& message) {
          EXPECT_EQ(sender, FManager.get());
          FRemoved.push_back(message.Value);
        });
    FClearedToken = TMessageManager::DefaultManager().Subscribe<TovAssetManagerClearedMessage>(
        [this](TObject*, const TovAssetManagerClearedMessage&) { ++FCleared; });
  }

  // The recorder is cleared after SetName, so a link that resolved on creation starts with an
  // empty report list.
  Owned<TovAssetLink> MakeLink(const std::string& name, TLinkRecorder& recorder) {
    Owned<TovAssetLink> link = Make<TovAssetLink>(FManager.get(), recorder.Event());
    link->SetName(name);
    recorder.Assets.clear();
    return link;
  }

  Owned<TovAssetsManager> FManager = Make<TovAssetsManager>();
  Names FRemoved;
  int FCleared = 0;
  TMessageSubscription FRemovedToken;
  TMessageSubscription FClearedToken;
};

// Find without a platform looks only at the current platform, which is Universal here:
// "OnlyAndroid" is found only when asked for Android, and "Logo" yields the universal variant even
// though an iOS phone variant exists.
TEST_F(AssetsManagerTest, FindFallsBackToTheUniversalVariants) {
  TTestAsset* android = AddTestAsset(*FManager, "OnlyAndroid", P::Android, D::Universal);
  TTestAsset* universal = AddTestAsset(*FManager, "Logo");
  AddTestAsset(*FManager, "Logo", P::iOS, D::Phone);
  TovAsset* found = nullptr;
  EXPECT_FALSE(FManager->Find("OnlyAndroid", found));
  EXPECT_EQ(found, nullptr);
  EXPECT_TRUE(FManager->Find("OnlyAndroid", P::Android, D::Universal, found));
  EXPECT_EQ(found, android);
  EXPECT_TRUE(FManager->Find("Logo", found));
  EXPECT_EQ(found, universal);
  EXPECT_FALSE(FManager->Find("logo", found));  // names compare exactly
  EXPECT_EQ(TovAssetsManager::CurrentPlatform(), P::Universal);
  EXPECT_EQ(TovAssetsManager::CurrentDeviceClass(), D::Universal);
}

// GetAssetsNames lists each name once in order of first adding (B before A), while GetAllAssets
// lists every variant in adding order.
TEST_F(AssetsManagerTest, AddKeysByIdAndKeepsOrder) {
  AddTestAsset(*FManager, "B");
  TTestAsset* a = AddTestAsset(*FManager, "A", P::Android, D::Phone);
  AddTestAsset(*FManager, "B", P::iOS);
  EXPECT_EQ(FManager->GetAssetsNames(), (Names{"B", "A"}));
  EXPECT_EQ(Ids(FManager->GetAllAssets()),
            (Names{"B-universal-universal", "A-android-phone", "B-ios-universal"}));
  EXPECT_EQ(a->Owner(), FManager.get());
  EXPECT_TRUE(FManager->Contains(a));
  EXPECT_TRUE(FManager->Contains("A"));
  EXPECT_TRUE(FManager->Contains("A", P::Android, D::Phone));
  EXPECT_FALSE(FManager->Contains("A", P::Android, D::Universal));
  EXPECT_TRUE(FManager->ContainsOfKind<TTestAsset>("B"));
  EXPECT_FALSE(FManager->ContainsOfKind<test::TPlainAsset>("B"));
  EXPECT_FALSE(FManager->ContainsOfKind<TTestAsset>("A"));  // not found on this platform

  // A taken id: the manager is unchanged and the caller keeps (and frees) the asset.
  Owned<TovAsset> duplicate = Make<TTestAsset>("A", P::Android, D::Phone);
  // Add must throw; FAIL stops the test if it returns normally.
  try {
    FManager->Add(std::move(duplicate));
    FAIL();
  } catch (const EovAssetException& error) {
    EXPECT_EQ(error.Message(),
              "Невозможно добавить новый ресурс. Ресурс с таким идентификатор уже добавлен: "
              "id=\"A-android-phone\"");
  }
  ASSERT_NE(duplicate, nullptr);
  EXPECT_EQ(duplicate->Owner(), nullptr);
  EXPECT_EQ(FManager->GetAllAssets().size(), 3u);

  // An asset of another manager.
  Owned<TovAssetsManager> other = Make<TovAssetsManager>();
  TTestAsset* foreign = AddTestAsset(*other, "F");
  // The foreign asset is wrapped only to be passed to Add; it is released afterwards so that it is
  // not freed while the other manager still owns it.
  Owned<TovAsset> stolen(foreign);
  try {
    FManager->Add(std::move(stolen));
    FAIL();
  } catch (const EovAssetException& error) {
    EXPECT_EQ(error.Message(),
              "Не могу добавить ресурс, так как он уже принадлежит другому TovAssetsManager.");
  }
  (void)stolen.release();
  EXPECT_EQ(foreign->Owner(), other.get());
}

// Whitespace-only names count as empty. " Logo\t" is trimmed to "Logo" and refused although only
// an Android variant exists, and the message names the universal id, so the refusal goes by name
// rather than by the exact variant.
TEST_F(AssetsManagerTest, NameCheckTrimsAndRefusesTakenNames) {
  AddTestAsset(*FManager, "Logo", P::Android);
  EXPECT_NO_THROW(FManager->CheckAssetNameOrRaise("Other"));
  for (const char* empty : {"", "  ", "\t\n"}) {
    try {
      FManager->CheckAssetNameOrRaise(empty);
      FAIL();
    } catch (const EovAssetException& error) {
      EXPECT_EQ(error.Message(), "Имя ассета не может быть пустым.");
    }
  }
  try {
    FManager->CheckAssetNameOrRaise(" Logo\t");
    FAIL();
  } catch (const EovAssetException& error) {
    EXPECT_EQ(error.Message(),
              "Невозможно добавить новый ресурс. Ресурс с таким идентификатор уже добавлен: "
              "id=\"Logo-universal-universal\"");
  }
}

// Removing a variant that was never added still posts its id, while the universal variant stays in
// place.
TEST_F(AssetsManagerTest, RemovingOneVariantAnnouncesItsIdEvenWhenAbsent) {
  AddTestAsset(*FManager, "Logo");
  FManager->Remove("Logo", P::Android, D::Phone);
  EXPECT_EQ(FRemoved, (Names{"Logo-android-phone"}));
  EXPECT_TRUE(FManager->Contains("Logo"));
  EXPECT_EQ(FManager->GetAllAssets().size(), 1u);

  TTestAsset* logo = nullptr;
  TovAsset* found = nullptr;
  ASSERT_TRUE(FManager->Find("Logo", found));
  // The cast holds because AddTestAsset put a TTestAsset under this name.
  logo = static_cast<TTestAsset*>(found);
  FManager->Remove(logo);
  EXPECT_EQ(FRemoved, (Names{"Logo-android-phone", "Logo-universal-universal"}));
  EXPECT_FALSE(FManager->Contains("Logo"));
  EXPECT_TRUE(FManager->GetAllAssets().empty());
}

// The three X variants were added as ios, universal-watch, android, but are announced as
// android-universal, ios-universal, universal-watch; the unrelated "Keep" stays.
TEST_F(AssetsManagerTest, RemovingANameAnnouncesEveryVariantByDeviceClassThenPlatform) {
  AddTestAsset(*FManager, "X", P::iOS, D::Universal);
  AddTestAsset(*FManager, "X", P::Universal, D::Watch);
  AddTestAsset(*FManager, "X", P::Android, D::Universal);
  AddTestAsset(*FManager, "Keep");
  FManager->Remove(TovAssetName("X"));
  EXPECT_EQ(FRemoved, (Names{"X-android-universal", "X-ios-universal", "X-universal-watch"}));
  EXPECT_EQ(FManager->GetAssetsNames(), (Names{"Keep"}));
  FRemoved.clear();
  // A name with no variants posts nothing, unlike removal of a single variant.
  FManager->Remove(TovAssetName("Unknown"));
  EXPECT_TRUE(FRemoved.empty());

  AddTestAsset(*FManager, "Theme\\A");
  AddTestAsset(*FManager, "Theme\\B");
  // Removal by predicate drops both Theme names; an empty predicate removes nothing.
  FManager->Remove(TovAssetsManager::TovAssetNamePredicate(
      [](const TovAssetName& name) { return name.starts_with("Theme\\"); }));
  EXPECT_EQ(FManager->GetAssetsNames(), (Names{"Keep"}));
  FManager->Remove(TovAssetsManager::TovAssetNamePredicate());
  EXPECT_EQ(FManager->GetAssetsNames(), (Names{"Keep"}));
}

// Every query returns results in adding order, and grouping yields one group per name in order of
// first adding.
TEST_F(AssetsManagerTest, QueriesFollowTheOrderOfAdding) {
  AddTestAsset(*FManager, "Theme\\A");
  AddTestAsset(*FManager, "B", P::Android);
  AddTestAsset(*FManager, "Theme\\A", P::iOS);
  TTestAsset* empty = AddTestAsset(*FManager, "C");
  // C is found but flagged empty, so IsEmpty reports true for it, just as for B, which has no
  // variant on the current platform.
  empty->Empty = true;
  auto theme = [](const TovAssetName& name) { return name.starts_with("Theme\\"); };
  EXPECT_EQ(FManager->GetAssetsNames(theme), (Names{"Theme\\A"}));
  EXPECT_EQ(Ids(FManager->GetAssets(TovAssetsManager::TovAssetNamePredicate(theme))),
            (Names{"Theme\\A-universal-universal", "Theme\\A-ios-universal"}));
  EXPECT_EQ(Ids(FManager->GetAssets(TovAssetsManager::TovAssetPredicate(
                [](const TovAsset* asset) { return asset->Platform() != P::Universal; }))),
            (Names{"B-android-universal", "Theme\\A-ios-universal"}));
  const std::vector<Owned<TovAssetGroup>> groups = FManager->GetGroupedAssets();
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0]->Name(), "Theme\\A");
  EXPECT_EQ(Ids(groups[0]->Assets()),
            (Names{"Theme\\A-universal-universal", "Theme\\A-ios-universal"}));
  EXPECT_EQ(groups[1]->Name(), "B");
  EXPECT_EQ(groups[2]->Name(), "C");
  EXPECT_TRUE(FManager->IsEmpty("C"));
  EXPECT_TRUE(FManager->IsEmpty("B"));  // not found on this platform
  EXPECT_FALSE(FManager->IsEmpty("Theme\\A"));
}

// Renaming keeps each variant at its place in GetAllAssets, but the new name goes to the end of
// GetAssetsNames. The characters *, : and ? are dropped, so "N*e:w?" becomes "New", and no removal
// is announced.
TEST_F(AssetsManagerTest, RenameMovesEveryVariantInPlace) {
  AddTestAsset(*FManager, "First");
  AddTestAsset(*FManager, "Old");
  AddTestAsset(*FManager, "Old", P::Android, D::Phone);
  AddTestAsset(*FManager, "Last");
  EXPECT_TRUE(FManager->Rename("Old", "N*e:w?"));
  EXPECT_EQ(Ids(FManager->GetAllAssets()),
            (Names{"First-universal-universal", "New-universal-universal", "New-android-phone",
                   "Last-universal-universal"}));
  EXPECT_EQ(FManager->GetAssetsNames(), (Names{"First", "Last", "New"}));
  EXPECT_TRUE(FManager->Contains("New", P::Android, D::Phone));
  EXPECT_FALSE(FManager->Contains("Old", P::Android, D::Phone));
  EXPECT_TRUE(FRemoved.empty());

  // A name made of such characters is refused, as is renaming an unknown name; both return false
  // and leave the names as they were.
  EXPECT_FALSE(FManager->Rename("New", "*?!"));
  EXPECT_FALSE(FManager->Rename("Unknown", "Other"));
  EXPECT_EQ(FManager->GetAssetsNames(), (Names{"First", "Last", "New"}));
}

// A rename moves all variants or none: the phone variant of A would take B's id, so even the
// universal A stays.
TEST_F(AssetsManagerTest, RenameOntoATakenIdChangesNothing) {
  TTestAsset* a = AddTestAsset(*FManager, "A");
  TTestAsset* aPhone = AddTestAsset(*FManager, "A", P::Android, D::Phone);
  TTestAsset* b = AddTestAsset(*FManager, "B", P::Android, D::Phone);
  // A's phone variant would take B's id: no variant of A moves.
  EXPECT_FALSE(FManager->Rename("A", "B"));
  EXPECT_EQ(a->Name(), "A");
  EXPECT_EQ(aPhone->Name(), "A");
  EXPECT_EQ(FManager->GetAssetsNames(), (Names{"A", "B"}));
  TovAsset* found = nullptr;
  ASSERT_TRUE(FManager->Find("B", P::Android, D::Phone, found));
  EXPECT_EQ(found, b);
  ASSERT_TRUE(FManager->Find("A", P::Android, D::Phone, found));
  EXPECT_EQ(found, aPhone);
  // Without a clash the name may join an existing one.
  FManager->Remove(aPhone);
  // Once the clashing variant is gone, A's universal variant joins the existing name B.
  EXPECT_TRUE(FManager->Rename("A", "B"));
  EXPECT_EQ(FManager->GetAssetsNames(), (Names{"B"}));
  EXPECT_EQ(Ids(FManager->GetAllAssets()), (Names{"B-universal-universal", "B-android-phone"}));
}

// Both names' links are told: the old link reports nullptr and the new one reports the asset,
// whose client count stays 1 because one link let go as the other took it.
TEST_F(AssetsManagerTest, RenameTellsTheLinksOfBothNames) {
  AddTestAsset(*FManager, "Old");
  TLinkRecorder oldRecorder, newRecorder;
  Owned<TovAssetLink> oldLink = MakeLink("Old", oldRecorder);
  Owned<TovAssetLink> newLink = MakeLink("New", newRecorder);
  ASSERT_NE(oldLink->Asset(), nullptr);
  TovAsset* asset = oldLink->Asset();
  EXPECT_EQ(asset->ClientsCount(), 1);
  EXPECT_TRUE(FManager->Rename("Old", "New"));
  EXPECT_EQ(oldRecorder.Assets, (std::vector<TovAsset*>{nullptr}));
  EXPECT_EQ(newRecorder.Assets, (std::vector<TovAsset*>{asset}));
  EXPECT_EQ(oldLink->Asset(), nullptr);
  EXPECT_EQ(newLink->Asset(), asset);
  EXPECT_EQ(asset->ClientsCount(), 1);
}

// Clear posts one cleared message, empties the manager and tells every link, including one whose
// name never resolved.
TEST_F(AssetsManagerTest, ClearAnnouncesFreesAndLeavesEveryLinkEmpty) {
  AddTestAsset(*FManager, "A");
  AddTestAsset(*FManager, "B");
  TLinkRecorder a, other;
  Owned<TovAssetLink> linkA = MakeLink("A", a);
  Owned<TovAssetLink> linkOther = MakeLink("Other", other);
  FManager->Clear();
  EXPECT_EQ(FCleared, 1);
  EXPECT_TRUE(FManager->GetAllAssets().empty());
  EXPECT_TRUE(FManager->GetAssetsNames().empty());
  EXPECT_EQ(linkA->Asset(), nullptr);
  // A's link hears of its asset's end, then of the clearing; the other only of the clearing.
  EXPECT_EQ(a.Assets, (std::vector<TovAsset*>{nullptr, nullptr}));
  EXPECT_EQ(other.Assets, (std::vector<TovAsset*>{nullptr}));
}

// Adding Theme\X reaches the link named Theme\X and the link whose name Dark\X is missing, so that
// it falls back to the default. The third link also has Theme\X as default, but its own name
// Dark\Y resolved first.
TEST_F(AssetsManagerTest, LinksOfTheNameOrOfAnUnusedDefaultReResolve) {
  TLinkRecorder byName, byDefault, defaultUnused;
  Owned<TovAssetLink> linkByName = MakeLink("Theme\\X", byName);
  Owned<TovAssetLink> linkByDefault = MakeLink("Dark\\X", byDefault);
  linkByDefault->SetDefaultName("Theme\\X");
  Owned<TovAssetLink> linkDefaultUnused = MakeLink("Dark\\Y", defaultUnused);
  AddTestAsset(*FManager, "Dark\\Y");
  linkDefaultUnused->SetDefaultName("Theme\\X");
  byDefault.Assets.clear();
  defaultUnused.Assets.clear();

  TTestAsset* x = AddTestAsset(*FManager, "Theme\\X");
  EXPECT_EQ(byName.Assets, (std::vector<TovAsset*>{x}));
  EXPECT_EQ(byDefault.Assets, (std::vector<TovAsset*>{x}));
  EXPECT_EQ(linkByDefault->Source(), TovAssetLink::TovAssetSource::DefaultName);
  // Its own name resolved this link, so the default's change is not its business.
  EXPECT_TRUE(defaultUnused.Assets.empty());
  // Changing the asset's data sends a second report to both links that hold it, and still nothing
  // to the one that does not.
  x->SetData(3);
  EXPECT_EQ(byName.Assets.size(), 2u);
  EXPECT_EQ(byDefault.Assets.size(), 2u);
  EXPECT_TRUE(defaultUnused.Assets.empty());
}

// The handler removes the asset while the link is still reporting it, so the link cannot resolve
// again; the test checks that it holds nothing afterwards.
TEST_F(AssetsManagerTest, AChangeHandlerThatRemovesItsAssetLeavesNoStaleLink) {
  AddTestAsset(*FManager, "A");
  TLinkRecorder recorder;
  bool removed = false;
  recorder.Action = [&](TovAsset* asset) {
    if (asset && !removed) {
      removed = true;
      FManager->Remove(TovAssetName("A"));
    }
  };
  Owned<TovAssetLink> link = Make<TovAssetLink>(FManager.get(), recorder.Event());
  // The link is inside its own change when the asset goes: it cannot
  // re-resolve then, but it lets go of the asset all the same.
  link->SetName("A");
  EXPECT_TRUE(removed);
  EXPECT_EQ(link->Asset(), nullptr);
  EXPECT_EQ(link->Source(), TovAssetLink::TovAssetSource::None);
  // Freeing the link releases nothing (a stale asset would be a use after free).
  link.reset();
}

// Freeing an owned asset directly removes it from the manager's lists, and the link that held it
// reports nullptr.
TEST_F(AssetsManagerTest, AnOwnedAssetFreedByOthersLeavesTheManager) {
  TTestAsset* a = AddTestAsset(*FManager, "A");
  AddTestAsset(*FManager, "B");
  TLinkRecorder recorder;
  Owned<TovAssetLink> link = MakeLink("A", recorder);
  Free(a);
  EXPECT_EQ(Ids(FManager->GetAllAssets()), (Names{"B-universal-universal"}));
  EXPECT_EQ(FManager->GetAssetsNames(), (Names{"B"}));
  EXPECT_EQ(link->Asset(), nullptr);
  EXPECT_EQ(recorder.Assets, (std::vector<TovAsset*>{nullptr}));
}

// Destroying the manager with live links tells each link nullptr and logs one error per failing
// handler, and the warning counts the two links still alive. It also posts one cleared message,
// and the links lose their manager pointer.
TEST_F(AssetsManagerTest, FreeingTheManagerDetachesLinksAndLogsEachFailingOne) {
  AddTestAsset(*FManager, "A");
  TLinkRecorder failing, quiet;
  failing.Action = [](TovAsset* asset) {
    if (!asset) throw EovException("handler failed");
  };
  Owned<TovAssetLink> first = MakeLink("A", failing);
  Owned<TovAssetLink> second = MakeLink("A", quiet);
  FManager.reset();
  // Both links were told; the first one's failure is logged and did not stop the second.
  EXPECT_EQ(failing.Assets, (std::vector<TovAsset*>{nullptr}));
  EXPECT_EQ(quiet.Assets, (std::vector<TovAsset*>{nullptr}));
  EXPECT_EQ(Errors(), (Names{"[Assets]: An asset link failed to follow an asset that is "
                             "destroyed: name=\"A\", message=\"handler failed\""}));
  EXPECT_EQ(Lines(TovLogLevel::Warning),
            (Names{"[Assets]: Менеджер ресурсов удаляется. Однако, не все ссылки на ресурсы "
                   "удалены. count=2"}));
  EXPECT_EQ(FCleared, 1);
  // The links no longer reach the freed manager, now or when they go.
  EXPECT_EQ(first->AssetsManager(), nullptr);
  // With no manager, SetName resolves nothing and does not throw.
  second->SetName("B");
  EXPECT_EQ(second->Asset(), nullptr);
  first.reset();
  second.reset();
}

// Removes an asset when another one is released from memory: the release
// event is user code that runs while a link switches assets.
class TRemoveOnRelease : public TObject {
 public:
  // Hook for the release-from-memory event: the first time the Released asset is asked about, it
  // removes Victim from the manager; needRelease is never changed.
  void Decide(const TovAsset* asset, bool& needRelease) {
    (void)needRelease;
    if (asset->Name() != Released || Removed) return;
    Removed = true;
    Manager->Remove(Victim);
  }

  TovAssetsManager* Manager = nullptr;
  TovAssetName Released;
  TovAssetName Victim;
  bool Removed = false;
};

// The link switches from fallback Theme\A to the new Theme\B, and asking whether A may be released
// removes B. The link must end on the fallback with one client, not on B.
TEST_F(AssetsManagerTest, AReleaseEventThatRemovesTheNewAssetLeavesTheLinkOnTheFallback) {
  TTestAsset* fallback = AddTestAsset(*FManager, "Theme\\A");
  TLinkRecorder recorder;
  Owned<TovAssetLink> link = MakeLink("Theme\\B", recorder);
  link->SetDefaultName("Theme\\A");
  ASSERT_EQ(link->Asset(), fallback);
  TRemoveOnRelease remover;
  remover.Manager = FManager.get();
  remover.Released = "Theme\\A";
  remover.Victim = "Theme\\B";
  FManager->SetOnShouldReleaseFromMemoryEvent(
      TovAssetsManager::TovShouldReleaseFromMemoryEvent::Bind<&TRemoveOnRelease::Decide>(&remover));
  // The link lets go of the fallback for B; the release event removes B
  // before the link holds it (and before Add returns it).
  (void)FManager->Add(Make<TTestAsset>("Theme\\B"));
  EXPECT_TRUE(remover.Removed);
  EXPECT_FALSE(FManager->Contains("Theme\\B"));
  EXPECT_EQ(link->Asset(), fallback);
  EXPECT_EQ(link->Source(), TovAssetLink::TovAssetSource::DefaultName);
  EXPECT_EQ(fallback->ClientsCount(), 1);
  // The event is reset before the remover goes out of scope.
  FManager->SetOnShouldReleaseFromMemoryEvent({});
}

// A link that adds a fallback when its asset goes would add it to a manager
// that has already let go of its assets, and nobody would free it.
TEST_F(AssetsManagerTest, NothingIsAddedWhileTheManagerIsDestroyed) {
  // During destruction the handler's Add throws; the link's failure is logged with that message,
  // and the fallback is never added.
  AddTestAsset(*FManager, "A");
  TovAssetsManager* manager = FManager.get();
  TLinkRecorder recorder;
  recorder.Action = [&](TovAsset* asset) {
    if (!asset) AddTestAsset(*manager, "Fallback");
  };
  Owned<TovAssetLink> link = MakeLink("A", recorder);
  FManager.reset();
  EXPECT_EQ(Errors(), (Names{"[Assets]: An asset link failed to follow an asset that is "
                             "destroyed: name=\"A\", message=\"Cannot add an asset to a manager "
                             "that is being destroyed: id=\"Fallback-universal-universal\"\""}));
  EXPECT_EQ(link->Asset(), nullptr);
}

// The test units provide a current manager that a link made without arguments attaches to;
// shutting the units down leaves none.
TEST_F(AssetsManagerTest, TheUnitMakesTheProcessManager) {
  ASSERT_TRUE(TovAssetsManager::HasCurrent());
  TovAssetsManager* current = TovAssetsManager::GetCurrent();
  Owned<TovAssetLink> link = Make<TovAssetLink>();
  EXPECT_EQ(link->AssetsManager(), current);
  AddTestAsset(*current, "Theme\\Back");
  link->SetName("Theme\\Back");
  EXPECT_TRUE(link->HasAsset());
  link.reset();
  FUnits.Shutdown();
  EXPECT_FALSE(TovAssetsManager::HasCurrent());
}

}  // namespace
}  // namespace ovr
