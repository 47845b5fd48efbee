// Styles under hostile setters: seeded sequences in which every call out of
// a style's application (a setter of the styled object, its change event)
// takes a random action: free the object being styled or another one, rename
// a style link or move its prefixes (a change inside the link's own), add or
// remove styles and their values, apply a style by hand, make a new object.
// Any sanitizer report, abort or hang fails, and once the handlers are quiet
// every link holds what its name finds. The failing seed is printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "assets/assets_style.h"
#include "foundation/exceptions.h"
#include "tests/assets/assets_fixture.h"
#include "tests/support/hostile_runs.h"
#include "tests/support/watchdog.h"

namespace ovr {
namespace {

using test::THostileRandom;

class TWorld;

/// A sub-object that a style reaches by a path of two names.
class THostilePart : public TovPersistent {
  OVR_PERSISTENT(THostilePart)

 public:
  THostilePart(TPersistent* owner, TWorld* world) : TovPersistent(owner), FWorld(world) {}
  float Width() const { return FWidth; }
  void SetWidth(float width);
  static const TPropInfo PublishedProperties[];

 private:
  TWorld* FWorld;
  float FWidth = 0;
};

/// A styled object whose setters and change event call out.
class THostileTarget : public TovStyledPersistent {
  OVR_PERSISTENT(THostileTarget)

 public:
  explicit THostileTarget(TWorld* world);
  ~THostileTarget() override;
  float Width() const { return FWidth; }
  void SetWidth(float width);
  float Opacity() const { return FOpacity; }
  void SetOpacity(float opacity);
  THostilePart* Part() const { return FPart.get(); }
  static const TPropInfo PublishedProperties[];

 private:
  TWorld* FWorld;
  float FWidth = 0;
  float FOpacity = 1;
  Owned<THostilePart> FPart;
};

const char* const kStyleNames[] = {"S", "T", "Theme\\S", "Dark\\S", "Dark\\T"};
const char* const kPrefixes[] = {"", "Theme", "Dark"};
const char* const kPaths[] = {"Width", "Opacity", "Part.Width"};

/// One sequence: the objects made and not yet freed, and the handlers' actions.
class TWorld : public TObject {
 public:
  explicit TWorld(uint64_t seed) : FRandom(seed) {}

  void Run() {
    for (int i = 0, n = 1 + int(FRandom.Below(3)); i < n; ++i) Do(0, nullptr);
    for (int i = 0, n = 1 + int(FRandom.Below(3)); i < n; ++i) Do(1, nullptr);
    while (FBudget > 0) {
      --FBudget;
      Do(FRandom.Below(kActions), nullptr);
    }
    // Quiet now: every link holds what its name finds.
    for (const THostileTarget* target : Targets) {
      const TovAssetLink& link = *target->StyleLink();
      TovAsset* found = nullptr;
      if (!link.Name().empty()) Manager().Find(link.Name(), found);
      EXPECT_EQ(link.Asset(), found) << "the link named " << link.Name();
    }
    while (!Targets.empty()) Free(Targets.back());
    for (const char* name : kStyleNames) Manager().Remove(TovAssetName(name));
  }

  /// A call out from `sender`, the object being set or changed.
  void Act(TObject* sender) {
    if (FBudget <= 0 || FDepth >= 6) return;
    --FBudget;
    ++FDepth;
    Do(FRandom.Below(kActions), sender);
    --FDepth;
  }
  void OnChanged(TObject* sender) { Act(sender); }

  std::vector<THostileTarget*> Targets;

 private:
  static constexpr size_t kActions = 14;

  static TovAssetsManager& Manager() { return *TovAssetsManager::GetCurrent(); }
  const char* AnyName() { return kStyleNames[FRandom.Below(std::size(kStyleNames))]; }
  THostileTarget* AnyTarget() {
    return Targets.empty() ? nullptr : Targets[FRandom.Below(Targets.size())];
  }
  TovAssetStyle* AnyStyle() {
    TovAsset* asset = nullptr;
    return Manager().Find(AnyName(), asset) ? dynamic_cast<TovAssetStyle*>(asset) : nullptr;
  }
  void AddValue(TovAssetStyle& style) {
    style.AddPropertyValue(kPaths[FRandom.Below(std::size(kPaths))],
                           static_cast<float>(FRandom.Below(100)));
  }

  void Do(size_t action, TObject* sender) {
    try {
      DoUnprotected(action, sender);
    } catch (const Exception&) {
      // Refusals (a path the style's class lacks, a taken name) are answers too.
    }
  }

  void DoUnprotected(size_t action, TObject* sender) {
    auto* const target = dynamic_cast<THostileTarget*>(sender);
    THostileTarget* const some = target && FRandom.Chance(0.5) ? target : AnyTarget();
    switch (action) {
      case 0: {  // a new style
        Owned<TovAssetStyle> style = Make<TovAssetStyle>(AnyName());
        if (FRandom.Chance(0.8)) style->SetStyleClass(&THostileTarget::StaticClassInfo);
        for (int i = 0, n = int(FRandom.Below(4)); i < n; ++i) AddValue(*style);
        Manager().Add(std::move(style));
        break;
      }
      case 1: {  // a new object, with a style or without
        auto* made = Make<THostileTarget>(this).release();
        if (FRandom.Chance(0.7)) made->SetStyleName(AnyName());
        break;
      }
      case 2:  // free the object being set, or another
        if (some) Free(some);
        break;
      case 3:
        if (some) some->SetStyleName(AnyName());
        break;
      case 4:
        if (some) some->StyleLink()->SetPrefixName(kPrefixes[FRandom.Below(3)]);
        break;
      case 5:  // a theme change
        if (some) some->StyleLink()->SetDefaultPrefixName(kPrefixes[1 + FRandom.Below(2)]);
        break;
      case 6:
        if (some) some->StyleLink()->Change();
        break;
      case 7:
        Manager().Remove(TovAssetName(AnyName()));
        break;
      case 8:
        if (TovAssetStyle* style = AnyStyle()) AddValue(*style);
        break;
      case 9:  // clears the values, and every link of the style hears it
        if (TovAssetStyle* style = AnyStyle())
          style->SetStyleClass(FRandom.Chance(0.7) ? &THostileTarget::StaticClassInfo : nullptr);
        break;
      case 10:
        if (TovAssetStyle* style = AnyStyle(); style && some) style->Apply(some);
        break;
      default:
        break;
    }
  }

  THostileRandom FRandom;
  int FBudget = 60;
  int FDepth = 0;
};

void THostilePart::SetWidth(float width) {
  FWidth = width;
  FWorld->Act(this);
}

THostileTarget::THostileTarget(TWorld* world)
    : TovStyledPersistent(nullptr, TNotifyEvent::Bind<&TWorld::OnChanged>(world)),
      FWorld(world),
      FPart(Make<THostilePart>(this, world)) {
  world->Targets.push_back(this);
}

THostileTarget::~THostileTarget() {
  std::erase(FWorld->Targets, this);
}

void THostileTarget::SetWidth(float width) {
  FWidth = width;
  FWorld->Act(this);
}

void THostileTarget::SetOpacity(float opacity) {
  FOpacity = opacity;
  FWorld->Act(this);
}

const TPropInfo THostilePart::PublishedProperties[] = {
    Published<&THostilePart::Width, &THostilePart::SetWidth>("Width"),
};
constinit const TClassInfo THostilePart::StaticClassInfo =
    DescribeClass<THostilePart, TovPersistent>("StyleHostile", THostilePart::PublishedProperties);

const TPropInfo THostileTarget::PublishedProperties[] = {
    Published<&THostileTarget::Width, &THostileTarget::SetWidth>("Width"),
    Published<&THostileTarget::Opacity, &THostileTarget::SetOpacity>("Opacity"),
    Published<&THostileTarget::Part>("Part"),
};
constinit const TClassInfo THostileTarget::StaticClassInfo =
    DescribeClass<THostileTarget, TovStyledPersistent>("StyleHostile",
                                                       THostileTarget::PublishedProperties);

class AssetStyleHostileTest : public test::AssetsTest {
 protected:
  AssetStyleHostileTest() { RegisterClass(THostileTarget::StaticClassInfo); }
  ~AssetStyleHostileTest() override { UnregisterClass(THostileTarget::StaticClassInfo); }
};

TEST_F(AssetStyleHostileTest, SettersThatFreeRenameAndRestyleAtRandomLeaveEverythingWhole) {
  std::optional<test::TWatchdog> watchdog;
  test::RunHostileSequences("styles", 300, [&](uint64_t seed) {
    if (seed % 500 == 1 || !watchdog) {
      watchdog.reset();
      watchdog.emplace("hostile style sequences", std::chrono::seconds(120));
    }
    TWorld world(seed);
    world.Run();
    FLog->Lines.clear();
  });
}

}  // namespace
}  // namespace ovr
