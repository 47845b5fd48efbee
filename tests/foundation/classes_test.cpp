// Components: ownership, notifications and state.
#include "foundation/classes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/seeded_hash.h"
#include "foundation/types.h"
#include "tests/foundation/acting_listener.h"

namespace ovr {
namespace {

// Logs notifications and its own destruction into a shared list.
class TLoggedComponent : public TComponent {
  // The macro pairs with the StaticClassInfo definition after the class, which defines a member
  // the class must declare.
  OVR_PERSISTENT(TLoggedComponent)

 public:
  // A null log makes the component silent; the name is the text it writes for itself and the name
  // its notifications show when another logged component reports on it.
  TLoggedComponent(TComponent* owner, std::vector<std::string>* log = nullptr,
                   std::string name = "")
      : TComponent(owner), FLog(log), FName(std::move(name)) {
    // Opts in to hearing reports, so the owner passes insertions and removals on to it and relays
    // them towards it when it sits deeper in the tree.
    SetHearsNotifications(true);
  }

  // Writes "<name> freed", with " (destroying)" added when the flag is already set. When root is
  // reset directly it logs plain "root freed", while child and grandchild, freed by their owners,
  // log the suffix.
  void BeforeDestruction() noexcept override {
    if (FLog)
      FLog->push_back(
          FName + " freed" +
          (ComponentState().Contains(TComponentStateFlag::Destroying) ? " (destroying)" : ""));
    // The base call comes after the log entry, so "loose freed" is logged ahead of the removal
    // reports in the test where a component is freed by another.
    TComponent::BeforeDestruction();
  }
  const std::string& Name() const { return FName; }

 protected:
  // Logs one line per report, such as "owner hears insert of sibling". A logged component is named
  // by its own FName, any other by Name().
  void Notification(TComponent* component, TOperation operation) noexcept override {
    if (FLog)
      FLog->push_back(
          FName + (operation == TOperation::Insert ? " hears insert of " : " hears remove of ") +
          (dynamic_cast<TLoggedComponent*>(component)
               ? static_cast<TLoggedComponent*>(component)->FName
               : component->Name()));
    // The base handler still runs after logging, so whatever it does on a report is kept for this
    // class too.
    TComponent::Notification(component, operation);
  }

 private:
  // Not owned; the vector must outlive every component that writes to it.
  std::vector<std::string>* FLog;
  // Set only by the constructor, so it cannot clash with the checked component names.
  std::string FName;
};

// Describes the class with TComponent as its base and the string "Tests".
constinit const TClassInfo TLoggedComponent::StaticClassInfo =
    DescribeClass<TLoggedComponent, TComponent>("Tests");

TEST(TComponent, OwnerFreesItsComponentsWhichAreMarkedDestroyingFirst) {
  // One log shared by the whole tree shows the order in which the frees happen.
  std::vector<std::string> log;
  Owned<TLoggedComponent> root = Make<TLoggedComponent>(nullptr, &log, "root");
  auto* child = Make<TLoggedComponent>(root.get(), &log, "child").release();
  Make<TLoggedComponent>(child, &log, "grandchild").release();
  EXPECT_EQ(root->ComponentCount(), 1);
  EXPECT_EQ(root->Components(0), child);
  EXPECT_EQ(child->Owner(), root.get());
  EXPECT_EQ(child->GetOwner(), root.get());
  // Drops the insertion reports logged while the tree was built, so only the frees are compared.
  log.clear();
  // Resetting the only outside handle frees root, and root frees what it owns.
  root.reset();
  // Freed from the top: each is already marked when its own turn comes, and
  // a component freed by its owner no longer reports its removal.
  EXPECT_EQ(log, (std::vector<std::string>{"root freed", "child freed (destroying)",
                                           "grandchild freed (destroying)"}));
}

TEST(TComponent, ComponentFreedByAnotherLeavesItsOwnerAfterTellingIt) {
  std::vector<std::string> log;
  Owned<TLoggedComponent> owner = Make<TLoggedComponent>(nullptr, &log, "owner");
  auto* sibling = Make<TLoggedComponent>(owner.get(), &log, "sibling").release();
  auto* loose = Make<TLoggedComponent>(owner.get(), &log, "loose").release();
  // Each insertion is heard first by the owner, then by the inserted component itself, then by the
  // siblings already there: loose's insertion reaches owner, loose, then sibling.
  EXPECT_EQ(log, (std::vector<std::string>{
                     "owner hears insert of sibling", "sibling hears insert of sibling",
                     "owner hears insert of loose", "loose hears insert of loose",
                     "sibling hears insert of loose"}));
  log.clear();
  Free(loose);  // not by its owner: the owner's list must lose it
  EXPECT_EQ(log, (std::vector<std::string>{"loose freed", "owner hears remove of loose",
                                           "loose hears remove of loose",
                                           "sibling hears remove of loose"}));
  // Only sibling is left at index 0; index 1 is now past the end and throws EListError.
  EXPECT_EQ(owner->ComponentCount(), 1);
  EXPECT_EQ(owner->Components(0), sibling);
  EXPECT_THROW(owner->Components(1), EListError);
}

TEST(TComponent, InsertedComponentLeavesItsPreviousOwner) {
  Owned<TComponent> first = Make<TComponent>(nullptr);
  Owned<TComponent> second = Make<TComponent>(nullptr);
  TComponent* moved = Make<TComponent>(first.get()).release();
  // A component that already has an owner can be inserted elsewhere directly; there is no need to
  // remove it first.
  second->InsertComponent(moved);
  EXPECT_EQ(first->ComponentCount(), 0);
  EXPECT_EQ(second->ComponentCount(), 1);
  EXPECT_EQ(moved->Owner(), second.get());
  // Removal leaves the component unowned, so nothing frees it but the explicit Free below.
  second->RemoveComponent(moved);
  EXPECT_EQ(moved->Owner(), nullptr);
  Free(moved);
}

TEST(TComponent, LoadingLastsUntilLoaded) {
  Owned<TComponent> component = Make<TComponent>(nullptr);
  // A fresh component starts with no state flags at all.
  EXPECT_TRUE(component->ComponentState().IsEmpty());
  component->BeginLoading();
  EXPECT_TRUE(component->ComponentState().Contains(TComponentStateFlag::Loading));
  component->Loaded();
  EXPECT_FALSE(component->ComponentState().Contains(TComponentStateFlag::Loading));
}

TEST(TComponent, NamesAreIdentifiersUniqueAmongTheOwnersComponents) {
  Owned<TComponent> owner = Make<TComponent>(nullptr);
  TComponent* first = Make<TComponent>(owner.get()).release();
  TComponent* second = Make<TComponent>(owner.get()).release();
  first->SetName("Button1");
  // The lookup ignores letter case, and an empty name finds nothing even though second is unnamed.
  EXPECT_EQ(owner->FindComponent("bUTTON1"), first);
  EXPECT_EQ(owner->FindComponent(""), nullptr);
  // Rejected names: a leading digit, an inner space, letters outside ASCII, a hyphen and a lone
  // blank. Each refusal leaves the name unchanged.
  for (const char* invalid : {"1Button", "Button 1", "Кнопка", "Button-1", " "}) {
    SCOPED_TRACE(invalid);
    EXPECT_THROW(second->SetName(invalid), EComponentError);
    EXPECT_EQ(second->Name(), "");
  }
  // Letters compare in either case, and the check comes before the change.
  try {
    second->SetName("BUTTON1");
    ADD_FAILURE() << "a duplicate name was taken";
  } catch (const EComponentError& error) {
    EXPECT_EQ(error.Message(), "A component named BUTTON1 already exists");
  }
  EXPECT_EQ(second->Name(), "");
  // Renaming to the same letters in another case is allowed, because the only clash is with the
  // component itself.
  first->SetName("BUTTON1");  // its own name in another case
  EXPECT_EQ(first->Name(), "BUTTON1");
  second->SetName("_Label2");
  // An empty name is always accepted and clears the name.
  second->SetName("");
  EXPECT_EQ(second->Name(), "");

  // A named component cannot join an owner that has its name already.
  Owned<TComponent> stranger = Make<TComponent>(nullptr);
  stranger->SetName("button1");
  // The insertion is refused as a whole: stranger stays unowned and the owner keeps its two
  // components.
  EXPECT_THROW(owner->InsertComponent(stranger.get()), EComponentError);
  EXPECT_EQ(stranger->Owner(), nullptr);
  EXPECT_EQ(owner->ComponentCount(), 2);
}

TEST(TComponent, NamesAreFoundThroughRenamesMovesAndFrees) {
  Owned<TComponent> owner = Make<TComponent>(nullptr);
  Owned<TComponent> other = Make<TComponent>(nullptr);
  TComponent* first = Make<TComponent>(owner.get()).release();
  TComponent* second = Make<TComponent>(owner.get()).release();
  first->SetName("Alpha");
  second->SetName("Beta");
  first->SetName("Gamma");  // the old name is free again
  EXPECT_EQ(owner->FindComponent("alpha"), nullptr);
  EXPECT_EQ(owner->FindComponent("GAMMA"), first);
  // Succeeds only because the rename to Gamma dropped the old entry for Alpha.
  EXPECT_NO_THROW(second->SetName("ALPHA"));
  EXPECT_EQ(owner->FindComponent("Alpha"), second);

  // A component that moves takes its name along; one freed leaves its name.
  other->InsertComponent(first);
  EXPECT_EQ(owner->FindComponent("Gamma"), nullptr);
  EXPECT_EQ(other->FindComponent("gamma"), first);
  Free(second);
  EXPECT_EQ(owner->FindComponent("Alpha"), nullptr);
  TComponent* third = Make<TComponent>(owner.get()).release();
  // The freed component's entry is gone, so the name can be taken again.
  EXPECT_NO_THROW(third->SetName("Alpha"));
  EXPECT_EQ(owner->FindComponent("alpha"), third);
  // A name with the same letters in another order is another name.
  EXPECT_EQ(owner->FindComponent("Ahlpa"), nullptr);
  // Only an exact match, ignoring case, is found; a prefix is not.
  EXPECT_EQ(owner->FindComponent("Alph"), nullptr);
}

// Stores names without the checks, as a control does around its copy.
class TUncheckedComponent : public TComponent {
 public:
  using TComponent::TComponent;
  // Goes through ChangeName and so skips the checks in SetName, which lets two siblings hold names
  // that differ only in case.
  void ForceName(const std::string& name) { ChangeName(name); }
};

TEST(TComponent, TheFirstOfTwoComponentsSharingANameIsFound) {
  Owned<TComponent> owner = Make<TComponent>(nullptr);
  auto* first = Make<TUncheckedComponent>(owner.get()).release();
  auto* second = Make<TUncheckedComponent>(owner.get()).release();
  first->ForceName("Same");
  second->ForceName("SAME");
  // With two equal names the lookup returns the component inserted first; once that one is freed,
  // the other is found.
  EXPECT_EQ(owner->FindComponent("same"), first);
  Free(first);
  EXPECT_EQ(owner->FindComponent("same"), second);
  // Clearing the last holder's name leaves nothing to find.
  second->ForceName("");
  EXPECT_EQ(owner->FindComponent("same"), nullptr);
}

// A component whose `Notification` adds nothing, as controls are.
class TQuietComponent : public TComponent {
 public:
  using TComponent::TComponent;
  // Toggles hearing from outside, because the setter is not public on TComponent.
  void Hear(bool value) { SetHearsNotifications(value); }
};

TEST(TComponent, NotificationsReachOnlyComponentsThatHearThemOrOwnOneThatDoes) {
  std::vector<std::string> log;
  Owned<TLoggedComponent> owner = Make<TLoggedComponent>(nullptr, &log, "owner");
  auto* quiet = Make<TQuietComponent>(owner.get()).release();
  // Switched off, quiet can only be reached as a relay for what it owns. It owns inner, which
  // hears, and inner owns deeper, which does not.
  quiet->Hear(false);
  auto* inner = Make<TLoggedComponent>(quiet, &log, "inner").release();
  auto* deeper = Make<TQuietComponent>(inner).release();
  deeper->Hear(false);
  log.clear();
  // Told through the quiet component, which owns one that hears.
  Make<TLoggedComponent>(owner.get(), &log, "first").release();
  EXPECT_EQ(log,
            (std::vector<std::string>{"owner hears insert of first", "first hears insert of first",
                                      "inner hears insert of first"}));
  // Without it, the quiet component passes nothing on.
  Free(inner);
  log.clear();
  auto* second = Make<TLoggedComponent>(owner.get(), &log, "second").release();
  EXPECT_EQ(log, (std::vector<std::string>{"owner hears insert of second",
                                           "second hears insert of second",
                                           "first hears insert of second"}));
  // Turned on while owned, it relays again what its own hear.
  TLoggedComponent* late = Make<TLoggedComponent>(quiet, &log, "late").release();
  // A non-hearing component under late does not stop late from hearing, as the free of second
  // shows.
  Make<TQuietComponent>(late).release();
  log.clear();
  Free(second);
  EXPECT_EQ(log,
            (std::vector<std::string>{
                "second freed", "owner hears remove of second", "second hears remove of second",
                "first hears remove of second", "late hears remove of second"}));
  // quiet is switched on and back off around the free of late, so its own setting is what remains
  // when third is added.
  quiet->Hear(true);
  Free(late);
  log.clear();
  quiet->Hear(false);
  Make<TLoggedComponent>(owner.get(), &log, "third").release();
  // Third's insertion reaches nothing under quiet, because quiet is off again and owns nothing
  // that hears.
  EXPECT_EQ(log,
            (std::vector<std::string>{"owner hears insert of third", "third hears insert of third",
                                      "first hears insert of third"}));
}

// Keeps a sibling and lets it go when told that it went; none of these asks
// to hear notifications.
class TWatcher : public TComponent {
  OVR_PERSISTENT(TWatcher)

 public:
  using TComponent::TComponent;
  // A plain pointer that Notification clears when the watched component is removed; no watcher in
  // the test calls SetHearsNotifications.
  TComponent* Watched = nullptr;

 protected:
  void Notification(TComponent* component, TOperation operation) noexcept override {
    // The base handler comes first; the pointer is cleared only for a Remove report that names the
    // watched component.
    TComponent::Notification(component, operation);
    if (operation == TOperation::Remove && component == Watched) Watched = nullptr;
  }
};

// The factory case in the test below creates TWatcher through this description.
constinit const TClassInfo TWatcher::StaticClassInfo = DescribeClass<TWatcher, TComponent>("Tests");

// Declares no `Notification` of its own: its base's must be heard all the same.
class TDerivedWatcher : public TWatcher {
 public:
  using TWatcher::TWatcher;
};

// Overrides it privately, in a class that cannot be derived from.
class TSealedWatcher final : public TComponent {
 public:
  using TComponent::TComponent;
  // Cleared on removal exactly as in TWatcher; the class is kept separate so its override can be
  // private and final.
  TComponent* Watched = nullptr;

 private:
  // Being private does not stop the base class from calling the override virtually.
  void Notification(TComponent* component, TOperation operation) noexcept override {
    TComponent::Notification(component, operation);
    if (operation == TOperation::Remove && component == Watched) Watched = nullptr;
  }
};

TEST(TComponent, AClassThatDeclaresNotificationHearsItWithoutAsking) {
  struct TCase {
    const char* What;
    // Captureless lambdas convert to these plain function pointers, which lets the cases sit in a
    // constant array.
    TComponent* (*Make)(TComponent* owner);
    TComponent** (*Watched)(TComponent* watcher);
  };
  // The cast is valid for TWatcher and for TDerivedWatcher, since both derive from TWatcher. The
  // sealed class needs its own accessor.
  const auto watchedOf = [](TComponent* watcher) {
    return &static_cast<TWatcher*>(watcher)->Watched;
  };
  const TCase cases[] = {
      {"made by Make",
       [](TComponent* owner) -> TComponent* { return Make<TWatcher>(owner).release(); }, watchedOf},
      {"made by the class's factory",
       [](TComponent* owner) -> TComponent* {
         // The factory returns an Owned<TPersistent>. It is released and cast back, and the owner
         // passed to Create then frees it, as the other cases do.
         Owned<TPersistent> made = TWatcher::StaticClassInfo.Create(owner);
         return static_cast<TComponent*>(made.release());
       },
       watchedOf},
      {"a descendant",
       [](TComponent* owner) -> TComponent* { return Make<TDerivedWatcher>(owner).release(); },
       watchedOf},
      {"a final class with a private override",
       [](TComponent* owner) -> TComponent* { return Make<TSealedWatcher>(owner).release(); },
       [](TComponent* watcher) { return &static_cast<TSealedWatcher*>(watcher)->Watched; }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Owned<TComponent> owner = Make<TComponent>(nullptr);
    TComponent* watcher = c.Make(owner.get());
    // Owned deeper down, through a component that adds nothing itself.
    TComponent* middle = Make<TComponent>(owner.get()).release();
    // middle is a plain TComponent that hears nothing itself, so deepWatcher learns of the removal
    // only if middle relays it on.
    TComponent* deepWatcher = c.Make(middle);
    TComponent* sibling = Make<TComponent>(owner.get()).release();
    *c.Watched(watcher) = sibling;
    *c.Watched(deepWatcher) = sibling;
    // One free must clear both pointers, the direct one and the one owned through middle.
    Free(sibling);
    EXPECT_EQ(*c.Watched(watcher), nullptr);
    EXPECT_EQ(*c.Watched(deepWatcher), nullptr);
  }
}

using test::TActingListener;

TEST(TComponent, ListenersAfterOneThatMovesOrFreesTheReportedComponentHearNothingStale) {
  // A, B and C hear notifications from the last of the list back: C first.
  // What C does on hearing of N is told in full by nested reports; the rest
  // of the outer report would be older news.
  using TLog = std::vector<std::string>;
  struct TCase {
    const char* What;
    TOperation Heard;
    void (*Act)(TComponent* owner, TComponent* other, TComponent* n);
    TLog Expected;
  };
  // In each case C is the first listener told and it acts at once. The nested report, C then B
  // then A, replaces what B and A would otherwise have heard about the insertion or removal that
  // has gone stale.
  const TCase cases[] = {
      {"moves N to another owner",
       TOperation::Insert,
       [](TComponent*, TComponent* other, TComponent* n) { other->InsertComponent(n); },
       {"C insert N", "C remove N", "B remove N", "A remove N"}},
      {"frees N",
       TOperation::Insert,
       [](TComponent*, TComponent*, TComponent* n) { Free(n); },
       {"C insert N", "C remove N", "B remove N", "A remove N"}},
      {"moves N away and back",
       TOperation::Insert,
       [](TComponent* owner, TComponent* other, TComponent* n) {
         // Away and back: the expected log shows the removal heard by C, B and A, and then the new
         // insertion heard by each in the same order.
         other->InsertComponent(n);
         owner->InsertComponent(n);
       },
       {"C insert N", "C remove N", "B remove N", "A remove N", "C insert N", "B insert N",
        "A insert N"}},
      {"hearing of its removal, moves N to another owner",
       TOperation::Remove,
       [](TComponent*, TComponent* other, TComponent* n) { other->InsertComponent(n); },
       {"C remove N", "C remove N", "B remove N", "A remove N"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TLog log;
    Owned<TComponent> owner = Make<TComponent>(nullptr);
    Owned<TComponent> other = Make<TComponent>(nullptr);
    for (const char* name : {"A", "B"}) Make<TActingListener>(owner.get(), &log, name).release();
    auto* acting = Make<TActingListener>(owner.get(), &log, "C").release();
    // Named so that it shows as N in the expected lines, and made without an owner so that the
    // case decides where it is inserted first.
    Owned<TComponent> made = Make<TComponent>(nullptr);
    made->SetName("N");
    TComponent* const n = made.release();
    const bool removal = c.Heard == TOperation::Remove;
    // The removal case needs N already owned, so that removing it is the report that C acts on.
    if (removal) owner->InsertComponent(n);
    log.clear();
    // Captures the case, the owners and n by reference; all of them live until the end of this
    // iteration.
    acting->Act = [&] { c.Act(owner.get(), other.get(), n); };
    if (removal)
      owner->RemoveComponent(n);
    else
      owner->InsertComponent(n);
    EXPECT_EQ(log, c.Expected);
    // Left without owner by the removal it survived: nobody else frees it.
    if (removal && !n->Owner()) Free(n);
  }
}

TEST(TComponent, AnOwnerCycleIsRefusedAndNothingChanges) {
  Owned<TComponent> a = Make<TComponent>(nullptr);
  a->SetName("A");
  TComponent* b = Make<TComponent>(a.get()).release();
  b->SetName("B");
  TComponent* c = Make<TComponent>(b).release();
  c->SetName("C");
  struct TCase {
    TComponent* Owner;
    TComponent* Component;
    const char* Message;
  };
  // Each case would make a component own itself or one of its own owners, such as c taking a,
  // which owns c through b.
  const TCase cases[] = {
      {a.get(), a.get(),
       "Component A cannot own A: a component cannot own itself or one of its owners"},
      {b, b, "Component B cannot own B: a component cannot own itself or one of its owners"},
      {b, a.get(), "Component B cannot own A: a component cannot own itself or one of its owners"},
      {c, a.get(), "Component C cannot own A: a component cannot own itself or one of its owners"},
      {c, b, "Component C cannot own B: a component cannot own itself or one of its owners"},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Message);
    try {
      k.Owner->InsertComponent(k.Component);
      ADD_FAILURE() << "no exception";
    } catch (const EComponentError& error) {
      EXPECT_EQ(error.Message(), k.Message);
    }
    // After every refusal the tree a, b, c is checked to be exactly as it was built.
    EXPECT_EQ(a->Owner(), nullptr);
    EXPECT_EQ(b->Owner(), a.get());
    EXPECT_EQ(c->Owner(), b);
    EXPECT_EQ(a->ComponentCount(), 1);
    EXPECT_EQ(b->ComponentCount(), 1);
    EXPECT_EQ(c->ComponentCount(), 0);
  }
  // Across the tree, without a cycle, a component that owns others moves.
  Owned<TComponent> other = Make<TComponent>(nullptr);
  // b moves to other and takes c along; a is left with no components.
  other->InsertComponent(b);
  EXPECT_EQ(b->Owner(), other.get());
  EXPECT_EQ(a->ComponentCount(), 0);
  // Now that b is no longer under a, a may own other, which owns b.
  a->InsertComponent(other.get());
  EXPECT_EQ(other->Owner(), a.get());
  // Removed so that other, held by its own Owned, is not also owned by a when both handles are
  // destroyed.
  a->RemoveComponent(other.get());
}

TEST(TComponent, TheNameIndexHashesWithTheProcessKey) {
  // Names come from streams: an unkeyed hash would let a stream choose names
  // that all collide.
  for (const char* name : {"Button1", "button1", "_", "Panel_42"})
    EXPECT_EQ(TComponent::TNameHash{}(name), static_cast<size_t>(SeededHashAsciiUpper(name)))
        << name;
  // The hash treats letter case as equal, matching the case-blind name lookup.
  EXPECT_EQ(TComponent::TNameHash{}("Button1"), TComponent::TNameHash{}("BUTTON1"));
}

// Records its two-phase construction; fails at the step it is told to.
class TStagedComponent : public TComponent {
  OVR_PERSISTENT(TStagedComponent)

 public:
  // Steps are numbered 1 and 2, so failAt 0 never fails and gives a component that builds fully.
  TStagedComponent(TComponent* owner, std::vector<std::string>* log, int failAt)
      : TComponent(owner), FLog(log), FFailAt(failAt) {}

  // The base part is built first; the two steps follow, and either may throw.
  void Construct() override {
    TComponent::Construct();
    Step(1);
    Step(2);
  }
  // Undoes the completed steps newest first. With failAt 2, step 1 completes, step 2 throws, and
  // the log is "step 1", "undo 1".
  void AbortConstruction() noexcept override {
    for (int step = FSteps; step > 0; --step) FLog->push_back("undo " + std::to_string(step));
    TComponent::AbortConstruction();
  }
  void BeforeDestruction() noexcept override {
    FLog->push_back("before destruction");
    TComponent::BeforeDestruction();
  }

 protected:
  // Logs whether Destroying is set and how many owned components are still present when teardown
  // starts.
  void Teardown() noexcept override {
    FLog->push_back(
        std::string("teardown") +
        (ComponentState().Contains(TComponentStateFlag::Destroying) ? " (destroying)" : "") +
        ", owned " + std::to_string(ComponentCount()));
    TComponent::Teardown();
  }

 private:
  void Step(int step) {
    // Throws before FSteps and the log change, so FSteps always counts only the steps that
    // completed.
    if (step == FFailAt) throw EovException("step " + std::to_string(step));
    FSteps = step;
    FLog->push_back("step " + std::to_string(step));
  }

  std::vector<std::string>* FLog;
  int FFailAt;
  int FSteps = 0;
};

constinit const TClassInfo TStagedComponent::StaticClassInfo =
    DescribeClass<TStagedComponent, TComponent>("Tests");

TEST(TComponent, ConstructionThatFailsUndoesItsStepsAndNeverJoinsTheOwner) {
  struct TCase {
    int FailAt;
    std::vector<std::string> Log;
  };
  // A failure at step 1 logs nothing, since no step finished. A failure at step 2 logs step 1 and
  // then its undo.
  const TCase cases[] = {{1, {}}, {2, {"step 1", "undo 1"}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.FailAt);
    std::vector<std::string> log;
    Owned<TComponent> owner = Make<TComponent>(nullptr);
    EXPECT_THROW(Make<TStagedComponent>(owner.get(), &log, c.FailAt), EovException);
    EXPECT_EQ(log, c.Log);
    // The failed component never stays in the owner's list.
    EXPECT_EQ(owner->ComponentCount(), 0);
  }
}

TEST(TComponent, TeardownSeesTheDestroyingFlagBeforeTheOwnedComponentsGo) {
  std::vector<std::string> log;
  // Uses failAt 0, so construction completes.
  Owned<TStagedComponent> component = Make<TStagedComponent>(nullptr, &log, 0);
  Make<TComponent>(component.get()).release();
  log.clear();
  component.reset();
  // BeforeDestruction runs first; teardown then sees the Destroying flag while the one owned
  // component is still counted.
  EXPECT_EQ(log,
            (std::vector<std::string>{"before destruction", "teardown (destroying), owned 1"}));
}

TEST(TComponent, DesigningReachesTheOwnedComponentsWhenAsked) {
  Owned<TComponent> owner = Make<TComponent>(nullptr);
  TComponent* owned = Make<TComponent>(owner.get()).release();
  // With false as the second argument only the owner is set; the owned component keeps its state.
  owner->SetDesigning(true, false);
  EXPECT_TRUE(owner->ComponentState().Contains(TComponentStateFlag::Designing));
  EXPECT_FALSE(owned->ComponentState().Contains(TComponentStateFlag::Designing));
  // The one-argument form also reaches the owned components.
  owner->SetDesigning(true);
  EXPECT_TRUE(owned->ComponentState().Contains(TComponentStateFlag::Designing));
  owner->SetDesigning(false);
  // Turning designing off clears the flag on the owned component as well, leaving its state empty.
  EXPECT_TRUE(owned->ComponentState().IsEmpty());
}

TEST(TLoadedComponents, LoadedReachesOnlyComponentsStillAlive) {
  // Frees the component it is told to in its `Loaded`.
  class TFreeing : public TComponent {
   public:
    using TComponent::TComponent;
    void Loaded() override {
      TComponent::Loaded();
      // Victim is cleared before the free, so the pointer is not left dangling.
      Free(std::exchange(Victim, nullptr));
    }
    TComponent* Victim = nullptr;
  };
  Owned<TComponent> owner = Make<TComponent>(nullptr);
  auto* freeing = Make<TFreeing>(owner.get()).release();
  TComponent* victim = Make<TComponent>(owner.get()).release();
  freeing->Victim = victim;
  TLoadedComponents loaded;
  // Both components are put into loading and are registered to be told when loading ends.
  for (TComponent* component : {static_cast<TComponent*>(freeing), victim}) {
    component->BeginLoading();
    loaded.Add(component);
  }
  // Adding freeing again does not grow the list: the count stays at two.
  loaded.Add(freeing);
  EXPECT_EQ(loaded.Count(), 2);
  loaded.NotifyLoaded();  // the victim goes during the first call and is skipped
  EXPECT_TRUE(loaded.IsEmpty());
  // Only freeing is left with the owner, and its Loaded cleared its own Loading flag.
  EXPECT_EQ(owner->ComponentCount(), 1);
  EXPECT_FALSE(freeing->ComponentState().Contains(TComponentStateFlag::Loading));
}

}  // namespace
}  // namespace ovr
