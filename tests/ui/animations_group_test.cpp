// Animation groups: run orders, repeat, stop, the list kept by owner
// messages, and groups and nested animations freed while they run.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "foundation/types_autorelease_pool.h"
#include "tests/ui/animation_fixture.h"
#include "ui/animations.h"

namespace ovr {
namespace {

using fakes::TFakeAnimation;
using test::TRecordingOwner;
using R = TovAnimationRunOrder;

// Groups here own their nested fakes, which write to the fixture's journal; nothing runs until the
// test calls Advance.
class TovAnimationGroupTest : public test::TAnimationTest {
 protected:
  /// A group "g" noting its finishes, with one fake animation per run order,
  /// named "a", "b", ...
  Owned<TovAnimationGroup> NewGroup(const std::vector<R>& orders) {
    // The group has no owner, so the test's Owned frees it, and with it every nested animation
    // that Add gave it.
    Owned<TovAnimationGroup> group = Make<TovAnimationGroup>(nullptr);
    group->SetName("g");
    NoteCallback(*group);
    // Names follow position, so Nested(group, 1) is "b" until something is removed or renamed.
    char name = 'a';
    for (const R order : orders) {
      Owned<TFakeAnimation> animation = NewAnimation(std::string(1, name++));
      animation->SetRunOrder(order);
      group->Add(animation.release());
    }
    return group;
  }
  // An unchecked cast that is valid only while the entry is a TFakeAnimation; at() raises
  // std::out_of_range past the end.
  static TFakeAnimation& Nested(TovAnimationGroup& group, size_t index) {
    return static_cast<TFakeAnimation&>(*group.NestedAnimations().at(index));
  }
  // Names are joined with no separator, so "abc" means a, b and c in list order.
  static std::string Names(const TovAnimationGroup& group) {
    std::string names;
    for (const TovAnimation* animation : group.NestedAnimations()) names += animation->Name();
    return names;
  }
};

TEST_F(TovAnimationGroupTest, RunOrdersDecideWhichAnimationsStartTogetherAndWhichWait) {
  const R I = R::Immediately;
  const R A = R::AfterPrevious;
  const struct {
    std::vector<R> orders;
    std::vector<std::pair<size_t, const char*>> ends;  ///< the pass ended, then the journal
    const char* atStart;
  } cases[] = {
      {{I, I, A},
       {{0, "a:finish"}, {1, "b:finish, c:start"}, {2, "c:finish, g:callback"}},
       "a:start, b:start"},
      {{I, A, A},
       {{0, "a:finish, b:start"}, {1, "b:finish, c:start"}, {2, "c:finish, g:callback"}},
       "a:start"},
      // A pass starts nothing after the first waiting animation; nor does a
      // finish start one that does not wait for it.
      {{I, A, I}, {{0, "a:finish, b:start"}, {1, "b:finish, g:callback"}}, "a:start"},
      {{I}, {{0, "a:finish, g:callback"}}, "a:start"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.atStart);
    const Owned<TovAnimationGroup> group = NewGroup(c.orders);
    group->Start();
    EXPECT_TRUE(group->IsActive());
    Advance();  // the group's own start
    Advance();  // the nested starts, in no particular order
    // Sorting removes the order among starts made together, so atStart lists them alphabetically.
    std::sort(Journal.begin(), Journal.end());
    EXPECT_EQ(Take(), c.atStart);
    // Each end of a pass is followed by one Advance, which must suffice for the finish, the start
    // of the next waiting animation and the group's callback. For {I, I, A}, ending a gives only
    // "a:finish" because c waits for b; ending b gives "b:finish, c:start".
    for (const auto& [index, journal] : c.ends) {
      Nested(*group, index).EndPass();
      Advance();
      EXPECT_EQ(Take(), journal) << "after " << Nested(*group, index).Name();
    }
    EXPECT_FALSE(group->IsActive());
  }
}

TEST_F(TovAnimationGroupTest, AGroupEndsWithTheLastOfItsAnimationsWhateverOrderTheyEndIn) {
  const R I = R::Immediately;
  // Forward, reverse and two mixed end orders, so the group's end depends only on how many nested
  // animations have ended.
  const std::vector<size_t> orders[] = {{0, 1, 2, 3}, {3, 2, 1, 0}, {1, 3, 0, 2}, {2, 0, 3, 1}};
  for (const std::vector<size_t>& order : orders) {
    SCOPED_TRACE(::testing::PrintToString(order));
    const Owned<TovAnimationGroup> group = NewGroup({I, I, I, I});
    group->Start();
    Advance();
    Advance();
    Take();
    for (size_t i = 0; i < order.size(); ++i) {
      Nested(*group, order[i]).EndPass();
      Advance();
      // The name is rebuilt from the index: order[i] = 2 gives "c:finish"; only the last end adds
      // the group's callback.
      const std::string finish = std::string(1, static_cast<char>('a' + order[i])) + ":finish";
      EXPECT_EQ(Take(), i + 1 < order.size() ? finish : finish + ", g:callback");
      // The group stays active until the fourth end and no longer.
      EXPECT_EQ(group->IsActive(), i + 1 < order.size());
    }
  }
}

TEST_F(TovAnimationGroupTest, AfterARemovalEachFinishStartsTheAnimationNowAfterIt) {
  const R I = R::Immediately;
  const R A = R::AfterPrevious;
  const struct {
    const char* removed;
    const char* afterFirstEnds;
  } cases[] = {{"b", "a:finish, c:start"}, {"c", "a:finish, b:start"}, {"d", "a:finish, b:start"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.removed);
    const Owned<TovAnimationGroup> group = NewGroup({I, A, A, A});
    // Remove by name frees that animation. From {I, A, A, A}, removing "b" leaves a, c, d, so a's
    // finish starts c; removing "c" or "d" leaves b right after a.
    group->Remove(c.removed);
    group->Start();
    Advance();
    Advance();
    Take();
    // The first left in the list runs; its end starts the one now after it.
    Nested(*group, 0).EndPass();
    Advance();
    EXPECT_EQ(Take(), c.afterFirstEnds);
  }
}

TEST_F(TovAnimationGroupTest, AGroupThatStartsNothingFinishesAtOnceEvenWhenItRepeatsForEver) {
  const struct {
    std::vector<R> orders;
    int32_t repeatCount;
  } cases[] = {
      {{}, 1},
      {{}, 0},
      {{}, 1000000},
      {{R::AfterPrevious, R::Immediately}, 1},
      {{R::AfterPrevious}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.repeatCount);
    const Owned<TovAnimationGroup> group = NewGroup(c.orders);
    group->SetRepeatCount(c.repeatCount);
    group->Start();
    Advance();
    EXPECT_EQ(Take(), "g:callback");
    // A pass that starts nothing is not repeated: one run, whether the repeat count is 1, 1000000
    // or 0, which other tests here use for endless.
    EXPECT_EQ(group->RunCount(), 1);
    EXPECT_FALSE(group->IsActive());
  }
}

TEST_F(TovAnimationGroupTest, AnEndlessGroupWhosePassesTakeNoTimeRunsOnePassATick) {
  // Each pass of such a group would otherwise start the next at once, for
  // ever: a loop that runs whatever is due would never return.
  const struct {
    const char* name;
    int32_t groupRepeat, nestedRepeat;
    const char* eachTick;
    const char* stopped;
  } cases[] = {
      {"an endless group of a pass of no length", 0, 1, "a:start, a:finish", "g:callback"},
      {"a group of an endless animation of no length", 1, 0, "a:start", "a:finish, g:callback"},
      {"both endless", 0, 0, "a:start", "a:finish, g:callback"},
      // Finite, but longer than any loop waits for.
      {"a long group of a pass of no length", std::numeric_limits<int32_t>::max(), 1,
       "a:start, a:finish", "g:callback"},
      {"a group of a long animation of no length", 1, std::numeric_limits<int32_t>::max(),
       "a:start", "a:finish, g:callback"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Owned<TovAnimationGroup> group = NewGroup({R::Immediately});
    group->SetRepeatCount(c.groupRepeat);
    // Each nested pass ends inside its own start, so only the group's scheduling stands between
    // one pass and the next.
    Nested(*group, 0).EndsAtOnce = true;
    Nested(*group, 0).SetRepeatCount(c.nestedRepeat);
    group->Start();
    // SettlesWithin fails if passes keep coming due at the same clock moment; settling shows that
    // the work of one tick is bounded.
    EXPECT_TRUE(SettlesWithin(1000));
    EXPECT_EQ(Take(), c.eachTick);
    for (int tick = 0; tick < 3; ++tick) {
      // One AnimationTick lets exactly one more pass run, of the group or of the nested animation,
      // as eachTick shows.
      Advance(AnimationTick);
      EXPECT_TRUE(SettlesWithin(1000));
      EXPECT_EQ(Take(), c.eachTick) << "tick " << tick;
    }
    EXPECT_TRUE(group->IsActive());
    // Stop acts at once, with no Advance. Where the nested animation is endless it is still active
    // and finishes first; where only the group repeats, a has already finished, so only the
    // group's callback remains.
    group->Stop();
    EXPECT_EQ(Take(), c.stopped);
    EXPECT_FALSE(group->IsActive());
    // Nothing may stay queued after the stop: a later tick and a full drain must journal nothing.
    Advance(AnimationTick);
    Drain();
    EXPECT_EQ(Take(), "");
  }
}

TEST_F(TovAnimationGroupTest, ARepeatedGroupStartsItsAnimationsAgainAfterEachPass) {
  const Owned<TovAnimationGroup> group = NewGroup({R::Immediately, R::AfterPrevious});
  group->SetRepeatCount(2);
  group->Start();
  Advance();
  Advance();
  // Each pass starts a, then b once a ends; the group's callback comes once, after the second
  // pass.
  for (int pass = 0; pass < 2; ++pass) {
    Nested(*group, 0).EndPass();
    Advance();
    Nested(*group, 1).EndPass();
    Advance();
  }
  EXPECT_EQ(Take(),
            "a:start, a:finish, b:start, b:finish, a:start, a:finish, b:start, b:finish, "
            "g:callback");
}

TEST_F(TovAnimationGroupTest, StopStopsTheNestedAnimationsAndStartsNoNextOne) {
  const Owned<TovAnimationGroup> group =
      NewGroup({R::Immediately, R::Immediately, R::AfterPrevious});
  group->Start();
  Advance();
  Advance();
  Take();
  group->Stop();
  Advance();
  // Only a and b ran, so only they stop; c, waiting for b, was never started and has no entry.
  EXPECT_EQ(Take(), "a:stop, a:finish, b:stop, b:finish, g:callback");
  EXPECT_TRUE(group->IsStopped());
  EXPECT_EQ(group->RunCount(), 1);
  EXPECT_FALSE(group->IsActive());
}

TEST_F(TovAnimationGroupTest, ANestedAnimationRunOnItsOwnDoesNotFinishTheGroup) {
  const Owned<TovAnimationGroup> group = NewGroup({R::Immediately, R::AfterPrevious});
  // Started on its own, a runs outside any group pass: its finish starts no b and calls no group
  // callback.
  Nested(*group, 0).Start();
  Advance();
  Nested(*group, 0).EndPass();
  Advance();
  EXPECT_EQ(Take(), "a:start, a:finish");
}

// --- The list -------------------------------------------------------------------

TEST_F(TovAnimationGroupTest, AddFindAndRemoveKeepTheListByOwnerMessages) {
  const Owned<TovAnimationGroup> group = NewGroup({R::Immediately, R::Immediately, R::Immediately});
  EXPECT_EQ(Names(*group), "abc");
  EXPECT_EQ(Nested(*group, 0).Owner(), group.get());
  TovAnimation* found = nullptr;
  EXPECT_TRUE(group->Find("B", found));  // ignoring case
  EXPECT_EQ(found, group->NestedAnimations()[1]);
  EXPECT_FALSE(group->Find("x", found));
  // A failed Find also resets the out parameter to null.
  EXPECT_EQ(found, nullptr);

  bool freed = false;
  Nested(*group, 1).FreedFlag = &freed;
  // Remove returns the group itself, whether the name was found or not, and frees the animation it
  // took out.
  EXPECT_EQ(group->Remove("B"), group.get());
  EXPECT_TRUE(freed);
  EXPECT_EQ(Names(*group), "ac");
  EXPECT_EQ(group->Remove("x"), group.get());
  EXPECT_EQ(Names(*group), "ac");

  // Moving an animation to another owner takes it out of the list.
  const Owned<TRecordingOwner> other = Make<TRecordingOwner>("other", &Journal);
  // The test now owns a, so it is freed at scope end; clearing its owner before that keeps the
  // recording owner out of its destruction.
  Owned<TovAnimation> moved(group->NestedAnimations()[0]);
  moved->SetOwner(other.get());
  EXPECT_EQ(Names(*group), "c");
  moved->SetOwner(nullptr);
}

TEST_F(TovAnimationGroupTest, RemoveOfAnAnimationThatIsNotTheGroupsOwnDoesNothing) {
  const Owned<TovAnimationGroup> group = NewGroup({R::Immediately});
  const Owned<TovAnimationGroup> other = NewGroup({R::Immediately});
  const Owned<TFakeAnimation> loose = NewAnimation("loose");
  bool freed = false;
  Nested(*other, 0).FreedFlag = &freed;
  // A pointer owned by another group, an animation with no owner and null are all ignored: nothing
  // is freed or moved.
  group->Remove(&Nested(*other, 0));
  group->Remove(loose.get());
  group->Remove(nullptr);
  EXPECT_FALSE(freed);
  EXPECT_EQ(Names(*other), "a");
  EXPECT_EQ(loose->Owner(), nullptr);
}

TEST_F(TovAnimationGroupTest, ARenamedAnimationKeepsItsPlace) {
  const Owned<TovAnimationGroup> group =
      NewGroup({R::Immediately, R::AfterPrevious, R::AfterPrevious});
  // The list order does not depend on names, so the renamed "first" stays in front.
  Nested(*group, 0).SetName("first");
  EXPECT_EQ(Names(*group), "firstbc");
}

// --- Freed while running --------------------------------------------------------

TEST_F(TovAnimationGroupTest, FreeingARunningGroupStartsNoneOfItsWaitingAnimations) {
  Owned<TovAnimationGroup> group = NewGroup({R::Immediately, R::AfterPrevious, R::AfterPrevious});
  bool freed[3] = {};
  for (size_t i = 0; i < 3; ++i) Nested(*group, i).FreedFlag = &freed[i];
  group->Start();
  Advance();
  Advance();
  Take();
  // Freeing the group while a runs stops and finishes a and ends the group; b and c, waiting
  // behind a, never start, yet all three are freed and nothing is left queued.
  group.reset();
  Advance();
  EXPECT_EQ(Take(), "a:stop, a:finish, g:callback");
  EXPECT_TRUE(freed[0] && freed[1] && freed[2]);
  EXPECT_EQ(TMainQueue::Count(), 0u);
}

TEST_F(TovAnimationGroupTest, RemovingARunningAnimationFinishesItAndStartsTheNext) {
  const Owned<TovAnimationGroup> group = NewGroup({R::Immediately, R::AfterPrevious});
  group->Start();
  Advance();
  Advance();
  Take();
  // Removing the running a stops and finishes it; b, which waited after a, starts on the next
  // Advance.
  group->Remove("a");
  Advance();
  EXPECT_EQ(Take(), "a:stop, a:finish, b:start");
  EXPECT_EQ(Names(*group), "b");
  // No Advance here: b's finish and the group's callback both happen inside EndPass.
  Nested(*group, 0).EndPass();
  EXPECT_EQ(Take(), "b:finish, g:callback");
}

TEST_F(TovAnimationGroupTest, ARunningAnimationFreedWithPassesLeftIsNotStartedAgain) {
  // Its finish, inside its destruction, ends the group's pass; the next pass
  // must not start it again (its start would run on freed memory), and with
  // nothing else to start the group's run ends.
  const struct {
    const char* name;
    bool remove;  ///< `Remove` through the group, else a plain free
    int32_t repeatCount;
  } cases[] = {
      {"removed, two passes", true, 2},
      {"removed, endless", true, 0},
      {"freed, two passes", false, 2},
      {"freed, endless", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Owned<TovAnimationGroup> group = NewGroup({R::Immediately});
    group->SetRepeatCount(c.repeatCount);
    group->Start();
    Advance();
    Advance();
    EXPECT_EQ(Take(), "a:start");
    TovAnimation* const a = group->NestedAnimations().at(0);
    // Either way a is freed here, and its stop, its finish and the group's end are journaled at
    // once.
    if (c.remove)
      group->Remove(a);
    else
      Free(a);
    EXPECT_EQ(Take(), "a:stop, a:finish, g:callback");
    EXPECT_TRUE(group->NestedAnimations().empty());
    EXPECT_FALSE(group->IsActive());
    // Only the executor runs, so any start queued for the freed animation would still show in the
    // main queue's count.
    FExecutor->ProcessTasks();
    EXPECT_EQ(TMainQueue::Count(), 0u);  // no start of the freed animation waits
    Drain();
    EXPECT_EQ(Take(), "");
  }
}

TEST_F(TovAnimationGroupTest, CallbacksThatFreeTheGroupOrItsAnimationsEndTheWalks) {
  // Each case frees something from a nested animation's finish callback
  // while the group stops or starts; the sanitizers watch the walks.
  const struct {
    const char* name;
    bool stop;  ///< the callback runs while the group stops, else when "a" ends
    int frees;  ///< 0 the group, 1 the next animation, 2 itself through the group
    const char* journal;
  } cases[] = {
      {"stop, free group", true, 0, "a:stop, a:finish, b:stop, b:finish, g:callback"},
      {"stop, remove next", true, 1, "a:stop, a:finish, b:stop, b:finish, g:callback"},
      {"stop, remove itself", true, 2, "a:stop, a:finish, b:stop, b:finish, g:callback"},
      {"end, free group", false, 0, "a:finish"},
      {"end, remove next", false, 1, "a:finish, g:callback"},
      {"end, remove itself", false, 2, "a:finish, b:start"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // In the stop cases b runs beside a and is stopped too; otherwise b waits for a's end.
    TovAnimationGroup* group =
        NewGroup({R::Immediately, c.stop ? R::Immediately : R::AfterPrevious}).release();
    bool groupFreed = false;
    TFakeAnimation& a = Nested(*group, 0);
    // When the group is freed, b's freed flag stands for the group's: b goes with it. Freeing it
    // from a's end leaves only "a:finish": no callback and no start of b.
    a.SetOnFinishCallback([&, group] {
      if (c.frees == 0) {
        Nested(*group, 1).FreedFlag = &groupFreed;
        Free(group);
      } else {
        group->Remove(c.frees == 1 ? "b" : "a");
      }
    });
    group->Start();
    Advance();
    Advance();
    Take();
    if (c.stop)
      group->Stop();
    else
      a.EndPass();
    Advance();
    EXPECT_EQ(Take(), c.journal);
    // Only the case that freed the group from the callback leaves it gone; every other case frees
    // it here.
    if (!groupFreed) Free(group);
    Take();
  }
}

TEST_F(TovAnimationGroupTest, ANestedAnimationFreedWhileTheGroupIsBeingFreedLeavesItsList) {
  // a's finish, inside the group's own destruction, frees b: the group must
  // not free b a second time.
  TovAnimationGroup* const group = NewGroup({R::Immediately, R::Immediately}).release();
  bool freed[2] = {};
  Nested(*group, 0).FreedFlag = &freed[0];
  Nested(*group, 1).FreedFlag = &freed[1];
  TovAnimation* const b = group->NestedAnimations()[1];
  // b is captured before the start, so the callback frees it while the group's destruction is
  // still walking its list.
  Nested(*group, 0).SetOnFinishCallback([b] { Free(b); });
  group->Start();
  Advance();
  Advance();
  Take();
  // Freeing the group stops a; a's finish frees b, and both freed flags must be set with nothing
  // left queued.
  Free(group);
  EXPECT_TRUE(freed[0] && freed[1]);
  EXPECT_EQ(TMainQueue::Count(), 0u);
}

TEST_F(TovAnimationGroupTest, OwnerChangesThatWouldLeaveAnAnimationBehindAreRefused) {
  const Owned<TovAnimationGroup> outer = NewGroup({});
  TovAnimationGroup* const inner = Make<TovAnimationGroup>(nullptr).release();
  // outer now owns inner, so each attempt below would close an owner cycle.
  outer->Add(inner);
  // Nested in itself, a group would ask itself whether it is active without end.
  const std::function<void()> cycles[] = {
      [&] { inner->Add(outer.get()); },
      [&] { outer->SetOwner(outer.get()); },
  };
  for (const auto& cycle : cycles) {
    try {
      // Each attempt must raise SAnimationOwnerCycle and change nothing, as the owner and list
      // checks after the loop show.
      cycle();
      ADD_FAILURE() << "nothing raised";
    } catch (const EovException& e) {
      EXPECT_EQ(e.Message(), SAnimationOwnerCycle);
    }
  }
  EXPECT_EQ(outer->Owner(), nullptr);
  EXPECT_EQ(inner->Owner(), outer.get());
  EXPECT_TRUE(inner->NestedAnimations().empty());

  // An animation in its destruction joins nobody: the group would keep it
  // after it is gone.
  class TAddingOwner : public TObject, public TovMessageReceiver {
   public:
    explicit TAddingOwner(TovAnimationGroup* group) : FGroup(group) {}
    // The removal message comes from the animation's destruction, so this adds an animation that
    // is going away.
    void Dispatch(TovMessageRef message) override {
      if (message.MsgID == AnimationRemovedMessage)
        FGroup->Add(static_cast<TovMessage<TovAnimation*>*>(message.Record)->Value);
    }

   private:
    TovAnimationGroup* FGroup;
  };
  const Owned<TAddingOwner> adding = Make<TAddingOwner>(inner);
  Owned<TFakeAnimation> dying = NewAnimation("dying");
  dying->SetOwner(adding.get());
  // The add inside the destruction must leave inner's list empty, or inner would keep a freed
  // animation.
  dying.reset();
  EXPECT_TRUE(inner->NestedAnimations().empty());
}

TEST_F(TovAnimationGroupTest, AMoveFromInsideTheOldGroupsFinishIsSafe) {
  // a finishes; its callback moves it to `target`. Taking it out of `source`
  // ends source's pass, whose callback acts on `target` first.
  const struct {
    const char* name;
    bool freeTarget;  ///< else the callback moves a to `other`
    const char* owner;
  } cases[] = {
      {"the new owner is freed meanwhile", true, ""},
      {"a later move stands", false, "other"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Owned<TovAnimationGroup> source = NewGroup({R::Immediately});
    TovAnimationGroup* target = Make<TovAnimationGroup>(nullptr).release();
    target->SetName("target");
    const Owned<TovAnimationGroup> other = NewGroup({});
    other->SetName("other");
    // Taken from source's list without leaving it; a.reset() at the end frees it.
    Owned<TovAnimation> a(source->NestedAnimations()[0]);  // the test frees it in the end
    // Taking a out of source ends source's pass, so this runs in the middle of the move to target.
    source->SetOnFinishCallback([&] {
      if (c.freeTarget) {
        Free(target);
        target = nullptr;
      } else {
        other->Add(a.get());
      }
    });
    bool refused = false;
    a->SetOnFinishCallback([&] {
      try {
        // When source's callback has freed target, this add is refused with
        // SAnimationOwnerDestroying and a ends up with no owner; otherwise the callback's move to
        // other comes later and stands.
        target->Add(a.get());
      } catch (const EovException& e) {
        EXPECT_EQ(e.Message(), SAnimationOwnerDestroying);
        refused = true;
      }
    });
    source->Start();
    Advance();
    Advance();
    static_cast<TFakeAnimation&>(*a).EndPass();
    EXPECT_EQ(refused, c.freeTarget);
    const TovAnimationGroup* owner = static_cast<const TovAnimationGroup*>(a->Owner());
    // A cast that is valid only because every owner here is a group; an empty name stands for no
    // owner.
    EXPECT_EQ(owner ? owner->Name() : "", c.owner);
    if (target) {
      EXPECT_TRUE(target->NestedAnimations().empty());
      Free(target);
    }
    // Freeing a takes it out of other's list, which the next check relies on.
    a.reset();
    EXPECT_TRUE(other->NestedAnimations().empty());
    Take();
  }
}

TEST_F(TovAnimationGroupTest, AGroupInAManagerIsStoppedAndFreedWithIt) {
  const Owned<TovAnimationManager> manager = Make<TovAnimationManager>(nullptr);
  TovAnimationGroup* group = manager->AddGroupAnimation();
  ASSERT_NE(group, nullptr);
  Owned<TFakeAnimation> a = NewAnimation("a");
  bool freed = false;
  a->FreedFlag = &freed;
  group->Add(a.release());
  group->Start();
  Advance();
  Advance();
  EXPECT_TRUE(manager->HasActiveAnimation());
  // CancelAll stops and finishes a at once, with no Advance, and leaves the manager with no active
  // animation.
  manager->CancelAll();
  EXPECT_EQ(Take(), "a:start, a:stop, a:finish");
  EXPECT_FALSE(manager->HasActiveAnimation());
  // Clear frees the group and its nested a; the Drain makes sure any frees left queued on the main
  // queue have run.
  manager->Clear();
  Drain();
  EXPECT_TRUE(freed);
  EXPECT_EQ(manager->Count(), 0);
}

}  // namespace
}  // namespace ovr
