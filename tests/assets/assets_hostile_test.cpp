// Seeded sequences of hostile user code around the assets manager: at every
// call out (a link's change and colour events, the release event, the
// predicates of the walks, the save filter) the handler takes a random action
// from a table, which may free the sender, another asset, a link or the
// manager, clear, add, remove, rename, hold and release, or start another
// call out. Any sanitizer report, abort or hang fails; the seed is printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/assets.h"
#include "assets/assets_color.h"
#include "assets/assets_factory.h"
#include "foundation/exceptions.h"
#include "tests/assets/assets_fixture.h"
#include "tests/assets/test_asset.h"
#include "tests/support/hostile_runs.h"
#include "tests/support/watchdog.h"

namespace ovr {
namespace {

using test::THostileRandom;
using test::TTestAsset;

const char* const kNames[] = {"A", "B", "Theme\\A", "Theme\\B", "Other\\A", ""};
const TovPlatform kPlatforms[] = {TovPlatform::Universal, TovPlatform::Android};

enum class TAction : uint8_t {
  Nothing,
  FreeSender,
  FreeAsset,
  FreeLink,
  FreeManager,
  Clear,
  Add,
  RemoveName,
  RemoveVariant,
  RemoveAsset,
  RemoveByPredicate,
  Rename,
  SetName,
  SetNameWithoutChange,
  SetColorWithoutChange,
  SetDefaultName,
  SetDefaultPrefix,
  SetDefaultColor,
  HoldAndRelease,
  ChangeAsset,
  MakeLink,
  NotifyAll,
  WalkAssets,
  WalkNames,
  Save,
  Load,
  ToggleAutorelease,
  Count
};

// The world of one sequence: the manager and the links, which only the
// actions free; assets are never kept across a call out, but found again.
class THostileWorld : public TObject {
 public:
  THostileWorld(uint64_t seed, fakes::TFakeFileReaderService& files)
      : FRandom(seed), FFiles(files) {}

  void Run() {
    FManager = Make<TovAssetsManager>().release();
    FManager->SetOnShouldReleaseFromMemoryEvent(
        TovAssetsManager::TovShouldReleaseFromMemoryEvent::Bind<&THostileWorld::OnRelease>(this));
    for (int i = 0, n = 1 + int(FRandom.Below(5)); i < n; ++i) Do(TAction::Add, nullptr);
    for (int i = 0, n = 1 + int(FRandom.Below(4)); i < n; ++i) Do(TAction::MakeLink, nullptr);
    while (FBudget > 0) Act(nullptr);
    Check();
    // Quiet from here: what the handlers are told while all goes is ignored.
    FBudget = 0;
    while (!FLinks.empty()) FreeLinkAt(FLinks.size() - 1);
    FreeManager();
  }

 private:
  // The handlers of every call out.
  void OnChange(TObject* sender, TovAsset* asset) {
    (void)asset;
    Act(sender);
  }
  void OnColor(TObject* sender, TAlphaColor color) {
    (void)color;
    Act(sender);
  }
  void OnRelease(const TovAsset* asset, bool& needRelease) {
    if (FRandom.Chance(0.3)) needRelease = !needRelease;
    Act(const_cast<TovAsset*>(asset));
  }

  /// One random action, while the budget and the depth last.
  void Act(TObject* sender) {
    if (FBudget <= 0 || FDepth >= 6) return;
    --FBudget;
    ++FDepth;
    Do(static_cast<TAction>(FRandom.Below(size_t(TAction::Count))), sender);
    --FDepth;
  }

  void Do(TAction action, TObject* sender) {
    try {
      DoUnprotected(action, sender);
    } catch (const Exception&) {
      // Refusals (a taken id, a manager being destroyed, no writer) are answers too.
    }
  }

  void DoUnprotected(TAction action, TObject* sender) {
    const bool running = FManager && FManager->State() == TovAssetsManager::TovState::Running;
    switch (action) {
      case TAction::Nothing:
        break;
      case TAction::FreeSender:
        if (auto* link = dynamic_cast<TovAssetLink*>(sender)) {
          FreeLink(link);
        } else if (auto* asset = dynamic_cast<TovAsset*>(sender)) {
          // The release event's asset: alive, and owned by a manager (no
          // link holds an asset that is being freed).
          Free(asset);
        }
        break;
      case TAction::FreeAsset:
        if (TovAsset* asset = AnyAsset()) Free(asset);
        break;
      case TAction::FreeLink:
        if (!FLinks.empty()) FreeLinkAt(FRandom.Below(FLinks.size()));
        break;
      case TAction::FreeManager:
        FreeManager();
        break;
      case TAction::Clear:
        if (FManager) FManager->Clear();
        break;
      case TAction::Add:
        if (running) AddAsset();
        break;
      case TAction::RemoveName:
        if (FManager) FManager->Remove(TovAssetName(AnyName()));
        break;
      case TAction::RemoveVariant:
        if (FManager) FManager->Remove(AnyName(), AnyPlatform(), TovDeviceClass::Universal);
        break;
      case TAction::RemoveAsset:
        if (FManager) FManager->Remove(ManagerAsset());
        break;
      case TAction::RemoveByPredicate:
        if (FManager)
          FManager->Remove([this](const TovAssetName&) {
            Act(nullptr);
            return FRandom.Chance(0.5);
          });
        break;
      case TAction::Rename:
        if (FManager) FManager->Rename(AnyName(), AnyName());
        break;
      case TAction::SetName:
        if (TovAssetLink* link = AnyLink()) link->SetName(AnyName());
        break;
      case TAction::SetNameWithoutChange:
        if (TovAssetLink* link = AnyLink()) link->SetNameWithoutChange(AnyName());
        break;
      case TAction::SetColorWithoutChange:
        if (auto* link = dynamic_cast<TovAssetColorLink*>(AnyLink()))
          link->SetColorWithoutChange(TAlphaColor(FRandom.Below(4)), AnyName());
        break;
      case TAction::SetDefaultName:
        if (TovAssetLink* link = AnyLink()) link->SetDefaultName(AnyName());
        break;
      case TAction::SetDefaultPrefix:
        if (TovAssetLink* link = AnyLink())
          link->SetDefaultPrefixName(FRandom.Chance(0.5) ? "Theme" : "Other");
        break;
      case TAction::SetDefaultColor:
        if (auto* link = dynamic_cast<TovAssetColorLink*>(AnyLink()))
          link->SetDefaultColor(TAlphaColor(FRandom.Below(4)));
        break;
      case TAction::HoldAndRelease:
        if (TovAsset* asset = AnyAsset()) {
          asset->Acquire();
          asset->Release();
        }
        break;
      case TAction::ChangeAsset:
        if (TovAsset* asset = AnyAsset()) {
          if (auto* color = dynamic_cast<TovAssetColor*>(asset))
            color->SetColor(TAlphaColor(FRandom.Below(4)));
          else
            asset->Change();
        }
        break;
      case TAction::MakeLink:
        MakeLink();
        break;
      case TAction::NotifyAll:
        if (FManager) FManager->NotifyLinks();
        break;
      case TAction::WalkAssets:
        if (FManager)
          FManager->GetAssets([this](const TovAsset*) {
            Act(nullptr);
            return FRandom.Chance(0.5);
          });
        break;
      case TAction::WalkNames:
        if (FManager)
          FManager->GetAssetsNames([this](const TovAssetName&) {
            Act(nullptr);
            return FRandom.Chance(0.5);
          });
        break;
      case TAction::Save:
        if (FManager)
          TovAssetsFactory::ConfigText(*FManager,
                                       [this](const TovAsset* asset) {
                                         const bool color =
                                             dynamic_cast<const TovAssetColor*>(asset) != nullptr;
                                         Act(nullptr);
                                         return color;
                                       },
                                       {});
        break;
      case TAction::Load:
        if (FManager) {
          FFiles.Files["hostile.json"] =
              R"({"assets":[{"type":"color","name":"A","color":1},)"
              R"({"type":"color","name":"Theme\\B"},{"type":"color","name":"B","platform":"android"}]})";
          if (FRandom.Chance(0.5))
            TovAssetsFactory::LoadFromFile(*FManager, "hostile.json");
          else
            TovAssetsFactory::AddFromFile(*FManager, "hostile.json");
        }
        break;
      case TAction::ToggleAutorelease:
        if (FManager)
          FManager->AutoreleaseOptions().SetEnabled(!FManager->AutoreleaseOptions().Enabled());
        break;
      case TAction::Count:
        break;
    }
  }

  // Between call outs, each asset of the manager has one client per link that
  // holds it, and no link holds an asset that the manager has let go.
  void Check() {
    if (!FManager) {
      for (TovAssetLink* link : FLinks) EXPECT_EQ(link->Asset(), nullptr);
      return;
    }
    for (TovAsset* asset : FManager->GetAllAssets()) {
      int holders = 0;
      for (TovAssetLink* link : FLinks) holders += link->Asset() == asset ? 1 : 0;
      EXPECT_EQ(asset->ClientsCount(), holders) << asset->UniqueId();
    }
    const std::vector<TovAsset*> assets = FManager->GetAllAssets();
    for (TovAssetLink* link : FLinks) {
      if (link->Asset()) {
        EXPECT_NE(std::find(assets.begin(), assets.end(), link->Asset()), assets.end());
      }
    }
  }

  std::string AnyName() { return kNames[FRandom.Below(std::size(kNames))]; }
  TovPlatform AnyPlatform() { return kPlatforms[FRandom.Below(std::size(kPlatforms))]; }

  TovAssetLink* AnyLink() {
    return FLinks.empty() ? nullptr : FLinks[FRandom.Below(FLinks.size())];
  }

  TovAsset* ManagerAsset() {
    if (!FManager) return nullptr;
    const std::vector<TovAsset*> assets = FManager->GetAllAssets();
    return assets.empty() ? nullptr : assets[FRandom.Below(assets.size())];
  }

  /// An asset of the manager, or one a link holds (which may be on its way
  /// out of a clearing manager).
  TovAsset* AnyAsset() {
    if (FRandom.Chance(0.5) || FLinks.empty()) return ManagerAsset();
    return AnyLink()->Asset();
  }

  void AddAsset() {
    if (!FManager) return;
    const std::string name = AnyName();
    const TovPlatform platform = AnyPlatform();
    if (FRandom.Chance(0.5))
      FManager->Add(Make<TovAssetColor>(name, platform));
    else
      FManager->Add(Make<TTestAsset>(name, platform));
  }

  void MakeLink() {
    TovAssetLink* link = nullptr;
    if (FRandom.Chance(0.5)) {
      auto* color = Make<TovAssetColorLink>(FManager, Changed()).release();
      color->SetOnChangeColor(
          TovAssetColorLink::TovAssetColorChanged::Bind<&THostileWorld::OnColor>(this));
      link = color;
    } else {
      link = Make<TovAssetLink>(FManager, Changed()).release();
    }
    FLinks.push_back(link);
    link->SetDefaultName(AnyName());
    // The first call out may have freed the link.
    if (std::find(FLinks.begin(), FLinks.end(), link) != FLinks.end()) link->SetName(AnyName());
  }

  TovAssetLink::TovAssetLinkChangedEvent Changed() {
    return TovAssetLink::TovAssetLinkChangedEvent::Bind<&THostileWorld::OnChange>(this);
  }

  void FreeLink(TovAssetLink* link) {
    const auto found = std::find(FLinks.begin(), FLinks.end(), link);
    if (found != FLinks.end()) FreeLinkAt(size_t(found - FLinks.begin()));
  }

  void FreeLinkAt(size_t index) {
    TovAssetLink* link = FLinks[index];
    FLinks.erase(FLinks.begin() + std::ptrdiff_t(index));
    Free(link);
  }

  void FreeManager() {
    // Taken first: the manager's destruction calls out too.
    if (TovAssetsManager* manager = std::exchange(FManager, nullptr)) Free(manager);
  }

  THostileRandom FRandom;
  fakes::TFakeFileReaderService& FFiles;
  TovAssetsManager* FManager = nullptr;
  std::vector<TovAssetLink*> FLinks;
  int FBudget = 40;
  int FDepth = 0;
};

class AssetsHostileTest : public test::AssetsTest {};

TEST_F(AssetsHostileTest, HandlersThatFreeAddAndRemoveAtRandomLeaveEverythingWhole) {
  // One watchdog per few hundred sequences: a thread per sequence would cost
  // more than the sequences.
  std::optional<test::TWatchdog> watchdog;
  test::RunHostileSequences("assets", 300, [&](uint64_t seed) {
    if (seed % 500 == 1 || !watchdog) {
      watchdog.reset();
      watchdog.emplace("hostile assets sequences", std::chrono::seconds(120));
    }
    THostileWorld world(seed, Files());
    world.Run();
    FLog->Lines.clear();
  });
}

}  // namespace
}  // namespace ovr
