#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "tests/assets/assets_fixture.h"
#include "tests/assets/test_asset.h"

namespace ovr {
namespace {

using test::AddTestAsset;
using test::TLinkRecorder;
using test::TTestAsset;
using TSource = TovAssetLink::TovAssetSource;

class AssetLinksTest : public test::AssetsTest {
 protected:
  Owned<TovAssetsManager> FManager = Make<TovAssetsManager>();
  TLinkRecorder FRecorder;
  Owned<TovAssetLink> FLink = Make<TovAssetLink>(FManager.get(), FRecorder.Event());
};

TEST_F(AssetLinksTest, NamesSplitIntoPrefixAndRelativeName) {
  EXPECT_EQ(FLink->DefaultPrefixName(), "Theme");
  EXPECT_EQ(FLink->Name(), "");
  FLink->SetName("Theme\\Icons\\Back");
  EXPECT_EQ(FLink->PrefixName(), "Theme");
  EXPECT_EQ(FLink->RelativeName(), "Icons\\Back");
  FLink->SetName("Background");
  EXPECT_EQ(FLink->PrefixName(), "");
  EXPECT_EQ(FLink->Name(), "Background");
  FLink->SetDefaultName("Theme\\Background");
  EXPECT_EQ(FLink->DefaultName(), "Theme\\Background");
}

TEST_F(AssetLinksTest, ResolvesTheNameThenTheDefaultAndHoldsOneClient) {
  TTestAsset* fallback = AddTestAsset(*FManager, "Theme\\Background");
  FLink->SetDefaultName("Theme\\Background");
  FLink->SetName("Dark\\Background");
  EXPECT_EQ(FLink->Asset(), fallback);
  EXPECT_EQ(FLink->Source(), TSource::DefaultName);
  EXPECT_EQ(fallback->ClientsCount(), 1);

  TTestAsset* dark = AddTestAsset(*FManager, "Dark\\Background");
  EXPECT_EQ(FLink->Asset(), dark);
  EXPECT_EQ(FLink->Source(), TSource::Name);
  EXPECT_EQ(fallback->ClientsCount(), 0);
  EXPECT_EQ(dark->ClientsCount(), 1);

  // The same name again does nothing; a direct Change always reports.
  FRecorder.Assets.clear();
  FLink->SetName("Dark\\Background");
  EXPECT_TRUE(FRecorder.Assets.empty());
  FLink->Change();
  EXPECT_EQ(FRecorder.Assets, (std::vector<TovAsset*>{dark}));
  EXPECT_EQ(dark->ClientsCount(), 1);

  FLink.reset();
  EXPECT_EQ(dark->ClientsCount(), 0);
}

TEST_F(AssetLinksTest, MovingTheDefaultPrefixCarriesANameThatUsesIt) {
  AddTestAsset(*FManager, "Theme\\Back");
  TTestAsset* dark = AddTestAsset(*FManager, "Dark\\Back");
  FLink->SetName("Theme\\Back");
  FLink->SetDefaultPrefixName("Dark");
  EXPECT_EQ(FLink->PrefixName(), "Dark");
  EXPECT_EQ(FLink->Asset(), dark);

  // A name with another prefix stays where it is.
  TLinkRecorder other;
  Owned<TovAssetLink> link = Make<TovAssetLink>(FManager.get(), other.Event());
  link->SetName("Own\\Back");
  link->SetDefaultPrefixName("Light");
  EXPECT_EQ(link->PrefixName(), "Own");
}

TEST_F(AssetLinksTest, SetNameWithoutChangeResolvesSilently) {
  TTestAsset* asset = AddTestAsset(*FManager, "A");
  FLink->SetNameWithoutChange("A");
  EXPECT_EQ(FLink->Asset(), asset);
  EXPECT_EQ(asset->ClientsCount(), 1);
  EXPECT_TRUE(FRecorder.Assets.empty());
}

TEST_F(AssetLinksTest, AChangeCausedByAChangeHandlerIsIgnored) {
  int calls = 0;
  FRecorder.Action = [&](TovAsset*) {
    ++calls;
    FLink->Change();
  };
  FLink->SetName("A");
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(FLink->State().Contains(TovAssetLink::TovState::Changing));
  // A failing handler leaves the guard cleared.
  FRecorder.Action = [](TovAsset*) { throw EovException("boom"); };
  EXPECT_THROW(FLink->Change(), EovException);
  EXPECT_FALSE(FLink->State().Contains(TovAssetLink::TovState::Changing));
}

// A handler that renames its link (as a theme change does) has its nested
// change dropped by the guard; the link resolves again once the handler
// returns, so that it holds what it names and the handler hears it.
TEST_F(AssetLinksTest, ARenameByAChangeHandlerResolvesAgainAfterIt) {
  struct TCase {
    const char* Label;
    std::function<void(TovAssetLink&)> Rename;
    const char* Expected;  ///< the name of the asset held at the end
  };
  const TCase cases[] = {
      {"SetName", [](TovAssetLink& link) { link.SetName("B"); }, "B"},
      {"SetPrefixName", [](TovAssetLink& link) { link.SetPrefixName("Dark"); }, "Dark\\A"},
      {"SetDefaultPrefixName",
       [](TovAssetLink& link) {
         link.SetName("Theme\\A");
         link.SetDefaultPrefixName("Dark");
       },
       "Dark\\A"},
      {"renamed and back",
       [](TovAssetLink& link) {
         link.SetName("B");
         link.SetName("A");
       },
       "A"},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Label);
    Owned<TovAssetsManager> manager = Make<TovAssetsManager>();
    TTestAsset* a = AddTestAsset(*manager, "A");
    AddTestAsset(*manager, "Theme\\A");
    AddTestAsset(*manager, "B");
    AddTestAsset(*manager, "Dark\\A");
    TLinkRecorder recorder;
    Owned<TovAssetLink> link = Make<TovAssetLink>(manager.get(), recorder.Event());
    int calls = 0;
    recorder.Action = [&](TovAsset*) {
      if (++calls == 1) test.Rename(*link);
    };
    link->SetName("A");
    TovAsset* expected = nullptr;
    ASSERT_TRUE(manager->Find(test.Expected, expected));
    EXPECT_EQ(link->Asset(), expected);
    EXPECT_EQ(link->Asset()->ClientsCount(), 1);
    EXPECT_EQ(a->ClientsCount(), expected == a ? 1 : 0);
    // One change for the first name, one for the rename, unless it came back.
    const std::vector<TovAsset*> heard =
        expected == a ? std::vector<TovAsset*>{a} : std::vector<TovAsset*>{a, expected};
    EXPECT_EQ(recorder.Assets, heard);
    EXPECT_FALSE(link->State().Contains(TovAssetLink::TovState::Changing));
  }
}

// The manager's report of an asset added under the link's name reaches the
// link through a change, which the guard drops while the link's own handler
// runs: the link resolves again once the handler returns. An asset removed
// meanwhile has let go of the link itself, which then reports that it holds
// nothing: no handler is left with the asset that went as the last it heard.
TEST_F(AssetLinksTest, AnAssetAddedOrRemovedByAChangeHandlerIsResolvedAfterIt) {
  for (const bool add : {true, false}) {
    SCOPED_TRACE(add ? "added" : "removed");
    Owned<TovAssetsManager> manager = Make<TovAssetsManager>();
    if (!add) AddTestAsset(*manager, "C");
    TLinkRecorder recorder;
    Owned<TovAssetLink> link = Make<TovAssetLink>(manager.get(), recorder.Event());
    int calls = 0;
    recorder.Action = [&](TovAsset*) {
      if (++calls > 1) return;
      if (add)
        AddTestAsset(*manager, "C");
      else
        manager->Remove(TovAssetName("C"));
    };
    link->SetName("C");
    TovAsset* found = nullptr;
    EXPECT_EQ(manager->Find("C", found), add);
    EXPECT_EQ(link->Asset(), found);
    EXPECT_EQ(recorder.Assets.size(), 2u);
    EXPECT_EQ(recorder.Assets.back(), found);
    if (found) {
      EXPECT_EQ(found->ClientsCount(), 1);
    }
  }
}

// Moving the default reaches only the links that its name did not resolve:
// one that holds the asset of its own name stays as it is and reports nothing.
TEST_F(AssetLinksTest, ANewDefaultReResolvesOnlyLinksWithoutTheirOwnName) {
  TTestAsset* own = AddTestAsset(*FManager, "Own\\X");
  TTestAsset* themeD = AddTestAsset(*FManager, "Theme\\D");
  TTestAsset* darkD = AddTestAsset(*FManager, "Dark\\D");
  TTestAsset* themeE = AddTestAsset(*FManager, "Theme\\E");
  struct TSetter {
    const char* Name;
    std::function<void(TovAssetLink&)> Set;
    TTestAsset* Found;  ///< what a link that follows the default holds afterwards
  };
  const TSetter setters[] = {
      {"DefaultName", [](TovAssetLink& l) { l.SetDefaultName("Theme\\E"); }, themeE},
      {"SetDefault", [](TovAssetLink& l) { l.SetDefault("Theme", "E"); }, themeE},
      {"DefaultPrefixName", [](TovAssetLink& l) { l.SetDefaultPrefixName("Dark"); }, darkD},
  };
  struct TStart {
    TSource Source;
    const char* Name;
    const char* DefaultName;
    TTestAsset* Held;
  };
  // Each name has another prefix than the default, so no name moves with it.
  const TStart starts[] = {
      {TSource::Name, "Own\\X", "Theme\\D", own},
      {TSource::DefaultName, "Own\\Missing", "Theme\\D", themeD},
      {TSource::None, "Own\\Missing", "Light\\D", nullptr},
  };
  for (const TSetter& setter : setters) {
    for (const TStart& start : starts) {
      const std::string label = std::string(setter.Name) + " from source " +
                                std::to_string(static_cast<int>(start.Source));
      TLinkRecorder recorder;
      Owned<TovAssetLink> link = Make<TovAssetLink>(FManager.get(), recorder.Event());
      link->SetName(start.Name);
      link->SetDefaultName(start.DefaultName);
      ASSERT_EQ(link->Source(), start.Source) << label;
      ASSERT_EQ(link->Asset(), start.Held) << label;
      recorder.Assets.clear();
      setter.Set(*link);
      if (start.Source == TSource::Name) {
        EXPECT_TRUE(recorder.Assets.empty()) << label;
        EXPECT_EQ(link->Asset(), own) << label;
        EXPECT_EQ(link->Source(), TSource::Name) << label;
      } else {
        EXPECT_EQ(recorder.Assets, (std::vector<TovAsset*>{setter.Found})) << label;
        EXPECT_EQ(link->Source(), TSource::DefaultName) << label;
      }
      EXPECT_EQ(link->PrefixName(), "Own") << label;
    }
  }
}

// A link without a name (or without a default) has nothing to look for: an
// asset that someone named "" is not everybody's asset.
TEST_F(AssetLinksTest, AnEmptyNameNeverResolves) {
  AddTestAsset(*FManager, "");
  FLink->Change();
  EXPECT_EQ(FLink->Asset(), nullptr);
  EXPECT_EQ(FLink->Source(), TSource::None);
  FLink->SetName("Theme\\Missing");
  EXPECT_EQ(FLink->DefaultName(), "");
  EXPECT_EQ(FLink->Asset(), nullptr);
  TTestAsset* named = AddTestAsset(*FManager, "Theme\\Missing");
  EXPECT_EQ(FLink->Asset(), named);
  FManager->Remove(named);
  EXPECT_EQ(FLink->Asset(), nullptr);
  EXPECT_EQ(FLink->Source(), TSource::None);
}

TEST_F(AssetLinksTest, LinksFreedDuringAWalkAreSkippedAndPurgedAtItsEnd) {
  Owned<TovAssetsManager> manager = Make<TovAssetsManager>();
  std::vector<Owned<TovAssetLink>> links;
  for (int i = 0; i < 4; ++i) links.push_back(Make<TovAssetLink>(manager.get(), nullptr));
  TovAssetLinks& list = manager->Links();
  ASSERT_EQ(list.Count(), 4);
  std::vector<TovAssetLink*> visited;
  TovAssetLink* added = nullptr;
  list.Iterate([&](TovAssetLink* link) {
    visited.push_back(link);
    if (link == links[0].get()) {
      // Later links freed in either order, and one added, in a nested walk.
      links[3].reset();
      links[2].reset();
      list.Iterate([](TovAssetLink*) {});
      EXPECT_EQ(list.Count(), 4);
      added = Make<TovAssetLink>(manager.get(), nullptr).release();
    }
  });
  EXPECT_EQ(visited, (std::vector<TovAssetLink*>{links[0].get(), links[1].get()}));
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Links(), (std::vector<TovAssetLink*>{links[0].get(), links[1].get(), added}));
  Free(added);
  EXPECT_EQ(list.Count(), 2);
}

TEST_F(AssetLinksTest, AFailingConsumerStillEndsTheWalk) {
  Owned<TovAssetsManager> manager = Make<TovAssetsManager>();
  Owned<TovAssetLink> a = Make<TovAssetLink>(manager.get(), nullptr);
  Owned<TovAssetLink> b = Make<TovAssetLink>(manager.get(), nullptr);
  TovAssetLinks& list = manager->Links();
  EXPECT_THROW(list.Iterate([&](TovAssetLink*) {
    a.reset();
    throw EovException("stop");
  }),
               EovException);
  // The purge ran: the freed link's entry is gone, and a later removal is immediate.
  EXPECT_EQ(list.Count(), 1);
  b.reset();
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace
}  // namespace ovr
