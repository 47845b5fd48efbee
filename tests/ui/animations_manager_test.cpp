// The animation manager: the service-absent message, animations from a fake
// service, filing by name, remove, clear and cancel with callbacks that change
// the table, and a control's teardown with animations still running.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "foundation/types_autorelease_pool.h"
#include "tests/support/watchdog.h"
#include "tests/ui/animation_fixture.h"
#include "ui/animations.h"

namespace ovr {
namespace {

using fakes::TFakeAnimation;
using fakes::TFakeAnimationService;
using fakes::TRegisteredService;
using test::TAnimatedControl;
using O = TovAnimationOption;

class TovAnimationManagerTest : public test::TAnimationTest {
 protected:
  Owned<TAnimatedControl> FControl = Make<TAnimatedControl>();
  TovAnimationManager& Manager() { return *FControl->Animations; }

  /// Files a fake animation named `name` and answers it.
  TFakeAnimation* AddNamed(const std::string& name) {
    return static_cast<TFakeAnimation*>(
        Manager().Add(NewAnimation(name, FControl.get()).release()));
  }
  std::string Names() {
    std::string names;
    for (const std::string& name : Manager().GetAnimationsNames())
      names += (names.empty() ? "" : " ") + name;
    return names;
  }
};

// Every operation that needs the service, by name.
const std::vector<std::pair<const char*, std::function<void(TovAnimationManager&)>>>&
ServiceOperations() {
  static const std::vector<std::pair<const char*, std::function<void(TovAnimationManager&)>>> all =
      {
          {"CreateOpacityAnimation",
           [](TovAnimationManager& m) { m.CreateOpacityAnimation(0, 1, 0); }},
          {"CreateBoundsAnimation",
           [](TovAnimationManager& m) { m.CreateBoundsAnimation({}, {}, 0); }},
          {"CreateScaleAnimation",
           [](TovAnimationManager& m) { m.CreateScaleAnimation(1, 2, 1, 2, 0); }},
          {"CreateRotationAnimation",
           [](TovAnimationManager& m) { m.CreateRotationAnimation(0, 90, 0); }},
          {"CreateTranslationAnimation",
           [](TovAnimationManager& m) { m.CreateTranslationAnimation({}, {}, 0); }},
          {"CreatePositionAnimation",
           [](TovAnimationManager& m) { m.CreatePositionAnimation({}, {}, 0); }},
          {"AddOpacityAnimation", [](TovAnimationManager& m) { m.AddOpacityAnimation(0, 1, 10); }},
          {"AddBoundsAnimation", [](TovAnimationManager& m) { m.AddBoundsAnimation({}, {}, 10); }},
          {"AddScaleAnimation",
           [](TovAnimationManager& m) { m.AddScaleAnimation(1, 2, 1, 2, 10); }},
          {"AddRotationAnimation",
           [](TovAnimationManager& m) { m.AddRotationAnimation(0, 90, 10); }},
          {"AddTranslationAnimation",
           [](TovAnimationManager& m) { m.AddTranslationAnimation({}, {}, 10); }},
          {"AddPositionAnimation",
           [](TovAnimationManager& m) { m.AddPositionAnimation({}, {}, 10); }},
      };
  return all;
}

TEST_F(TovAnimationManagerTest, WithoutTheServiceEveryConcreteAnimationRaises) {
  for (const auto& [name, operation] : ServiceOperations()) {
    SCOPED_TRACE(name);
    try {
      operation(Manager());
      ADD_FAILURE() << "nothing raised";
    } catch (const EovPlatformService& e) {
      EXPECT_EQ(e.Message(), "Сервис не поддерживается. id=\"IOVRAnimationService\"");
    }
  }
  EXPECT_EQ(Manager().Count(), 0);
  // Groups need no service.
  EXPECT_NE(Manager().AddGroupAnimation(), nullptr);
  EXPECT_EQ(Manager().Count(), 1);
}

TEST_F(TovAnimationManagerTest, TheServiceGetsTheControlAndTheParameterRecords) {
  TRegisteredService<TFakeAnimationService> service;
  TovAnimationManager& m = Manager();
  const TRectF from{1, 2, 3, 4};
  const TRectF to{5, 6, 7, 8};
  EXPECT_EQ(m.CreateOpacityAnimation(0.25f, 0.75f, 120)->Duration(), 120);
  EXPECT_EQ(m.CreateBoundsAnimation(from, to, 0)->Duration(), 250);  // the service's default
  EXPECT_EQ(m.CreateScaleAnimation(1, 2, 3, 4, -1)->Duration(), -1);
  m.CreateRotationAnimation(-90, 720, 1);
  m.CreateTranslationAnimation({1, 2}, {3, 4}, 1);
  TovAnimation* position = m.AddPositionAnimation({5, 6}, {7, 8}, 1);
  EXPECT_EQ(service->DefaultDurationRequests, 1);
  EXPECT_EQ(m.GetAllAnimations(), std::vector<TovAnimation*>{position});
  EXPECT_EQ(position->Control(), FControl.get());

  const auto& r = service->Requests;
  ASSERT_EQ(r.size(), 6u);
  std::string kinds;
  for (const auto& request : r) {
    kinds += request.Kind + " ";
    EXPECT_EQ(request.Control, FControl.get());
  }
  EXPECT_EQ(kinds, "opacity bounds scale rotation translation position ");
  const auto& opacity = std::get<TovOpacityAnimationParams>(r[0].Params);
  EXPECT_EQ(opacity.StartOpacity, 0.25f);
  EXPECT_EQ(opacity.FinishOpacity, 0.75f);
  const auto& bounds = std::get<TovBoundsAnimationParams>(r[1].Params);
  EXPECT_EQ(bounds.StartBounds, from);
  EXPECT_EQ(bounds.FinishBounds, to);
  // Scale points hold (X, Y) at the start and at the finish.
  const auto& scale = std::get<TovPointAnimationParams>(r[2].Params);
  EXPECT_EQ(scale.StartPoint, (TPointF{1, 3}));
  EXPECT_EQ(scale.FinishPoint, (TPointF{2, 4}));
  const auto& rotation = std::get<TovRotationAnimationParams>(r[3].Params);
  EXPECT_EQ(rotation.StartAngle, 270);
  EXPECT_EQ(rotation.FinishAngle, 270);
  EXPECT_TRUE(rotation.IsFullTurn);
  EXPECT_TRUE(rotation.IsClockwise);
  const auto& translation = std::get<TovPointAnimationParams>(r[4].Params);
  EXPECT_EQ(translation.StartPoint, (TPointF{1, 2}));
  EXPECT_EQ(translation.FinishPoint, (TPointF{3, 4}));
}

// --- Filing ---------------------------------------------------------------------

TEST_F(TovAnimationManagerTest, NamesAreCaseSensitiveAndLookupsFollowThem) {
  TFakeAnimation* a = AddNamed("a");
  TFakeAnimation* upper = AddNamed("A");
  EXPECT_EQ(Manager().Count(), 2);
  EXPECT_EQ(Names(), "a A");
  EXPECT_EQ(Manager().GetAnimation("a"), a);
  EXPECT_EQ(Manager().GetAnimation("A"), upper);
  TovAnimation* found = nullptr;
  EXPECT_FALSE(Manager().Find("b", found));
  EXPECT_EQ(found, nullptr);
  try {
    Manager().GetAnimation("b");
    ADD_FAILURE() << "nothing raised";
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "Item not found");
  }
  EXPECT_EQ(a->Owner(), &Manager());
}

TEST_F(TovAnimationManagerTest, ASecondAnimationUnderATakenNameReplacesTheFirst) {
  TFakeAnimation* first = AddNamed("x");
  bool firstFreed = false;
  first->FreedFlag = &firstFreed;
  NoteCallback(*first);
  first->Start();
  Advance();
  TFakeAnimation* second = AddNamed("x");
  EXPECT_EQ(Take(), "x:start, x:stop, x:finish, x:callback");
  EXPECT_EQ(Manager().GetAllAnimations(), std::vector<TovAnimation*>{second});
  EXPECT_EQ(first->Owner(), nullptr);
  EXPECT_TRUE(TovAutoreleasePool::Contains(first));
  Drain();
  EXPECT_TRUE(firstFreed);
}

TEST_F(TovAnimationManagerTest, AWalkHandsOutOnlyAnimationsFiledWhenItBeganAndStillFiled) {
  // The first step runs user code that changes the manager; the walk must not
  // hand out an animation that left it (freed, or waiting in the pool to be),
  // nor one filed meanwhile, and ends when the manager goes.
  const struct {
    const char* name;
    std::function<void(TAnimatedControl*& control, TovAnimation* b)> step;
    const char* walked;
  } cases[] = {
      {"nothing", [](TAnimatedControl*&, TovAnimation*) {}, "abc"},
      {"free a later one", [](TAnimatedControl*&, TovAnimation* b) { Free(b); }, "ac"},
      {"remove a later one",
       [](TAnimatedControl*& control, TovAnimation* b) { control->Animations->Remove(b); }, "ac"},
      {"move a later one to a group",
       [](TAnimatedControl*& control, TovAnimation* b) {
         control->Animations->AddGroupAnimation()->Add(b);
       },
       "ac"},
      {"replace a later one by name",
       [this](TAnimatedControl*& control, TovAnimation*) {
         control->Animations->Add(NewAnimation("b").release());
       },
       "ac"},
      {"rename a later one", [](TAnimatedControl*&, TovAnimation* b) { b->SetName("z"); }, "abc"},
      {"file a new one",
       [this](TAnimatedControl*& control, TovAnimation*) {
         control->Animations->Add(NewAnimation("d").release());
       },
       "abc"},
      {"clear", [](TAnimatedControl*& control, TovAnimation*) { control->Animations->Clear(); },
       "a"},
      {"free the manager",
       [](TAnimatedControl*& control, TovAnimation*) { control->Animations.reset(); }, "a"},
      {"free the control",
       [](TAnimatedControl*& control, TovAnimation*) {
         Free(control);
         control = nullptr;
       },
       "a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TAnimatedControl* control = Make<TAnimatedControl>().release();
    TovAnimationManager& manager = *control->Animations;
    for (TovAnimation* walked : manager) ADD_FAILURE() << "an empty manager handed out " << walked;
    std::vector<TovAnimation*> filed;
    for (const char* name : {"a", "b", "c"})
      filed.push_back(manager.Add(NewAnimation(name, control).release()));
    std::string walked;
    for (TovAnimation* animation : manager) {
      // Compared by address first: an animation handed out after it was freed
      // must not be read.
      const auto found = std::find(filed.begin(), filed.end(), animation);
      ASSERT_NE(found, filed.end()) << "an animation not filed when the walk began";
      walked += static_cast<char>('a' + (found - filed.begin()));
      if (walked.size() == 1) c.step(control, filed[1]);
    }
    EXPECT_EQ(walked, c.walked);
    if (control) Free(control);
    Drain();
  }
}

TEST_F(TovAnimationManagerTest, AManagerFreedByTheStopOfTheAnimationItReplacesFreesTheNewOne) {
  // Filing `second` stops the first "x", whose callback frees the control and
  // its manager: `second` is the manager's already and goes with it, instead
  // of keeping the freed manager as its owner.
  TFakeAnimation* const first = AddNamed("x");
  first->Start();
  Advance();
  TAnimatedControl* const control = FControl.release();
  first->SetOnFinishCallback([control] { Free(control); });
  TFakeAnimation* const second = NewAnimation("x").release();
  bool freed = false;
  second->FreedFlag = &freed;
  EXPECT_EQ(control->Animations->Add(second), nullptr);
  EXPECT_TRUE(freed);
  Drain();
}

TEST_F(TovAnimationManagerTest, AnAnimationFiledUnderTheNameOfOneBeingFreedTakesItsPlace) {
  // The one being freed cannot be removed: filing must not wait for that.
  const test::TWatchdog watchdog("filing under the name of an animation being freed",
                                 std::chrono::seconds(20));
  TFakeAnimation* const first = AddNamed("x");
  first->Start();
  Advance();
  TFakeAnimation* second = nullptr;
  first->SetOnFinishCallback([&] { second = AddNamed("x"); });
  Free(first);
  EXPECT_EQ(Manager().GetAllAnimations(), std::vector<TovAnimation*>{second});
  EXPECT_EQ(Manager().GetAnimation("x"), second);
}

TEST_F(TovAnimationManagerTest, RenamingReFilesTheAnimationAndMayReplaceAnother) {
  TFakeAnimation* a = AddNamed("a");
  TFakeAnimation* b = AddNamed("b");
  a->SetName("c");
  EXPECT_EQ(Names(), "b c");
  EXPECT_EQ(Manager().GetAnimation("c"), a);
  a->SetName("b");  // takes the name from b, which is released
  EXPECT_EQ(Names(), "b");
  EXPECT_EQ(Manager().GetAnimation("b"), a);
  EXPECT_TRUE(TovAutoreleasePool::Contains(b));
}

TEST_F(TovAnimationManagerTest, AStopThatRefilesTheNameLeavesEachNameToOneAnimation) {
  // Filing `second` under "x" stops the first "x", whose callback files,
  // renames or removes under that name while both are in the manager: the
  // name must end with one animation, found by it and walked in filing order.
  const struct {
    const char* name;
    std::function<void(TFakeAnimation* second, TFakeAnimation* p)> callback;
    const char* names;
    const char* x;  ///< the animation found under "x": "second", "third", "p" or ""
  } cases[] = {
      {"nothing", [](TFakeAnimation*, TFakeAnimation*) {}, "p q x", "second"},
      {"file a third under the name", [this](TFakeAnimation*, TFakeAnimation*) { AddNamed("x"); },
       "p q x", "third"},
      {"rename the newcomer", [](TFakeAnimation* second, TFakeAnimation*) { second->SetName("y"); },
       "p q y", ""},
      {"remove the newcomer",
       [this](TFakeAnimation* second, TFakeAnimation*) { Manager().Remove(second); }, "p q", ""},
      {"rename another to the name", [](TFakeAnimation*, TFakeAnimation* p) { p->SetName("x"); },
       "q x", "p"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TFakeAnimation* const p = AddNamed("p");
    TFakeAnimation* const first = AddNamed("x");
    AddNamed("q");
    first->Start();
    Advance();
    TFakeAnimation* const second = NewAnimation("x", FControl.get()).release();
    first->SetOnFinishCallback([&c, second, p] { c.callback(second, p); });
    Manager().Add(second);
    EXPECT_EQ(Names(), c.names);
    const std::vector<std::string> names = Manager().GetAnimationsNames();
    const std::vector<TovAnimation*> animations = Manager().GetAllAnimations();
    ASSERT_EQ(names.size(), animations.size());
    EXPECT_EQ(Manager().Count(), static_cast<int32_t>(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(Manager().GetAnimation(names[i]), animations[i]) << names[i];
      EXPECT_EQ(animations[i]->Name(), names[i]);
    }
    TovAnimation* x = nullptr;
    EXPECT_EQ(Manager().Find("x", x), *c.x != '\0');
    const std::string expected = c.x;
    if (expected == "second") {
      EXPECT_EQ(x, second);
    } else if (expected == "p") {
      EXPECT_EQ(x, p);
    } else if (expected == "third") {
      EXPECT_TRUE(x != second && x != first && x != p);
    }
    Manager().Clear();
    Drain();
    EXPECT_EQ(Manager().Count(), 0);
    EXPECT_FALSE(Manager().Find("x", x));
  }
}

TEST_F(TovAnimationManagerTest, WalksSkipEveryAnimationThatLeavesWhateverItsPlace) {
  // Many animations, so that their places in filing order and by address
  // differ; each walk's first step removes or frees a random subset, and a
  // walk opened before it must skip exactly those.
  constexpr int kAnimations = 40;
  for (const uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::vector<TovAnimation*> filed;
    for (int i = 0; i < kAnimations; ++i) filed.push_back(AddNamed("a" + std::to_string(i)));
    std::vector<bool> leaves(kAnimations);
    for (int i = 0; i < kAnimations; ++i) leaves[i] = random() % 3 == 0;
    TovAnimationManager::TEnumerator earlier = Manager().GetEnumerator();
    std::vector<TovAnimation*> walked;
    for (TovAnimation* animation : Manager()) {
      walked.push_back(animation);
      if (walked.size() > 1) continue;
      for (int i = 1; i < kAnimations; ++i) {
        if (!leaves[i]) continue;
        if (i % 2)
          Free(filed[i]);
        else
          Manager().Remove(filed[i]);
      }
    }
    std::vector<TovAnimation*> expected{filed[0]};
    for (int i = 1; i < kAnimations; ++i)
      if (!leaves[i]) expected.push_back(filed[i]);
    EXPECT_EQ(walked, expected);
    std::vector<TovAnimation*> earlierWalked;
    for (; !(earlier == std::default_sentinel); ++earlier) earlierWalked.push_back(*earlier);
    EXPECT_EQ(earlierWalked, expected);
    // A walk that removes each animation it meets meets them all.
    walked.clear();
    for (TovAnimation* animation : Manager()) {
      walked.push_back(animation);
      Manager().Remove(animation);
    }
    EXPECT_EQ(walked, expected);
    EXPECT_EQ(Manager().Count(), 0);
    Drain();
  }
}

TEST_F(TovAnimationManagerTest, RemoveTakesOutStopsAndReleasesLater) {
  TFakeAnimation* a = AddNamed("a");
  AddNamed("b");
  bool freed = false;
  a->FreedFlag = &freed;
  a->Start();
  Advance();
  Manager().Remove("a");
  Manager().Remove("missing");
  Manager().Remove(nullptr);
  EXPECT_EQ(Take(), "a:start, a:stop, a:finish");
  EXPECT_EQ(Names(), "b");
  EXPECT_FALSE(freed);  // later, on the main thread
  Drain();
  EXPECT_TRUE(freed);
  Manager().Clear();
  EXPECT_EQ(Manager().Count(), 0);
  Drain();
}

TEST_F(TovAnimationManagerTest, CancelAllStopsEachAnimationStillFiledWhenItsTurnComes) {
  // The first one's finish frees the second, removes the third and files a
  // new one.
  TFakeAnimation* a = AddNamed("a");
  TFakeAnimation* b = AddNamed("b");
  TFakeAnimation* c = AddNamed("c");
  TFakeAnimation* d = AddNamed("d");
  for (TFakeAnimation* animation : {a, b, c, d}) animation->Start();
  Advance();
  Take();
  a->SetOnFinishCallback([&] {
    Free(b);
    Manager().Remove(c);
    AddNamed("e");
  });
  Manager().CancelAll();
  EXPECT_EQ(Take(), "a:stop, a:finish, b:stop, b:finish, c:stop, c:finish, d:stop, d:finish");
  EXPECT_EQ(Names(), "a d e");
  EXPECT_FALSE(Manager().HasActiveAnimation());
}

TEST_F(TovAnimationManagerTest, ACancelThatFreesTheManagerEndsTheWalk) {
  TFakeAnimation* a = AddNamed("a");
  TFakeAnimation* b = AddNamed("b");
  TAnimatedControl* control = FControl.release();
  TovAnimationManager& manager = *control->Animations;
  a->Start();
  b->Start();
  Advance();
  Take();
  a->SetOnFinishCallback([control] { Free(control); });
  manager.CancelAll();
  // The control's own teardown stopped b; the walk did not come back to it.
  EXPECT_EQ(Take(), "a:stop, a:finish, b:stop, b:finish");
}

// --- A control's teardown -------------------------------------------------------

TEST_F(TovAnimationManagerTest, AControlFreedWhileItsAnimationsRunIsFreedOnceAndNotWrittenTo) {
  const struct {
    const char* name;
    TovAnimationOptions options;
    size_t queued;  ///< frees queued by the pool, which find nothing later
  } cases[] = {
      {"release control", {O::ReleaseControlOnFinish, O::AlwaysSetFinalValue}, 0},
      {"release both", {O::ReleaseControlOnFinish, O::ReleaseAnimationOnFinish}, 0},
      {"release animation", {O::ReleaseAnimationOnFinish, O::AlwaysSetFinalValue}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool freed = false;
    TAnimatedControl* control = Make<TAnimatedControl>(&freed).release();
    TFakeAnimation* a = static_cast<TFakeAnimation*>(
        control->Animations->Add(NewAnimation("a", control).release()));
    a->SetOptions(c.options);
    a->FinalValueTarget = &control->Value;
    a->FinalValue = 1;
    NoteCallback(*a);
    a->Start();
    Advance();
    Take();
    Free(control);
    EXPECT_TRUE(freed);
    // Stopped first in the teardown: no final value into a control that is
    // going, and the control is not handed to the pool.
    EXPECT_EQ(Take(), "a:stop, a:finish, a:callback");
    EXPECT_EQ(TMainQueue::Count(), c.queued);
    Drain();
  }
}

TEST_F(TovAnimationManagerTest, AManagerFreedBeforeItsControlsMembersWritesNoFinalValue) {
  // A control that frees a member before its manager, without stopping its
  // animations first: the animations still neither write nor release.
  class TCarelessControl : public TComponent {
   public:
    TCarelessControl() : TComponent(nullptr) {}
    void BeforeDestruction() noexcept override {
      Destroying();
      Value.reset();
      Animations.reset();
      TComponent::BeforeDestruction();
    }
    std::unique_ptr<int> Value = std::make_unique<int>(0);
    Owned<TovAnimationManager> Animations = Make<TovAnimationManager>(this);
  };
  TCarelessControl* control = Make<TCarelessControl>().release();
  TFakeAnimation* a =
      static_cast<TFakeAnimation*>(control->Animations->Add(NewAnimation("a", control).release()));
  a->SetOptions({O::AlwaysSetFinalValue, O::ReleaseControlOnFinish});
  a->FinalValueTarget = control->Value.get();
  a->FinalValue = 1;
  a->Start();
  Advance();
  Take();
  Free(control);
  EXPECT_EQ(Take(), "a:stop, a:finish");
  EXPECT_EQ(TMainQueue::Count(), 0u);
}

TEST_F(TovAnimationManagerTest, FreeingTheManagerFreesItsAnimationsAndIgnoresTheirMessages) {
  bool freed[3] = {};
  TFakeAnimation* a = AddNamed("a");
  TFakeAnimation* b = AddNamed("b");
  TFakeAnimation* c = AddNamed("c");
  a->FreedFlag = &freed[0];
  b->FreedFlag = &freed[1];
  c->FreedFlag = &freed[2];
  a->Start();
  // a's finish, during the teardown, removes b, frees c and renames itself.
  TovAnimationManager* const manager = &Manager();
  a->SetOnFinishCallback([=] {
    manager->Remove(b);
    Free(c);
    a->SetName("z");
  });
  FControl->Animations.reset();
  EXPECT_TRUE(freed[0] && freed[1] && freed[2]);
  Drain();
}

}  // namespace
}  // namespace ovr
