// The manager tells only the links filed under a changed name. Change
// handlers here free, make and rename links and add, remove and rename assets
// at random, so that links move between names while a name's links are told;
// afterwards every link must hold what its names resolve, which it does only
// if each change reached exactly the links of its name.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "tests/assets/assets_fixture.h"
#include "tests/assets/test_asset.h"

namespace ovr {
namespace {

using test::TTestAsset;

constexpr const char* kNames[] = {"A", "B", "Theme\\A", "Theme\\B", "Dark\\A", "C"};
constexpr size_t kNameCount = std::size(kNames);

class TChaos : public TObject {
 public:
  TChaos(TovAssetsManager* manager, uint32_t seed) : FManager(manager), FRandom(seed) {}
  ~TChaos() override {
    for (TovAssetLink* link : FLinks) Free(link);
  }

  void MakeLink() {
    Owned<TovAssetLink> link = Make<TovAssetLink>(
        FManager, TovAssetLink::TovAssetLinkChangedEvent::Bind<&TChaos::Changed>(this));
    FLinks.push_back(link.release());
    FLinks.back()->SetDefaultName(Name());
    if (!FLinks.empty() && Pick(2) == 0) FLinks.back()->SetName(Name());
  }

  /// One change of a link or of an asset.
  void Act() {
    switch (Pick(9)) {
      case 0:
        MakeLink();
        break;
      case 1:
        if (!FLinks.empty()) {
          const size_t i = Pick(FLinks.size());
          TovAssetLink* link = FLinks[i];
          FLinks.erase(FLinks.begin() + static_cast<ptrdiff_t>(i));
          Free(link);
        }
        break;
      case 2:
        if (!FLinks.empty()) FLinks[Pick(FLinks.size())]->SetName(Name());
        break;
      case 3:
        if (!FLinks.empty()) FLinks[Pick(FLinks.size())]->SetDefaultName(Name());
        break;
      case 4:
        if (!FLinks.empty())
          FLinks[Pick(FLinks.size())]->SetDefaultPrefixName(Pick(2) ? "Dark" : "Theme");
        break;
      case 5:
        if (!FLinks.empty()) FLinks[Pick(FLinks.size())]->SetNameWithoutChange(Name());
        break;
      case 6:
        if (const std::string name = Name(); !FManager->Contains(name))
          FManager->Add(Make<TTestAsset>(name));
        break;
      case 7:
        FManager->Remove(std::string(Name()));
        break;
      default:
        FManager->Rename(Name(), Name());
        break;
    }
  }

  /// Every link holds what its names find now.
  void Check() const {
    for (TovAssetLink* link : FLinks) {
      SCOPED_TRACE(link->Name() + " / " + link->DefaultName());
      TovAsset* expected = nullptr;
      if (link->Name().empty() || !FManager->Find(link->Name(), expected))
        if (link->DefaultName().empty() || !FManager->Find(link->DefaultName(), expected))
          expected = nullptr;
      EXPECT_EQ(link->Asset(), expected);
    }
  }

  bool Acting = true;
  int Depth = 0;

 private:
  void Changed(TObject*, TovAsset*) {
    if (!Acting || Depth > 3 || Pick(3) != 0) return;
    ++Depth;
    Act();
    --Depth;
  }
  std::string Name() { return kNames[Pick(kNameCount)]; }
  size_t Pick(size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(FRandom); }

  TovAssetsManager* FManager;
  std::mt19937 FRandom;
  std::vector<TovAssetLink*> FLinks;  ///< owned
};

class AssetLinksIndexTest : public test::AssetsTest {};

TEST_F(AssetLinksIndexTest, EveryChangeReachesTheLinksOfItsNameWhateverHandlersDo) {
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Owned<TovAssetsManager> manager = Make<TovAssetsManager>();
    {
      Owned<TChaos> chaos = Make<TChaos>(manager.get(), seed);
      for (int i = 0; i < 20; ++i) chaos->MakeLink();
      for (int i = 0; i < 200; ++i) chaos->Act();
      // Without handlers, only the index decides who is told.
      chaos->Acting = false;
      for (int i = 0; i < 100; ++i) chaos->Act();
      chaos->Check();
      if (HasFailure()) return;
    }
    EXPECT_EQ(manager->Links().Count(), 0);
  }
}

}  // namespace
}  // namespace ovr
