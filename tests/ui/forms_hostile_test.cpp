// Forms, controls and component streams under user code that frees, adds,
// removes, renames, moves, reads and writes at every call out: published
// setters, defined values, parent links, notifications, `Loaded`, the
// controls' and forms' events, and a form class whose resource is read when
// it is made. Seeded sequences over a small random structure of forms and
// controls (owners and parents); any sanitizer report, abort or hang fails,
// and the failing seed is printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/component_streaming.h"
#include "foundation/exceptions.h"
#include "foundation/main_queue.h"
#include "tests/support/hostile_runs.h"
#include "tests/support/watchdog.h"
#include "tests/ui/forms_fixture.h"
#include "ui/form_manager.h"

namespace ovr {
namespace {

/// What every hostile object keeps: whether it is still being made (user
/// code only frees such an object, which `Make` then undoes), and whether it
/// is being freed.
struct THostileMark {
  bool Constructing = true;
  bool Freeing = false;
};

/// The objects of one sequence and its random source.
struct TWorld {
  explicit TWorld(uint64_t seed) : Random(seed) {}

  test::THostileRandom Random;
  /// Every hostile object made and not yet deleted.
  std::vector<std::pair<TComponent*, THostileMark*>> Alive;
  /// How many more call outs act, and how deep they nest.
  int Budget = 0;
  int Depth = 0;

  void Enter(TComponent* component, THostileMark* mark) { Alive.emplace_back(component, mark); }
  void Leave(TComponent* component) {
    std::erase_if(Alive, [component](const auto& entry) { return entry.first == component; });
  }
  TComponent* Any() { return Alive.empty() ? nullptr : Alive[Random.Below(Alive.size())].first; }
  /// An object that may be freed or used: alive and not being freed.
  TComponent* Usable() {
    for (int tries = 0; tries < 4; ++tries) {
      if (Alive.empty()) return nullptr;
      const auto& entry = Alive[Random.Below(Alive.size())];
      if (!entry.second->Constructing && !entry.second->Freeing &&
          !entry.first->ComponentState().Contains(TComponentStateFlag::Destroying))
        return entry.first;
    }
    return nullptr;
  }
  /// An object that may be freed: alive, perhaps still being made.
  TComponent* Freeable() {
    if (Alive.empty()) return nullptr;
    const auto& entry = Alive[Random.Below(Alive.size())];
    return entry.second->Freeing ? nullptr : entry.first;
  }
  bool IsFreeable(TComponent* component) const {
    for (const auto& entry : Alive)
      if (entry.first == component) return !entry.second->Freeing;
    return false;
  }
  bool IsUsable(TComponent* component) const {
    for (const auto& entry : Alive)
      if (entry.first == component)
        return !entry.second->Constructing && !entry.second->Freeing &&
               !component->ComponentState().Contains(TComponentStateFlag::Destroying);
    return false;
  }
  void Act(TComponent* self);
};

TWorld* gWorld = nullptr;

void ActFrom(TComponent* self) {
  if (gWorld) gWorld->Act(self);
}

/// The handlers of every hostile object's events: bound to an object that
/// outlives them all, as handlers must be, and acting for the sender.
class THandlers : public TObject {
 public:
  void Handle(TObject* sender) { ActFrom(dynamic_cast<TComponent*>(sender)); }
  void HandleClose(TObject* sender, TovFormCloseAction& action) {
    (void)action;
    ActFrom(dynamic_cast<TComponent*>(sender));
  }
  void HandleResize(TObject* sender, TSizeF size) {
    (void)size;
    ActFrom(dynamic_cast<TComponent*>(sender));
  }
};

THandlers gHandlers;

/// A control whose every call out acts: its published setter and defined
/// value, its parent link, notifications, `Loaded` and its events.
class THostileControl : public test::TTestControl, public THostileMark {
  OVR_PERSISTENT(THostileControl)

 public:
  explicit THostileControl(TComponent* owner) : TTestControl(owner) {
    if (gWorld) gWorld->Enter(this, this);
    SetOnResized(TovResizedEvent::Bind<&THandlers::HandleResize>(&gHandlers));
    SetOnDestroy(TNotifyEvent::Bind<&THandlers::Handle>(&gHandlers));
    SetOnTap(TNotifyEvent::Bind<&THandlers::Handle>(&gHandlers));
  }
  ~THostileControl() override {
    if (gWorld) gWorld->Leave(this);
  }
  void AfterConstruction() override {
    Constructing = false;
    TTestControl::AfterConstruction();
  }
  void BeforeDestruction() noexcept override {
    Freeing = true;
    TTestControl::BeforeDestruction();
  }

  int32_t Mood() const noexcept { return FMood; }
  void SetMood(int32_t value) {
    FMood = value;
    ActFrom(this);
  }

  void Loaded() override {
    const TLivenessGuard alive(FLiveness);
    TTestControl::Loaded();
    if (alive.Alive()) ActFrom(this);
  }
  void SetParentComponent(TComponent* parent) override {
    TTestControl::SetParentComponent(parent);
    ActFrom(this);
  }
  void DefineProperties(TFiler& filer) override {
    TTestControl::DefineProperties(filer);
    filer.DefineProperty(
        "Hostile",
        [this](TReader& reader) {
          FMood = reader.ReadInteger();
          ActFrom(this);
        },
        [this](TWriter& writer) {
          writer.WriteInteger(FMood);
          ActFrom(this);
        },
        true);
  }
  std::string GetPresentationClassName() const override { return "TTestControl"; }

  static const TPropInfo PublishedProperties[];

 protected:
  void Notification(TComponent* component, TOperation operation) noexcept override {
    const TLivenessGuard alive(FLiveness);
    TTestControl::Notification(component, operation);
    if (alive.Alive()) ActFrom(this);
  }
  void DoParentChanged() override {
    TTestControl::DoParentChanged();
    ActFrom(this);
  }

 private:
  int32_t FMood = 0;
};

constinit const TPropInfo THostileControl::PublishedProperties[] = {
    Published<&THostileControl::Mood, &THostileControl::SetMood>("Mood", 0)};
constinit const TClassInfo THostileControl::StaticClassInfo =
    DescribeClass<THostileControl, test::TTestControl>("Tests.Hostile",
                                                       THostileControl::PublishedProperties);

/// A form class with a resource of hostile controls, whose events act.
class THostileForm : public TovForm, public THostileMark {
  OVR_PERSISTENT(THostileForm)

 public:
  explicit THostileForm(TComponent* owner) : TovForm(owner) {
    if (gWorld) gWorld->Enter(this, this);
    for (auto set :
         {&TovCustomForm::SetOnCreate, &TovCustomForm::SetOnShow, &TovCustomForm::SetOnHide,
          &TovCustomForm::SetOnActivate, &TovCustomForm::SetOnDeactivate})
      (this->*set)(TNotifyEvent::Bind<&THandlers::Handle>(&gHandlers));
    SetOnClose(TovCloseEvent::Bind<&THandlers::HandleClose>(&gHandlers));
    SetOnResized(TovResizedEvent::Bind<&THandlers::HandleResize>(&gHandlers));
  }
  ~THostileForm() override {
    if (gWorld) gWorld->Leave(this);
  }
  void AfterConstruction() override {
    Constructing = false;
    TovForm::AfterConstruction();
  }
  void BeforeDestruction() noexcept override {
    Freeing = true;
    TovForm::BeforeDestruction();
  }
  void Loaded() override {
    const TLivenessGuard alive(FLiveness);
    TovForm::Loaded();
    if (alive.Alive()) ActFrom(this);
  }

 protected:
  void Notification(TComponent* component, TOperation operation) noexcept override {
    const TLivenessGuard alive(FLiveness);
    TovForm::Notification(component, operation);
    if (alive.Alive()) ActFrom(this);
  }
};

constinit const TClassInfo THostileForm::StaticClassInfo =
    DescribeClass<THostileForm, TovForm>("Tests.Hostile");

/// The form's resource: a panel with a child.
constexpr const char* kFormResource =
    R"({"class":"Tests.Hostile.THostileForm","name":"Hostile","children":[)"
    R"({"class":"Tests.Hostile.THostileControl","name":"Panel","properties":{"Mood":1},)"
    R"("defined":{"Hostile":2},"children":[)"
    R"({"class":"Tests.Hostile.THostileControl","name":"Label","properties":{"Mood":3}}]}]})";

TComponent* AddControl(TWorld& world) {
  auto* control =
      Make<THostileControl>(world.Random.Chance(0.2) ? nullptr : world.Usable()).release();
  if (!control) return nullptr;
  if (auto* parent = dynamic_cast<TovControl*>(world.Usable()))
    if (parent != control && world.IsUsable(control)) control->SetParent(parent);
  return world.IsUsable(control) ? control : nullptr;
}

void TWorld::Act(TComponent* self) {
  if (Budget <= 0 || Depth >= 4) return;
  --Budget;
  ++Depth;
  static const char* const kNames[] = {"", "Panel", "panel", "Label", "Other", "Hostile"};
  // One being made is only freed, as is one of those.
  TComponent* const sender = self && IsFreeable(self) ? self : nullptr;
  if (self && !IsUsable(self)) self = nullptr;
  // Raised by a refused change is an answer, not a failure.
  try {
    switch (Random.Below(19)) {
      case 0:  // free the sender
        if (sender) Free(sender);
        break;
      case 17:  // free any, perhaps one being made or the owner it joins
        if (TComponent* other = Freeable()) Free(other);
        break;
      case 1:  // free another
        if (TComponent* other = Usable()) Free(other);
        break;
      case 2:  // free the owner, or the one the sender is joining
        if (sender)
          if (TComponent* owner = sender->OwnerOrJoining(); owner && IsFreeable(owner)) Free(owner);
        break;
      case 3:  // free the parent
        if (auto* control = dynamic_cast<TovControl*>(self))
          if (TovControl* parent = control->Parent(); parent && IsUsable(parent)) Free(parent);
        break;
      case 4:  // add a control
        AddControl(*this);
        break;
      case 5:  // add a form, read from its resource
        Make<THostileForm>(Random.Chance(0.5) ? nullptr : Usable()).release();
        break;
      case 6:  // remove from the owner: the caller then owns it
        if (TComponent* other = Usable(); other && other->Owner())
          other->Owner()->RemoveComponent(other);
        break;
      case 7:  // rename
        if (TComponent* other = Usable()) other->SetName(kNames[Random.Below(std::size(kNames))]);
        break;
      case 8:  // move under another parent, or none
        if (auto* control = dynamic_cast<TovControl*>(Usable()))
          control->SetParent(Random.Chance(0.2) ? nullptr : dynamic_cast<TovControl*>(Usable()));
        break;
      case 9:  // move to another owner
        if (TComponent* owner = Usable())
          if (TComponent* other = Usable()) owner->InsertComponent(other);
        break;
      case 10:  // write a stream
        if (TComponent* other = Usable()) (void)TWriter().WriteRootComponent(*other);
        break;
      case 11: {  // write one and read it into a new root
        TComponent* other = Usable();
        if (!other) break;
        TReader reader(TWriter().WriteRootComponent(*other));
        const TGlobalLoading loading;
        Owned<TComponent> copy = reader.ReadRootComponent();
        NotifyGlobalLoading();
        // The world frees what is left of it.
        (void)copy.release();
        break;
      }
      case 12: {  // write one and read it back into itself
        TComponent* other = Usable();
        if (!other) break;
        TReader(TWriter().WriteRootComponent(*other)).ReadRootComponent(*other);
        break;
      }
      case 13:  // show, hide or close a form
        if (auto* form = dynamic_cast<TovCustomForm*>(Usable())) {
          const size_t what = Random.Below(3);
          if (what == 0)
            form->Show();
          else if (what == 1)
            form->Hide();
          else
            form->Close();
        }
        break;
      case 14:  // resize a control
        if (auto* control = dynamic_cast<TovControl*>(Usable()))
          control->SetWidth(static_cast<float>(10 + Random.Below(50)));
        break;
      case 15:  // run what the main queue holds: layouts and their handlers
        TMainQueue::Process();
        break;
      case 16:  // clone a control
        if (auto* control = dynamic_cast<TovControl*>(Usable()))
          (void)control->Clone(Random.Chance(0.5)).release();
        break;
      default:  // nothing
        break;
    }
  } catch (const Exception&) {
  }
  --Depth;
}

class FormsHostile : public test::FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    RegisterClass(THostileControl::StaticClassInfo);
    RegisterClass(THostileForm::StaticClassInfo);
    TResourceStore::Register("THostileForm", kFormResource);
  }
  void TearDown() override {
    TResourceStore::Unregister("THostileForm");
    UnregisterClass(THostileForm::StaticClassInfo);
    UnregisterClass(THostileControl::StaticClassInfo);
    FormsTest::TearDown();
  }

  /// Frees everything left, without further acts: the tops take the rest along.
  static void FreeAll(TWorld& world) {
    world.Budget = 0;
    while (!world.Alive.empty()) {
      TComponent* top = world.Alive.front().first;
      for (size_t steps = 0; steps <= world.Alive.size(); ++steps) {
        TComponent* up = top->Owner();
        if (!up)
          if (auto* control = dynamic_cast<TovControl*>(top)) up = control->Parent();
        if (!up) break;
        top = up;
      }
      Free(top);
    }
    while (TMainQueue::Process()) {
    }
  }
};

TEST_F(FormsHostile, FormsControlsAndStreamsSurviveWhateverHandlersDo) {
  test::RunHostileSequences("forms", 200, [this](uint64_t seed) {
    const test::TWatchdog watchdog("hostile forms, seed " + std::to_string(seed),
                                   std::chrono::seconds(60));
    TWorld world(seed);
    gWorld = &world;
    // A form from its resource and a few controls, without acts.
    Make<THostileForm>(nullptr).release();
    for (int i = 0; i < 3; ++i) AddControl(world);
    for (int step = 0; step < 30 && !::testing::Test::HasFailure(); ++step) {
      // Some steps act from outside, others from an object's call out.
      world.Budget = 20;
      world.Act(world.Random.Chance(0.5) ? world.Any() : nullptr);
    }
    FreeAll(world);
    gWorld = nullptr;
    // Every control is gone: the presentations they had need not pile up
    // over a long run.
    FControls->ForgetMade();
    FFormPresentations->ForgetMade();
  });
}

}  // namespace
}  // namespace ovr
