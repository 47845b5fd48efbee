// Real controls, layouts and forms under user code that frees, moves, shows,
// hides, closes, re-indexes, realigns, re-themes and copies anything at every
// call out: destroy handlers, destroying observers, resize, move, parent
// change, activation, deactivation, close and the presentations' answers to
// bounds queries, measures and theme, background and form changes. Unlike
// the forms' seeded test, the acts also reach objects whose destruction has
// begun and the form manager itself, and run inside update brackets. Any sanitizer report, abort or
// hang fails, and the failing seed is printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/component_streaming.h"
#include "foundation/exceptions.h"
#include "foundation/main_queue.h"
#include "foundation/message_manager.h"
#include "foundation/types_autorelease_pool.h"
#include "tests/support/hostile_runs.h"
#include "tests/support/watchdog.h"
#include "tests/ui/forms_fixture.h"
#include "ui/diagnostics.h"
#include "ui/form_manager.h"
#include "ui/layout.h"

namespace ovr::test {
namespace {

class TWorld;
TWorld* gWorld = nullptr;

/// Acts for `sender` at one of its call outs.
void ActFrom(TObject* sender);

/// Every call out of every object of the world comes here.
class THandlers : public TObject, public IOVRNotificationObserver<TovNotificationType> {
 public:
  void Handle(TObject* sender) { ActFrom(sender); }
  void HandleClose(TObject* sender, TovFormCloseAction& action) {
    static constexpr TovFormCloseAction kActions[] = {
        TovFormCloseAction::None, TovFormCloseAction::Hide, TovFormCloseAction::Free};
    if (gWorld) action = kActions[Pick(3)];
    ActFrom(sender);
  }
  void HandleResize(TObject* sender, TSizeF) { ActFrom(sender); }
  void HandleMove(TObject* sender, TPointF) { ActFrom(sender); }
  void OnNotification(TObject* sender, TovNotificationType) override { ActFrom(sender); }

 private:
  static size_t Pick(size_t bound);
};

THandlers gHandlers;

/// Binds the handlers to a control's events and observes it.
void Hook(TovControl& control) {
  control.SetOnDestroy(TNotifyEvent::Bind<&THandlers::Handle>(&gHandlers));
  control.SetOnResized(TovResizedEvent::Bind<&THandlers::HandleResize>(&gHandlers));
  control.SetOnPositionChanged(TovPositionChangedEvent::Bind<&THandlers::HandleMove>(&gHandlers));
  control.SubscribeOnNotification(
      &gHandlers,
      TovNotificationTypes{TovNotificationType::Destroying, TovNotificationType::ChildRemoved});
}

/// The objects of one sequence, in the order they were made, and its random source.
class TWorld {
 public:
  explicit TWorld(uint64_t seed) : Random(seed) {}

  void Enter(TovControl* control) { Objects.push_back(control); }
  void Leave(TovControl* control) { std::erase(Objects, control); }
  bool Has(const TovControl* control) const {
    return std::find(Objects.begin(), Objects.end(), control) != Objects.end();
  }
  /// Any object of the world, one being made or destroyed included.
  TovControl* Any() { return Objects.empty() ? nullptr : Objects[Random.Below(Objects.size())]; }
  void Act(TObject* sender);

  test::THostileRandom Random;
  std::vector<TovControl*> Objects;  ///< not owned
  int Budget = 0;
  int Depth = 0;
};

void ActFrom(TObject* sender) {
  if (gWorld) gWorld->Act(sender);
}

size_t THandlers::Pick(size_t bound) {
  return gWorld->Random.Below(bound);
}

/// A plain control and toolbar whose parent change acts.
class TIfaceControl : public TTestControl, public IOVRToolBar {
  OVR_PERSISTENT(TIfaceControl)

 public:
  using TTestControl::Name;
  explicit TIfaceControl(TComponent* owner) : TTestControl(owner) {
    if (gWorld) gWorld->Enter(this);
  }
  ~TIfaceControl() override {
    if (gWorld) gWorld->Leave(this);
  }
  TObject* GetObject() override { return this; }
  TAlphaColor GetBackgroundColor() override { return 0; }

 protected:
  void DoParentChanged() override {
    TTestControl::DoParentChanged();
    ActFrom(this);
  }
};

/// A layout whose parent change acts.
class TIfaceLayout : public TovLayout {
  OVR_PERSISTENT(TIfaceLayout)

 public:
  explicit TIfaceLayout(TComponent* owner) : TovLayout(owner) {
    if (gWorld) gWorld->Enter(this);
  }
  ~TIfaceLayout() override {
    if (gWorld) gWorld->Leave(this);
  }

 protected:
  void DoParentChanged() override {
    TovLayout::DoParentChanged();
    ActFrom(this);
  }
};

/// A form whose every event acts.
class TIfaceForm : public TovForm {
  OVR_PERSISTENT(TIfaceForm)

 public:
  explicit TIfaceForm(TComponent* owner) : TovForm(owner) {
    if (gWorld) gWorld->Enter(this);
    for (auto set : {&TovCustomForm::SetOnShow, &TovCustomForm::SetOnHide,
                     &TovCustomForm::SetOnActivate, &TovCustomForm::SetOnDeactivate})
      (this->*set)(TNotifyEvent::Bind<&THandlers::Handle>(&gHandlers));
    SetOnClose(TovCloseEvent::Bind<&THandlers::HandleClose>(&gHandlers));
  }
  ~TIfaceForm() override {
    if (gWorld) gWorld->Leave(this);
  }
};

constinit const TClassInfo TIfaceControl::StaticClassInfo =
    DescribeClass<TIfaceControl, TTestControl>("Tests.Iface");
constinit const TClassInfo TIfaceLayout::StaticClassInfo =
    DescribeClass<TIfaceLayout, TovLayout>("Tests.Iface");
constinit const TClassInfo TIfaceForm::StaticClassInfo =
    DescribeClass<TIfaceForm, TovForm>("Tests.Iface");

/// The presentations answer bounds queries, hit tests and measures; each
/// answer acts for the control.
void HookPresentations(TTestPresentationAllocator& allocator, TovControl* control) {
  for (const auto& presentation : allocator.Presentations())
    if (presentation->Control == control && !presentation->OnMessage)
      presentation->OnMessage = [](TTestPresentation& p, const TTestPresentation::TRecord& r) {
        if (r.MsgID == Msg(TovControlMessage::AdjustBounds) ||
            r.MsgID == Msg(TovControlMessage::MeasureSize) ||
            r.MsgID == Msg(TovControlMessage::Theme) ||
            r.MsgID == Msg(TovControlMessage::Background) ||
            r.MsgID == Msg(TovControlMessage::FormChanged))
          ActFrom(p.Control);
      };
}

class InterfaceHostile : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    FUnits = std::make_unique<TUnitsScope>(kUnits);
    FIfaceControls = std::make_unique<TTestPresentationAllocator>("TIfaceControl");
    FIfaceLayouts = std::make_unique<TTestPresentationAllocator>("TIfaceLayout");
    for (const TClassInfo* info : kClasses) RegisterClass(*info);
    TResourceStore::Register("TIfaceForm", R"({"class":"Tests.Iface.TIfaceForm"})");
    gTest = this;
  }
  void TearDown() override {
    gTest = nullptr;
    TResourceStore::Unregister("TIfaceForm");
    for (const TClassInfo* info : kClasses) UnregisterClass(*info);
    FUnits.reset();
    FormsTest::TearDown();
    FIfaceLayouts.reset();
    FIfaceControls.reset();
  }

 public:
  /// A new control, layout or form, hooked, perhaps under `parent`.
  static TovControl* MakeOne(TWorld& world, TovControl* parent) {
    TovControl* made = nullptr;
    switch (world.Random.Below(3)) {
      case 0:
        made = Make<TIfaceControl>(nullptr).release();
        if (made) HookPresentations(*gTest->FIfaceControls, made);
        break;
      case 1:
        made = Make<TIfaceLayout>(nullptr).release();
        if (made) HookPresentations(*gTest->FIfaceLayouts, made);
        break;
      default:
        made = Make<TIfaceForm>(nullptr).release();
        if (made) HookPresentations(*gTest->FFormPresentations, made);
        break;
    }
    if (!made) return nullptr;
    Hook(*made);
    // Making it and setting it up run user code, which may free either.
    if (!parent || !world.Has(parent)) return made;
    made->SetPositionMode(world.Random.Chance(0.7) ? TovPositionMode::Relative
                                                   : TovPositionMode::Absolute);
    if (world.Has(made) && world.Has(parent)) made->SetParent(parent);
    return made;
  }

  /// Hooks a copy made by `Clone`, when it is still alive.
  static void Adopt(TWorld& world, TovControl* copy) {
    if (!copy || !world.Has(copy)) return;
    Hook(*copy);
    auto& allocator = dynamic_cast<TovCustomForm*>(copy) ? *gTest->FFormPresentations
                      : dynamic_cast<TovLayout*>(copy)   ? *gTest->FIfaceLayouts
                                                         : *gTest->FIfaceControls;
    HookPresentations(allocator, copy);
  }

  static inline InterfaceHostile* gTest = nullptr;

 protected:
  static inline const TClassInfo* const kClasses[] = {&TIfaceControl::StaticClassInfo,
                                                      &TIfaceLayout::StaticClassInfo,
                                                      &TIfaceForm::StaticClassInfo};
  static inline const TUnitEntry kUnits[] = {DiagnosticsUnit, LayoutUnit};
  std::unique_ptr<TUnitsScope> FUnits;
  std::unique_ptr<TTestPresentationAllocator> FIfaceControls, FIfaceLayouts;
};

void TWorld::Act(TObject* sender) {
  if (Budget <= 0 || Depth >= 4) return;
  --Budget;
  ++Depth;
  // The sender by address: one of the world's objects, or none.
  const auto found = std::find_if(Objects.begin(), Objects.end(), [sender](TovControl* object) {
    return static_cast<TObject*>(object) == sender;
  });
  TovControl* const self = found == Objects.end() ? nullptr : *found;
  TovControl* const one = Random.Chance(0.3) && self ? self : Any();
  TovControl* const other = Any();
  auto* const form = dynamic_cast<TovCustomForm*>(one);
  // A refused change is an answer, not a failure.
  try {
    switch (Random.Below(25)) {
      case 0:
      case 1:
        Free(one);
        break;
      case 2:  // the parent of the sender, whose pass may be running
        if (self && self->Parent()) Free(self->Parent());
        break;
      case 3:
        if (one) one->SetParent(other);
        break;
      case 4:
        if (one) one->SetParent(nullptr);
        break;
      case 5:
        if (one) one->SetIndex(static_cast<int32_t>(Random.Below(4)));
        break;
      case 6:
        if (form) form->Show();
        break;
      case 7:
        if (form) form->Hide();
        break;
      case 8:
        if (form) form->Close();
        break;
      case 9:
        FreeFormManager();
        break;
      case 10:
        if (one) one->SetWidth(static_cast<float>(20 + Random.Below(200)));
        break;
      case 11:
        if (one) one->DeleteControls();
        break;
      case 12:
        if (one) (void)one->ControlAtPoint({static_cast<float>(Random.Below(100)), 5});
        break;
      case 13:
        if (form) form->SetToolbar(dynamic_cast<TIfaceControl*>(other));
        break;
      case 14:
        if (Objects.size() < 24)
          InterfaceHostile::MakeOne(*this, Random.Chance(0.6) ? one : nullptr);
        break;
      case 15:
        if (one) one->Realign();
        break;
      case 16:  // a bracket around user code, which may free the control inside it
        if (one) {
          one->BeginUpdate();
          Act(one);
          if (Has(one)) one->EndUpdate();
        }
        break;
      case 17:
        if (form) form->SetThemeName(Random.Chance(0.5) ? "Dark" : "Light");
        break;
      case 18:
        if (one) one->UpdateTheme("Dark");
        break;
      case 19:  // the copy calls the same handlers; it joins the world as a root
        if (one && Objects.size() < 24) InterfaceHostile::Adopt(*this, one->Clone(true).release());
        break;
      case 20:
        if (one) one->Position()->SetPointF(static_cast<float>(Random.Below(50)), 3);
        break;
      case 21:
        if (auto* layout = dynamic_cast<TovCustomLayout*>(one))
          layout->Padding()->SetLeft(static_cast<float>(Random.Below(20)));
        break;
      case 22:
        if (auto* layout = dynamic_cast<TovCustomLayout*>(one))
          layout->AlignmentChildren()->SetDirection(Random.Chance(0.5) ? TovFlexDirection::Row
                                                                       : TovFlexDirection::Column);
        break;
      case 23:  // freed by the main queue later, or gone before
        if (one) TovAutoreleasePool::Release(one);
        break;
      default:
        TMainQueue::Process();
        break;
    }
  } catch (const Exception&) {
  }
  --Depth;
}

/// Frees what is left, without acts: a root takes its subtree along.
void FreeAll(TWorld& world) {
  world.Budget = 0;
  while (!world.Objects.empty()) {
    TovControl* top = world.Objects.front();
    while (top->Parent()) top = top->Parent();
    Free(top);
  }
  while (TMainQueue::Process()) {
  }
}

TEST_F(InterfaceHostile, ControlsLayoutsAndFormsSurviveHandlersThatActOnWhatIsTornDown) {
  test::RunHostileSequences("interface", 150, [this](uint64_t seed) {
    const test::TWatchdog watchdog("hostile interface, seed " + std::to_string(seed),
                                   std::chrono::seconds(60));
    TWorld world(seed);
    gWorld = &world;
    // A theme broadcast is heard by every control of the changed form, and
    // by a subscriber that acts for the form sending it.
    TMessageSubscription themeHeard =
        TMessageManager::DefaultManager().Subscribe<TovThemeChangedMessage>(
            [](TObject* sender, const TovThemeChangedMessage&) { ActFrom(sender); });
    // A few objects in a tree, made without acts.
    for (int i = 0; i < 6; ++i) MakeOne(world, world.Any());
    for (int step = 0; step < 30 && !::testing::Test::HasFailure(); ++step) {
      world.Budget = 16;
      world.Act(world.Random.Chance(0.5) ? world.Any() : nullptr);
    }
    FreeAll(world);
    themeHeard.Unsubscribe();
    gWorld = nullptr;
    FreeFormManager();
    FControls->ForgetMade();
    FFormPresentations->ForgetMade();
    FIfaceControls->ForgetMade();
    FIfaceLayouts->ForgetMade();
  });
}

}  // namespace
}  // namespace ovr::test
