// Every call the flex manager makes into user code (the presentation's
// answers, bounds, resize, position, child and bounds handlers) may free, add,
// move or restyle any control, the caller's own included. Seeded random trees
// of fake controls whose handlers do that at every call; the manager must go
// on safely or refuse, and its node tree must keep mirroring the controls.
// Meant to run under the sanitizers.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/main_queue.h"
#include "tests/support/hostile_runs.h"
#include "tests/support/watchdog.h"
#include "tests/ui/flex_fake_control.h"

namespace ovr {
namespace {

using test::TFakeContentContainer;
using test::TFakeFlexContainer;
using test::TFakeFlexControl;

using TLive = std::set<TFakeFlexControl*>;

/// A fake that takes itself off the list of live controls when it goes.
template <class Base>
class TTracked : public Base {
 public:
  TTracked(std::string name, TLive* live) : Base(std::move(name)), FLive(live) {
    live->insert(this);
  }
  ~TTracked() override { FLive->erase(this); }

 private:
  TLive* FLive;
};

class THostileFlex {
 public:
  explicit THostileFlex(uint64_t seed) : FRandom(seed) {}

  ~THostileFlex() {
    // What is left goes root by root; each root takes its subtree along.
    while (!FLive.empty()) {
      TFakeFlexControl* root = *FLive.begin();
      while (root->Parent()) root = root->Parent();
      Free(root);
    }
    try {
      TMainQueue::Process();
    } catch (const Exception&) {
    }
  }

  void Run() {
    TFakeFlexControl* const root = Make(0);
    root->SetSize(300, 200);
    for (size_t i = 0, count = 2 + FRandom.Below(8); i < count; ++i) Add();
    for (int round = 0, rounds = 2 + static_cast<int>(FRandom.Below(4)); round < rounds; ++round) {
      FArmed = true;
      if (TFakeFlexControl* control = Any()) Restyle(*control);
      if (TFakeFlexControl* control = Any())
        Guarded([&] { FlexManager().RecalculateLayout(control); });
      if (TFakeFlexControl* control = Any())
        Guarded([&] { FlexManager().AsyncRecalculateLayout(control); });
      Guarded([] { TMainQueue::Process(); });
      FArmed = false;
      ExpectMirrored();
    }
  }

 private:
  template <class F>
  void Guarded(F&& call) {
    try {
      call();
    } catch (const Exception&) {
      // A refusal (a control without entry, a tree Yoga cannot lay out) is
      // an answer, not a fault.
    }
  }

  TFakeFlexControl* Make(size_t kind) {
    const std::string name = "C" + std::to_string(FMade++);
    TFakeFlexControl* control = nullptr;
    if (kind == 0)
      control = ovr::Make<TTracked<TFakeFlexContainer>>(name, &FLive).release();
    else if (kind == 1)
      control = ovr::Make<TTracked<TFakeContentContainer>>(name, &FLive).release();
    else
      control = ovr::Make<TTracked<TFakeFlexControl>>(name, &FLive).release();
    control->PositionMode =
        FRandom.Chance(0.8) ? TovPositionMode::Relative : TovPositionMode::Absolute;
    control->SetSize(static_cast<float>(10 + FRandom.Below(60)),
                     static_cast<float>(10 + FRandom.Below(60)));
    control->CanRealign = FRandom.Chance(0.9);
    const auto act = [this, control] { Act(control); };
    control->OnSendBounds = act;
    control->OnResized = act;
    control->OnPositionChanged = act;
    control->OnBoundsChanged = act;
    control->OnMeasure = act;
    control->OnBounds = act;
    control->OnChildBoundsChanged = [act](TFakeFlexControl*) { act(); };
    return control;
  }

  TFakeFlexControl* Any() {
    if (FLive.empty()) return nullptr;
    auto it = FLive.begin();
    std::advance(it, static_cast<std::ptrdiff_t>(FRandom.Below(FLive.size())));
    return *it;
  }

  static bool IsSelfOrAncestor(const TFakeFlexControl* ancestor, const TFakeFlexControl* control) {
    for (; control; control = control->Parent())
      if (control == ancestor) return true;
    return false;
  }

  // A new control under a random one (the parent may run user code at once).
  void Add() {
    TFakeFlexControl* const parent = Any();
    TFakeFlexControl* const child = Make(FRandom.Below(3));
    if (!parent) return;
    Guarded([&] { child->SetParent(parent); });
  }

  void Restyle(TFakeFlexControl& control) {
    switch (FRandom.Below(6)) {
      case 0:
        control.SetSize(static_cast<float>(FRandom.Below(200)),
                        static_cast<float>(FRandom.Below(200)));
        break;
      case 1:
        control.Alignment.SetFlexGrow(static_cast<float>(FRandom.Below(3)));
        break;
      case 2:
        control.Autosize = FRandom.Chance(0.5) ? TovSizeDimensions{TovSizeDimension::Width}
                                               : TovSizeDimensions{TovSizeDimension::Width,
                                                                   TovSizeDimension::Height};
        break;
      case 3:
        if (auto* container = dynamic_cast<TFakeFlexContainer*>(&control))
          container->ChildrenAlignment.SetDirection(FRandom.Chance(0.5) ? TovFlexDirection::Row
                                                                        : TovFlexDirection::Column);
        break;
      case 4:
        control.PositionMode =
            FRandom.Chance(0.5) ? TovPositionMode::Relative : TovPositionMode::Absolute;
        break;
      default:
        control.Visible = FRandom.Chance(0.8);
        break;
    }
    Guarded([&] { FlexManager().ApplyControlSettings(&control, FRandom.Chance(0.5)); });
  }

  // One action at a call out from `sender`'s hooks.
  void Act(TFakeFlexControl* sender) {
    if (!FArmed || ++FDepth > 4) {
      --FDepth;
      return;
    }
    TFakeFlexControl* const parent = sender->Parent();
    TFakeFlexControl* const other = Any();
    switch (FRandom.Below(16)) {
      case 0:
        Free(sender);
        break;
      case 1:
        if (parent && !parent->Children().empty())
          Free(parent->Children()[FRandom.Below(parent->Children().size())]);
        break;
      case 2:
        Free(parent);
        break;
      case 3:
        Free(other);
        break;
      case 4:
        Add();
        break;
      case 5:
        Guarded([&] { sender->SetParent(nullptr); });
        break;
      case 6:
        if (other && !IsSelfOrAncestor(sender, other)) Guarded([&] { sender->SetParent(other); });
        break;
      case 7:
        if (other && !IsSelfOrAncestor(other, sender)) Guarded([&] { other->SetParent(sender); });
        break;
      case 8:
        Guarded([&] { sender->SetIndex(static_cast<int32_t>(FRandom.Below(4))); });
        break;
      case 9:
        if (other) Restyle(*other);
        break;
      case 10:
        if (other) Guarded([&] { FlexManager().RecalculateLayout(other); });
        break;
      case 11:
        if (other) Guarded([&] { FlexManager().AsyncRecalculateLayout(other); });
        break;
      case 12:
        if (other) Guarded([&] { FlexManager().RecalculateLayoutNodes(other, {120, 80}); });
        break;
      case 13:
        if (other) other->TagObject = other->TagObject ? nullptr : other;
        break;
      default:
        break;  // nothing: the pass goes on as usual
    }
    --FDepth;
  }

  // The manager's nodes hang as the controls do.
  void ExpectMirrored() {
    for (TFakeFlexControl* control : FLive) {
      ASSERT_TRUE(FlexManager().HasControl(control)) << control->ToString();
      const TYogaNode* const node = FlexManager().GetTreeNode(control);
      TFakeFlexControl* const parent = control->Parent();
      if (!parent || !dynamic_cast<IOVRFlexContainer*>(parent)) {
        EXPECT_EQ(node->Parent(), nullptr) << control->ToString();
        continue;
      }
      const TYogaNode* const parentNode = FlexManager().GetTreeNode(parent);
      const TYogaNode* const host = node->Parent();
      ASSERT_NE(host, nullptr) << control->ToString();
      EXPECT_TRUE(host == parentNode || host->Parent() == parentNode) << control->ToString();
    }
  }

  void Free(TFakeFlexControl* control) {
    if (control && FLive.count(control)) ovr::Free(control);
  }

  test::THostileRandom FRandom;
  TLive FLive;
  size_t FMade = 0;
  bool FArmed = false;
  int FDepth = 0;
};

TEST(FlexManagerHostile, HandlersThatChangeTheTreeAtEveryCallNeverBreakAPass) {
  test::TFlexUnits units;
  test::RunHostileSequences("flex manager", 300, [](uint64_t seed) {
    const test::TWatchdog watchdog("hostile flex manager sequence", std::chrono::seconds(60));
    THostileFlex(seed).Run();
  });
}

}  // namespace
}  // namespace ovr
